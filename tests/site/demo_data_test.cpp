// The demo's data and site file: the same size always gives the same rows;
// a loaded demo keeps its references whole, also after deletes; the site
// file loads, offers drop-downs only for small tables, and only the users'
// password lines are rewritten.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "access/password_hash.h"
#include "site/config.h"
#include "site/demo/demo_data.h"
#include "site/demo/demo_site_config.h"
#include "site/demo/sqlite_demo_loader.h"
#include "support/tabrix_process.h"

namespace tabrix::site::demo {
namespace {

namespace fs = std::filesystem;

// A digest of every statement and value a demo of `orders` orders runs.
std::size_t DemoDigest(std::int64_t orders) {
  // The digest starts at zero and folds in a hash of each statement's text and of each of its
  // values, one after another, so the same sequence always yields the same number.
  std::size_t digest = 0;
  // The operator order makes this (digest * k) ^ h, so the digest depends on the order of the
  // items as well as on their content; unsigned overflow simply wraps.
  auto mix = [&](std::size_t h) { digest = digest * 1099511628211ull ^ h; };
  // WriteDemo hands each statement to the callback together with the values bound to it, so both
  // the SQL and the data go into the digest.
  WriteDemo(SqliteDialect(), orders, [&](const std::string& sql, const std::vector<DemoValue>& values) {
    mix(std::hash<std::string>{}(sql));
    for (const DemoValue& value : values) {
      // The variant's alternative index goes in first, so equal payloads held as different types
      // still differ. A NULL (std::monostate) counts by its index alone.
      mix(value.index());
      std::visit(
          [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            // A blob is folded in through its bytes string; every other non-NULL alternative goes
            // in through its own std::hash.
            if constexpr (std::is_same_v<T, DemoBlob>) mix(std::hash<std::string>{}(v.bytes));
            else if constexpr (!std::is_same_v<T, std::monostate>) mix(std::hash<T>{}(v));
          },
          value);
    }
  });
  return digest;
}

TEST(DemoData, TheSameSizeGivesTheSameRows) {
  // Two runs at the same size must agree, which rules out any clock-seeded or random value in the
  // output.
  EXPECT_EQ(DemoDigest(120), DemoDigest(120));
  // One order more must change the output, so the digest is not blind to the size.
  EXPECT_NE(DemoDigest(120), DemoDigest(121));
}

TEST(DemoData, SizesOutsideTheBoundsAreRefused) {
  // The sink discards whatever it is handed; only the exception matters.
  auto ignore = [](const std::string&, const std::vector<DemoValue>&) {};
  // Zero, a negative size and one past kMaxDemoOrders must each throw std::invalid_argument; the
  // streamed size names the failing case.
  for (std::int64_t orders : {std::int64_t{0}, std::int64_t{-1}, kMaxDemoOrders + 1})
    EXPECT_THROW(WriteDemo(SqliteDialect(), orders, ignore), std::invalid_argument) << orders;
}

// Each test gets its own demo file of 300 orders in a fresh test folder, plus a connection opened
// on that file after it has been written.
class LoadedDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = folder_.path() / "demo.db";
    // WriteSqliteDemo reports how many order lines it wrote; the count is kept to compare with
    // order_items.
    lines_ = WriteSqliteDemo(file_, 300);
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db_), SQLITE_OK);
  }
  // sqlite3_close takes a null handle without harm, so TearDown works whatever point SetUp
  // reached.
  void TearDown() override { sqlite3_close(db_); }

  // The first column of the first row of `sql` as text ("" for NULL).
  std::string One(const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    // EXPECT is used rather than ASSERT: a statement that fails to prepare is reported, and the
    // helper then returns an empty string, so the case that used it also fails on its value.
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
    std::string value;
    // No row, a failed prepare and a NULL column all give "", so callers cannot tell these apart.
    if (statement && sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0))
      value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // sqlite3_finalize takes a null statement without harm, which covers a failed prepare.
    sqlite3_finalize(statement);
    return value;
  }
  void Run(const std::string& sql) {
    // An ASSERT inside this void helper only returns from Run. The calling test goes on after a
    // failed statement, and its next check shows the effect.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sql << ": " << sqlite3_errmsg(db_);
  }

  tabrix::testing::TestFolder folder_;
  fs::path file_;
  std::int64_t lines_ = 0;
  sqlite3* db_ = nullptr;
};

