// The bulk action page through `tabrix call` on a SQLite file: the
// confirmation page of three slots with one filled, to the byte, and the
// confirmed request handing back the recordset on the picked record.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "site/variant_json.h"
#include "support/tabrix_process.h"

namespace tabrix::site {
namespace {

using tabrix::testing::ProcessRun;
using tabrix::testing::RunTabrix;
using tabrix::testing::TestFolder;

// Each test gets a fresh TestFolder holding shop.db with orders 1 Ada, 2 Bob and 3 Cy, so
// deletions in one test never reach another; Call runs the tabrix process on that folder.
class ActionCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sqlite3* db = nullptr;
    // ASSERT rather than EXPECT, because SetUp must stop when the file cannot be opened. Otherwise
    // the exec below would run on a handle that was never opened.
    ASSERT_EQ(sqlite3_open((dir_.path() / "shop.db").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE Orders (OrderId INTEGER PRIMARY KEY, Customer TEXT);"
                           "INSERT INTO Orders VALUES (1, 'Ada');"
                           "INSERT INTO Orders VALUES (2, 'Bob');"
                           "INSERT INTO Orders VALUES (3, 'Cy');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The handle is closed before any test body runs, so the separate tabrix process is the only
    // thing touching shop.db while it works.
    sqlite3_close(db);
  }

  // `tabrix call` with the site's settings and the posted `form`, then the
  // calls in `calls`; returns the parsed report.
  Json Call(const std::vector<std::string>& form, const std::vector<std::string>& calls) {
    // The settings are passed on every run. The data source is named only as shop.db, with dir_
    // handed to RunTabrix below. code_Orders shows up as the hidden t field ORD, the Delete of
    // set_action1 shows up in the page caption, and msg starts as earlier so each test can see
    // whether the call replaced it.
    std::vector<std::string> words = {"call",
                                      "--set", "set_dns=Provider=SQLite;Data Source=shop.db",
                                      "--setjson", "UserId=1",
                                      "--set", "set_user1_CanTable=Orders[VD]",
                                      "--set", "set_action1=Delete,D,ALL",
                                      "--set", "code_Orders=ORD",
                                      "--set", "msg=earlier"};
    // Each posted field becomes its own --form pair, in the order given, ahead of the calls.
    for (const std::string& item : form) words.insert(words.end(), {"--form", item});
    // The calls come after the form words unchanged; "--then" inside them separates one call from
    // the next.
    words.insert(words.end(), calls.begin(), calls.end());
    ProcessRun run = RunTabrix(dir_.path(), words);
    // Anything on stderr fails the test, even in the case where a nonzero exit code is expected.
    EXPECT_EQ(run.err, "");
    // Call returns only the report, so the exit code is kept here for the test to check
    // afterwards.
    last_exit_code_ = run.exit_code;
    // An empty stdout gives a null Json instead of letting Json::parse throw on "".
    return run.out.empty() ? Json() : Json::parse(run.out);
  }

  TestFolder dir_;
  // Stays -1 until Call has run once.
  int last_exit_code_ = -1;
};

// Three slots are posted with only id2 filled and no onay, so Action stops at the confirmation
// page instead of deleting.
TEST_F(ActionCallTest, TheConfirmationPageRepeatsAllThreeSlots) {
  Json report = Call({"c=3", "id2=2|Bob"},
                     {"Action", "\"Orders\"", "1", "--then", "RsValue", "\"Customer\""});
  // The recordset comes back at its end: reading its record fails.
  EXPECT_EQ(last_exit_code_, 1);
  // RsValue is the second call and the one that fails. Its error 3021 is what reading a recordset
  // with no current record gives here.
  EXPECT_EQ(report["error"]["member"], "RsValue");
  EXPECT_EQ(report["error"]["number"], 3021);

  // calls[0] is Action itself. It still returns a Recordset object even though it only asked for
  // confirmation.
  const Json& action = report["calls"][0];
  EXPECT_EQ(action["result"], Json::parse(R"({"type":"Object","class":"Recordset"})"));
  // The page repeats a, t, c and every idN slot, with empty slots as value "". It adds onay=1, so
  // posting this form again confirms the action. The list box shows only the record of the one
  // filled slot, Bob.
  EXPECT_EQ(action["output"],
            "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">"
            "<caption><font size='1'>Orders</font><br><b>Delete</caption></table>"
            "        <form action=\"Action.asp\" method=\"post\">"
            "        <input type=\"hidden\" name=\"a\" value=\"1\">"
            "        <input type=\"hidden\" name=\"t\" value=\"ORD\">"
            "        <input type=\"hidden\" name=\"c\" value=\"3\">"
            "        <input type=\"hidden\" name=\"idlistcheck\" value=\"\">"
            "        <input type=\"hidden\" name=\"idlist\" value=\"\">"
            "        <input type=\"hidden\" name=\"id1\" value=\"\">"
            "        <input type=\"hidden\" name=\"id2\" value=\"2|Bob\">"
            "        <input type=\"hidden\" name=\"id3\" value=\"\">"
            "        <input type=\"hidden\" name=\"onay\" value=\"1\">"
            "        &nbsp;<br>        <table class=\"none\">        <thead>          <tr>"
            "            <td class=\"none\">Are you sure to want \"<b>Delete</b>\" these records?"
            "            <br>            Records :<br>"
            "            <select size=\"8\" style=\"width:100:px;\"><option>Bob</option></select>"
            "<br>&nbsp;"
            "             <table class=\"none\"><tr><td class=\"none\"><input type=\"image\" "
            "src=\"images/but_yes.gif\"></td><td class=\"none\"><A href=\"#\" "
            "onclick=\"history.back();\"><img src=\"images/but_cancel.gif\" align=\"absmiddle\" "
            "border=\"0\"></a></td></tr></table>"
            "        </font></td>          </tr>        </table>        </form>        &nbsp;"
            "\r\n\r\n\r\n\r\n\r\n\r\n");
  // The SQL log is scanned for the exact select. Its IN list holds only 2, the key of the filled
  // slot, and not the empty slots 1 and 3.
  bool queried = false;
  for (const Json& sql : report["sql"])
    queried |= sql == "select * from [Orders] WHERE OrderId in (2)";
  // On failure the whole SQL log is printed.
  EXPECT_TRUE(queried) << report["sql"].dump();
  // The unconfirmed page leaves the session message as it was.
  EXPECT_EQ(report["session"]["msg"]["value"], "earlier");
}

TEST_F(ActionCallTest, TheConfirmedCallReturnsTheRecordsetOnItsFirstRecord) {
  // With onay=1 and two filled slots, ids 2 and 3, the action goes ahead.
  Json report = Call({"c=3", "id2=2|Bob", "id3=3|Cy", "onay=1"},
                     {"Action", "\"Orders\"", "1", "--then", "RsValue", "\"Customer\""});
  // ASSERT, because calls[1] below only exists when the whole run succeeded.
  ASSERT_EQ(last_exit_code_, 0) << report.dump();
  // After confirmation the output is only the caption table and the line breaks. No form is
  // written.
  EXPECT_EQ(report["calls"][0]["output"],
            "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">"
            "<caption><font size='1'>Orders</font><br><b>Delete</caption></table>"
            "\r\n\r\n\r\n\r\n\r\n\r\n");
  // RsValue reads Bob, which is the record of slot id2. The recordset is positioned on the first
  // picked record, not on Cy.
  EXPECT_EQ(report["calls"][1]["result"], Json::parse(R"({"type":"String","value":"Bob"})"));
  // A successful action replaces the earlier session message with its own text.
  EXPECT_EQ(report["session"]["msg"]["value"], "Record(s) has been delete successfully!");
}

}  // namespace
}  // namespace tabrix::site
