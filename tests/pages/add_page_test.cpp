// The add page: the exact form, who may use it, when a request counts as a
// post, what a post stores and where it leads (the row this request
// inserted), bad input, and the atomic write under a failing database call.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pages/record_page_fixture.h"
#include "support/error_number.h"

namespace tabrix {
namespace {

using testing::ErrorNumberOf;
using testing::kEnd;
using testing::PageRequest;
using testing::RecordPages;
using testing::RedirectTo;

// Id is the engine's row key, so the forms leave it out.
constexpr const char* kAddOrders = R"sql(
  create table Orders (Id integer primary key, Title varchar(50) not null, Qty integer,
                       Price money, Due date, Shipped datetime, Notes varchar(20));
  insert into Orders values (1, 'Tea', 2, 3.5, '2008-01-02', '2008-01-02 10:00:00', null);
)sql";

// TextBoxRow joins this row opening, the field name with its label close, the control cell and the
// row close into one expected field row.
constexpr const char* kFieldRowOpen =
    "                    <TR>                    <th width=\"170\" valign=\"top\" "
    "align=\"left\">";
constexpr const char* kControlCell =
    "                    <td valign=\"top\" width=\"300\" bgcolor=\"#ffffff\" "
    "style=\"padding:10px 10px 10px 10px;\">";
constexpr const char* kFieldRowClose = "</font></td>                    </TR>";

// Builds the expected markup of one text-box field: a label cell holding the name and a colon,
// then an input named after the field. The value goes in exactly as given, so callers pass text
// that is already escaped.
std::string TextBoxRow(const std::string& name, const std::string& value) {
  return kFieldRowOpen + name + ":</font></td>" + kControlCell +
         "<input type=\"textbox\" name=\"" + name + "\" value=\"" + value + "\" size=\"25\">" +
         kFieldRowClose;
}

// The field entry for Notes keeps it out of the expected form, and Id gets no row either. Text
// fields start empty and numeric ones start at 0.
TEST(AddPage, WritesAFormRowForEachFieldTheUserMayFillIn) {
  RecordPages pages(
      "create table Orders (Id integer primary key, Title varchar(50), Qty integer, "
      "Price money, Notes varchar(20));",
      "Orders[VA]", "Orders.Notes[A]");
  // The query string's %22 decodes to a double quote, which must come back as &quot; in the hidden
  // t field.
  std::string out = pages.Add({"t=O%22RD", {}});
  const std::string expected =
      "<table border=\"0\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">"
      "<caption><font size='1'>Orders</font><br><img src='images/ico_ekle.gif' "
      "align='absmiddle'>&nbsp;<b>Add New</caption></table>"
      "            <form action=\"Add.asp\" method=\"post\">"
      "            <input type=\"hidden\" name=\"go\" value=\"1\">"
      "            <input type=\"hidden\" name=\"t\" value=\"O&quot;RD\">"
      "            <font size=\"1\">Please fill this fields than press \"Add\" "
      "button.<br>&nbsp;</font>"
      "            <table>            <thead>" +
      TextBoxRow("Title", "") + TextBoxRow("Qty", "0") + TextBoxRow("Price", "0") +
      "            </thead>            </table>"
      "            <div style=\"text-align:center; width:512px;\">"
      "            &nbsp;<br><input type=\"image\" src=\"images/but_add.gif\">&nbsp; "
      "<A href=\"#\" onclick=\"history.back();\"><img src=\"images/but_cancel.gif\" "
      "border=\"0\"></a>            </div>" +
      kEnd;
  EXPECT_EQ(out, expected);
  // The form page runs only the one-row field list query; it reads no record data.
  EXPECT_EQ(pages.h().sql(), std::vector<std::string>{"select top 1 * from [Orders]"});
}

TEST(AddPage, TheFormShowsDateListsForDateFields) {
  RecordPages pages("create table Orders (Id integer primary key, Due date, Shipped datetime);",
                    "Orders[A]");
  // The query string supplies Due's parts, so the year list is expected to preselect 2008.
  std::string out = pages.Add({"Due_d=7&Due_m=3&Due_y=2008", {}});
  // The date-only field gets day, month and year; the other one hour and
  // minute too.
  for (const char* list : {"Due_d", "Due_m", "Due_y", "Shipped_d", "Shipped_m", "Shipped_y",
                           "Shipped_h", "Shipped_i"})
    EXPECT_NE(out.find(std::string("<select name=\"") + list + "\""), std::string::npos) << list;
  // Due is declared as a date, so it gets no hour or minute list.
  EXPECT_EQ(out.find("Due_h"), std::string::npos);
  EXPECT_NE(out.find("<Option value=\"2008\" selected>2008</option>"), std::string::npos);
}

// A date that may be left empty starts empty, with an empty first choice in
// each list; one that must be filled in starts at today, as it always did.
TEST(AddPage, ADateThatMayBeEmptyStartsEmptyAndOneThatMayNotStartsAtToday) {
  RecordPages pages(
      "create table Orders (Id integer primary key, Due date not null, Shipped datetime);",
      "Orders[A]");
  // An empty query and no form: only the date lists' starting choices are checked.
  std::string out = pages.Add({"", {}});
  for (const char* list : {"Shipped_d", "Shipped_m", "Shipped_y", "Shipped_h", "Shipped_i"}) {
    std::string opening = std::string("<select name=\"") + list + "\" class=\"select\">";
    size_t at = out.find(opening);
    ASSERT_NE(at, std::string::npos) << list;
    const std::string empty_choice = "<Option value=\"\" selected>--</option>";
    // The empty "--" choice must come straight after each Shipped list's opening tag and be the
    // selected one.
    EXPECT_EQ(out.compare(at + opening.size(), empty_choice.size(), empty_choice), 0)
        << list << ": " << out.substr(at, 120);
    size_t end = out.find("</select>", at);
    // The search starts past the empty choice, so its own " selected>" is not counted; any later
    // match means a date part was preselected.
    EXPECT_EQ(out.substr(at, end - at).find(" selected>", opening.size() + empty_choice.size()),
              std::string::npos)
        << list << " selects a part of a date";
  }
  size_t due = out.find("<select name=\"Due_y\"");
  ASSERT_NE(due, std::string::npos);
  // The slice runs from Due's year list up to the first Shipped list. It must hold no empty value
  // and must select something.
  std::string due_lists = out.substr(due, out.find("Shipped_d") - due);
  EXPECT_EQ(due_lists.find("value=\"\""), std::string::npos) << "no empty choice where a date is needed";
  EXPECT_NE(due_lists.find(" selected>"), std::string::npos) << "today is selected";
}

// Every list left empty stores Null; a date the field needs is refused.
TEST(AddPage, EveryDateListLeftEmptyStoresNull) {
  RecordPages pages("create table Orders (Id integer primary key, Shipped datetime);",
                    "Orders[A]");
  // All five Shipped lists are posted empty. The stored row has the generated key 1 and NULL in
  // Shipped.
  pages.Add({"", {{"go", "1"}, {"Shipped_y", ""}, {"Shipped_m", ""}, {"Shipped_d", ""},
                  {"Shipped_h", ""}, {"Shipped_i", ""}}});
  EXPECT_EQ(pages.Message(), "Record added successfully!");
  EXPECT_EQ(pages.Rows("Orders"), "1|NULL\n");
}

TEST(AddPage, AUserWithoutAddPermissionGetsTheRefusalAlone) {
  // A plain form request and a post are both tried. The rights "Orders[VU]" lack the A letter, so
  // both must be refused.
  const PageRequest requests[] = {
      {"t=ORD", {}},
      {"t=ORD", {{"go", "1"}, {"Title", "Milk"}}},
  };
  for (const PageRequest& request : requests) {
    RecordPages pages(kAddOrders, "Orders[VU]");
    std::string before = pages.Rows("Orders");
    EXPECT_EQ(pages.Add(request), "Access denied!") << request.form.size();
    // Not even the field list query runs, so the refusal comes before any database work.
    EXPECT_TRUE(pages.h().sql().empty());
    EXPECT_EQ(pages.Message(), "<none>");
    EXPECT_EQ(pages.Rows("Orders"), before);
  }
}

TEST(AddPage, OnlyGoOfExactlyOneAdds) {
  // Padded, zero-prefixed, empty or worded values leave the request a form request. The form is
  // shown, nothing is stored and no message is set.
  for (const char* go : {"", "01", "yes", " 1", "1 "}) {
    RecordPages pages(kAddOrders, "Orders[A]");
    std::string before = pages.Rows("Orders");
    std::string out = pages.Add({"t=ORD", {{"go", go}, {"Title", "Milk"}}});
    EXPECT_NE(out.find("<form action=\"Add.asp\""), std::string::npos) << "go=" << go;
    EXPECT_EQ(pages.Rows("Orders"), before) << "go=" << go;
    EXPECT_EQ(pages.Message(), "<none>") << "go=" << go;
  }
}

TEST(AddPage, APostStoresConvertedValuesAndLeadsToTheNewRecord) {
  RecordPages pages(kAddOrders, "Orders[VA]", "Orders.Notes[A]");
  pages.Set("msg", Variant("Saved."));
  // Title keeps its ampersand and quotes as posted. "1,012" is stored as 1012 and "12.50" as 12.5.
  // Due's empty hour and minute are accepted for a date-only field. Notes is posted but stored as
  // NULL.
  std::string out = pages.Add({"t=ORD",
                               {{"go", "1"},
                                {"Title", "Tea & \"cakes\""},
                                {"Qty", "1,012"},
                                {"Price", "12.50"},
                                {"Due_y", "2008"}, {"Due_m", "3"}, {"Due_d", "7"},
                                {"Due_h", ""}, {"Due_i", ""},
                                {"Shipped_y", "2008"}, {"Shipped_m", "3"}, {"Shipped_d", "7"},
                                {"Shipped_h", "14"}, {"Shipped_i", "5"},
                                {"Notes", "not mine to write"}}});
  // The redirect target is the new key, 2.
  EXPECT_EQ(out, RedirectTo("2") + kEnd);
  // The success text is appended straight after the message already in the session, with no
  // separator.
  EXPECT_EQ(pages.Message(), "Saved.Record added successfully!");
  EXPECT_EQ(pages.Rows("Orders"),
            "1|Tea|2|3.5|2008-01-02|2008-01-02 10:00:00|NULL\n"
            "2|Tea & \"cakes\"|1012|12.5|2008-03-07|2008-03-07 14:05:00|NULL\n");
  // The new key is read from the inserted row itself: no second query.
  EXPECT_EQ(pages.h().sql(), std::vector<std::string>{"select top 1 * from [Orders]"});
}

TEST(AddPage, EachPostLandsOnTheRowItInserted) {
  // A generated key: two adds in a row, each to its own record.
  {
    // Both adds go through the same fixture, so the second must land on key 3 and not on the first
    // add's row.
    RecordPages pages(
        "create table Orders (Id integer primary key, Title varchar(50));"
        "insert into Orders values (1, 'first');",
        "Orders[A]");
    EXPECT_EQ(pages.Add({"", {{"go", "1"}, {"Title", "a"}}}), RedirectTo("2") + kEnd);
    EXPECT_EQ(pages.Add({"", {{"go", "1"}, {"Title", "b"}}}), RedirectTo("3") + kEnd);
    EXPECT_EQ(pages.Rows("Orders"), "1|first\n2|a\n3|b\n");
  }
  // A key the database does not generate takes the posted value, which is
  // not the greatest key of the table; the id is URL-encoded.
  struct Case {
    const char* schema;
    const char* posted_key;
    const char* encoded;
  };
  // For the text key, the space becomes "+" and the ampersand and apostrophes are percent-encoded.
  // For the int key, 5 is posted while 90 already exists, so the redirect cannot come from the
  // table's largest key.
  const Case cases[] = {
      {"create table Orders (Code varchar(10) primary key, Name varchar(10));"
       "insert into Orders values ('zz', 'last');",
       "b&b 'x'", "b%26b+%27x%27"},
      {"create table Orders (Code int primary key, Name varchar(10));"
       "insert into Orders values (90, 'last');",
       "5", "5"},
  };
  for (const Case& c : cases) {
    RecordPages pages(c.schema, "Orders[A]");
    std::string out = pages.Add({"", {{"go", "1"}, {"Code", c.posted_key}, {"Name", "new"}}});
    EXPECT_EQ(out, RedirectTo(c.encoded) + kEnd) << c.schema;
  }
}

TEST(AddPage, ADateThatIsNoDateRaisesTypeMismatchBeforeAnythingIsWritten) {
  struct Case {
    const char* y;
    const char* m;
    const char* d;
    const char* h;
    const char* i;
  };
  // Each case breaks only Shipped; Due is always posted as a valid date, so the error can only
  // point at Shipped.
  const Case cases[] = {
      {"2008", "2", "30", "", ""},   // 30 February
      {"2008", "13", "1", "", ""},   // month 13
      {"2008", "", "7", "", ""},     // a part missing
      {"", "3", "7", "", ""},
      {"2008", "3", "7", "14", ""},  // an hour without its minute
      {"2008", "3", "7", "25", "0"},
  };
  for (const Case& c : cases) {
    RecordPages pages(kAddOrders, "Orders[A]");
    std::string before = pages.Rows("Orders");
    std::string description;
    long number = ErrorNumberOf(
        [&] {
          pages.Add({"", {{"go", "1"}, {"Title", "x"},
                          {"Shipped_y", c.y}, {"Shipped_m", c.m}, {"Shipped_d", c.d},
                          {"Shipped_h", c.h}, {"Shipped_i", c.i},
                          {"Due_y", "2008"}, {"Due_m", "1"}, {"Due_d", "1"}}});
        },
        &description);
    // Only used to label failures with the posted parts.
    std::string parts = std::string(c.y) + "-" + c.m + "-" + c.d + " " + c.h + ":" + c.i;
    // 13 is the number this test's name calls a type mismatch.
    EXPECT_EQ(number, 13) << parts;
    // The description names the failing field between apostrophes.
    EXPECT_NE(description.find("'Shipped'"), std::string::npos) << description;
    // The table text and the session message must both be untouched after the raise.
    EXPECT_EQ(pages.Rows("Orders"), before) << parts;
    EXPECT_EQ(pages.Message(), "<none>") << parts;
  }
}

TEST(AddPage, AValueTheDatabaseRefusesRaisesItsErrorAndStoresNothing) {
  struct Case {
    const char* name;
    PageRequest request;
    const char* names_field;  // what the provider's message must mention
  };
  // With a NOT NULL Title left out, or with the existing key 'a' posted again, the provider
  // refuses the insert, and its message must name that field.
  const Case cases[] = {
      {"a NOT NULL field left out", {"", {{"go", "1"}, {"Code", "n"}}}, "Title"},
      {"a duplicate key", {"", {{"go", "1"}, {"Code", "a"}, {"Title", "x"}}}, "Code"},
  };
  for (const Case& c : cases) {
    RecordPages pages(
        "create table Orders (Code varchar(5) primary key, Title varchar(20) not null);"
        "insert into Orders values ('a', 'first');",
        "Orders[A]");
    std::string description;
    EXPECT_EQ(ErrorNumberOf([&] { pages.Add(c.request); }, &description), kErrProvider) << c.name;
    EXPECT_NE(description.find(c.names_field), std::string::npos) << c.name << ": " << description;
    // The seeded row is still the only one, so the failed insert left no partial row.
    EXPECT_EQ(pages.Rows("Orders"), "a|first\n") << c.name;
    EXPECT_EQ(pages.Message(), "<none>") << c.name;
  }
}

TEST(AddPage, SqliteStrictTablesRefuseAFractionInAnIntegerField) {
  // Other engines are skipped, since they have no STRICT tables.
  if (testing::TestEngine() != "sqlite") GTEST_SKIP() << "STRICT tables are SQLite's";
  RecordPages pages("create table Orders (Id integer primary key, Qty integer) strict;",
                    "Orders[A]");
  std::string description;
  // 12.5 posted to a STRICT integer column comes back as a provider error naming Qty.
  EXPECT_EQ(ErrorNumberOf([&] { pages.Add({"", {{"go", "1"}, {"Qty", "12.5"}}}); },
                          &description),
            kErrProvider);
  EXPECT_NE(description.find("Qty"), std::string::npos) << description;
  // The table was created empty and must still be empty.
  EXPECT_EQ(pages.Rows("Orders"), "");
}

TEST(AddPage, EveryFailedDatabaseCallOfAPostLeavesTheTableAsItWas) {
  RecordPages pages(kAddOrders, "Orders[A]");
  const PageRequest post{"t=ORD",
                         {{"go", "1"}, {"Title", "Milk"}, {"Qty", "4"}, {"Price", "1.25"},
                          {"Due_y", "2008"}, {"Due_m", "3"}, {"Due_d", "7"},
                          {"Shipped_y", "2008"}, {"Shipped_m", "3"}, {"Shipped_d", "7"},
                          {"Shipped_h", "9"}, {"Shipped_i", "30"}}};
  const std::string before = pages.Rows("Orders");
  // The expected row after success: key 2, Price 1.25, Due at midnight with no hour posted, and
  // Shipped at 09:30 built from h=9 and i=30.
  const std::string after =
      before + "2|Milk|4|1.25|2008-03-07|2008-03-07 09:30:00|NULL\n";
  // Each run inserts record 2 again, the key the engine hands out next.
  auto restore = [&] { pages.db().Run("delete from Orders where Id = 2;"); };
  // The helper is given the post, its output on success, the table text before and after, and
  // restore. Restore deletes row 2 so that each later run can insert it again.
  ExpectEveryFailedCallLeavesTheTable(
      pages, [&] { return pages.Add(post); }, RedirectTo("2") + kEnd, before, after, restore);
}

}  // namespace
}  // namespace tabrix