TEST_F(LoadedDemo, RowsReferToRowsThatExist) {
  struct Case {
    const char* what;
    const char* sql;
    std::string expected;
  };
  // At 300 orders the expected counts follow from the size: 300 orders, the line count
  // WriteSqliteDemo reported, the size kept in user_version, and 30 customers. Every other case
  // counts rows that break a rule, so it expects 0, or 1 for a comparison that holds.
  const Case cases[] = {
      {"orders", "SELECT COUNT(*) FROM orders", "300"},
      {"lines reported", "SELECT COUNT(*) FROM order_items", std::to_string(lines_)},
      {"the size is recorded", "PRAGMA user_version", "300"},
      {"the file stays in WAL mode", "PRAGMA journal_mode", "wal"},
      {"customers in proportion", "SELECT COUNT(*) FROM customers", "30"},
      {"orders of unknown customers",
       "SELECT COUNT(*) FROM orders WHERE customer_id NOT IN (SELECT id FROM customers)", "0"},
      {"orders of unknown employees",
       "SELECT COUNT(*) FROM orders WHERE employee_id NOT IN (SELECT id FROM employees)", "0"},
      {"lines of unknown orders",
       "SELECT COUNT(*) FROM order_items WHERE order_id NOT IN (SELECT id FROM orders)", "0"},
      {"lines of unknown products",
       "SELECT COUNT(*) FROM order_items WHERE product_id NOT IN (SELECT id FROM products)", "0"},
      {"orders without 1 to 4 lines",
       "SELECT COUNT(*) FROM orders o WHERE (SELECT COUNT(*) FROM order_items i "
       "WHERE i.order_id = o.id) NOT BETWEEN 1 AND 4",
       "0"},
      {"order dates outside the two years",
       "SELECT COUNT(*) FROM orders WHERE order_date NOT BETWEEN '2023-01-01' AND '2024-12-31'",
       "0"},
      {"shipped orders without a ship time",
       "SELECT COUNT(*) FROM orders WHERE status IN (2, 3) AND shipped_at IS NULL", "0"},
      {"pictures that are not GIFs",
       "SELECT COUNT(*) FROM products WHERE substr(picture, 1, 6) <> CAST('GIF89a' AS BLOB)", "0"},
      {"pictures not 64 by 64",
       "SELECT COUNT(*) FROM products WHERE substr(picture, 7, 4) <> X'40004000'", "0"},
      {"a picture missing but every fifth, or every fifth with one",
       "SELECT COUNT(*) FROM products WHERE (picture IS NULL) <> (id % 5 = 0)", "0"},
      {"descriptions whose article does not fit their next word",
       "SELECT COUNT(*) FROM products WHERE CASE WHEN substr(description, 1, 3) = 'An ' "
       "THEN substr(description, 4, 1) NOT IN ('a', 'e', 'i', 'o', 'u') "
       "ELSE substr(description, 3, 1) IN ('a', 'e', 'i', 'o', 'u') END",
       "0"},
      {"the view's total of order 7",
       "SELECT (SELECT total FROM order_totals WHERE order_id = 7) = (SELECT ROUND(SUM(quantity * "
       "unit_price * (1 - discount)), 2) FROM order_items WHERE order_id = 7)",
       "1"},
      {"the order date is indexed",
       "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'orders' AND "
       "sql LIKE '%(order_date)%'",
       "1"},
  };
  // Each query's first value is compared as text. The GIF cases read bytes 1 to 6 as the signature
  // and bytes 7 to 10 as width and height in little-endian order, so X'40004000' means 64 by 64.
  for (const Case& c : cases) EXPECT_EQ(One(c.sql), c.expected) << c.what;
}

TEST_F(LoadedDemo, DeletesKeepTheReferencesWhole) {
  // The customer is read before the order is deleted, so that this customer can be deleted next.
  std::string customer = One("SELECT customer_id FROM orders WHERE id = 5");
  Run("DELETE FROM orders WHERE id = 5");
  // With order 5 gone, none of its lines remain.
  EXPECT_EQ(One("SELECT COUNT(*) FROM order_items WHERE order_id = 5"), "0");
  Run("DELETE FROM customers WHERE id = " + customer);
  EXPECT_EQ(One("SELECT COUNT(*) FROM orders WHERE customer_id = " + customer), "0");
  // After the customer's delete, no order names that customer, and some orders hold a NULL
  // customer instead.
  EXPECT_NE(One("SELECT COUNT(*) FROM orders WHERE customer_id IS NULL"), "0");
  Run("DELETE FROM products WHERE id = 1");
  // Deleting product 1 leaves no order line pointing at it.
  EXPECT_EQ(One("SELECT COUNT(*) FROM order_items WHERE product_id = 1"), "0");
}

TEST(DemoSiteFile, LoadsAndOffersDropDownsOnlyForSmallTables) {
  struct Case {
    std::int64_t orders;
    const char* customers_relation;
  };
  // The last field of set_relation1 changes from yes to no between 2000 orders and a million,
  // following the table sizes that CountsFor derives from the order count.
  const Case cases[] = {
      {2000, "orders.customer_id,customers,id,name,yes"},
      {1000000, "orders.customer_id,customers,id,name,no"},
  };
  for (const Case& c : cases) {
    SiteConfig config = ParseConfig(DemoSiteToml(CountsFor(c.orders), "k"), "/demo/site.toml");
    std::string relation;
    // Scans every session key. If set_relation1 were repeated, the last one would win; if it is
    // absent, the string stays empty and the check fails.
    for (const auto& [key, value] : config.session)
      if (key == "set_relation1") relation = value.string();
    EXPECT_EQ(relation, c.customers_relation) << c.orders;
    // The number of actions does not depend on the size.
    EXPECT_EQ(config.actions.size(), 3u);
  }
}

TEST(DemoSiteFile, OnlyThePasswordLinesAreRewritten) {
  // The comment line names a password key, set_user10 begins like set_user1, and set_user2's line
  // has no spaces around the equals sign. Only the user1 and user2 assignment lines may change.
  std::string toml =
      "# set_user1_password is rewritten\n"
      "set_user1_password = \"old1\"\n"
      "set_user10_password = \"ten\"\n"
      "set_user2_password=\"old2\"\n"
      "set_user2_name = \"Bo\"\n";
  // The two hashes go in order to user1 and user2, and the rewritten user2 line comes out in the
  // spaced form.
  EXPECT_EQ(WithPasswordHashes(toml, {"h1", "h2"}),
            "# set_user1_password is rewritten\n"
            "set_user1_password = \"h1\"\n"
            "set_user10_password = \"ten\"\n"
            "set_user2_password = \"h2\"\n"
            "set_user2_name = \"Bo\"\n");
  // Three hashes for this text must throw std::runtime_error.
  EXPECT_THROW(WithPasswordHashes(toml, {"h1", "h2", "h3"}), std::runtime_error);
}

TEST(DemoSiteFile, AFreshSiteLetsNobodyIn) {
  // Every password in the parsed session must be an argon2id hash that rejects the empty password.
  SiteConfig config = ParseConfig(DemoSiteToml(CountsFor(100), "k"), "/demo/site.toml");
  int passwords = 0;
  for (const auto& [key, value] : config.session) {
    if (key.ends_with("_password")) {
      ++passwords;
      EXPECT_TRUE(value.string().starts_with("$argon2id$")) << key;
      EXPECT_FALSE(VerifyPasswordHash(value.string(), "")) << key;
    }
  }
  // Exactly three password keys are expected, so a missing or extra user also fails.
  EXPECT_EQ(passwords, 3);
}

}  // namespace
}  // namespace tabrix::site::demo
