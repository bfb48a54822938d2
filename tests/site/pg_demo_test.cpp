// `tabrix demo --postgres`: the address a person gives becomes the site's
// connection string, and the real program loads the demo into a PostgreSQL
// database (rows, keys that go on after the demo's, foreign keys that
// delete and clear), reuses a database that holds it and refuses what it
// must not touch. The database cases need TABRIX_TEST_PG.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pg_test_server.h"
#include "site/config.h"
#include "site/demo/demo_data.h"
#include "site/demo/demo_site_config.h"
#include "site/demo/pg_demo_target.h"
#include "support/tabrix_process.h"

namespace tabrix::testing {
namespace {

namespace fs = std::filesystem;

TEST(PgDemoTarget, AUriOrKeywordsBecomeTheSitesConnectionString) {
  struct Case {
    const char* address;
    const char* set_dns;
  };
  const Case cases[] = {
      {"host=/tmp/pg port=5433 user=me dbname=shop",
       "Provider=PostgreSQL;Host=/tmp/pg;Port=5433;Database=shop;User ID=me"},
      {"postgresql://me:secret@db.example:5433/shop?sslmode=require",
       "Provider=PostgreSQL;Host=db.example;Port=5433;Database=shop;User ID=me;Password=secret;"
       "SSL Mode=require"},
      {"postgres:///shop?host=/tmp/pg", "Provider=PostgreSQL;Host=/tmp/pg;Database=shop"},
      // What would end or quote a value is quoted.
      {"dbname=shop password='a;b\"c=d'",
       "Provider=PostgreSQL;Database=shop;Password=\"a;b\"\"c=d\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    site::demo::PgDemoTarget target = site::demo::PgDemoTargetFor(c.address);
    EXPECT_EQ(target.set_dns, c.set_dns);
    EXPECT_EQ(target.params, adodb::postgres::PgParamsFor(c.set_dns));
  }
}

TEST(PgDemoTarget, WhatTheSiteCannotReachIsRefusedSayingWhy) {
  struct Case {
    const char* address;
    const char* message;
  };
  const Case cases[] = {
      {"", "needs a postgresql:// URI or libpq keywords"},
      {"hots=/tmp", "invalid connection option \"hots\""},
      {"postgresql://h/db?colour=red", "not a PostgreSQL address"},
      {"host=/tmp dbname='open", "not a PostgreSQL address"},
      {"host=/tmp application_name=x", "cannot carry \"application_name\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    try {
      site::demo::PgDemoTargetFor(c.address);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_TRUE(Has(e.what(), c.message)) << e.what();
    }
  }
}

TEST(PgDemoTarget, APasswordOfAnyCharactersReachesTheSiteThroughItsFile) {
  const std::string password = "q\"uo;te\\back=sl'ash\ttab";
  site::demo::PgDemoTarget target = site::demo::PgDemoTargetFor(
      "host=/tmp/pg dbname=shop password='q\"uo;te\\\\back=sl\\'ash\ttab'");
  site::SiteConfig config = site::ParseConfig(
      site::demo::DemoSiteToml(site::demo::CountsFor(10), "k", target.set_dns), "/d/site.toml");
  ASSERT_EQ(site::SessionDatabase(config), target.set_dns);
  site::PgParams params = adodb::postgres::PgParamsFor(site::SessionDatabase(config));
  EXPECT_EQ(params.back(), (std::pair<std::string, std::string>("password", password)));
}

// One value of `sql` on the database of `keywords` ("" for NULL or an error,
// which fails the test).
std::string Value(const std::string& keywords, const std::string& sql) {
  PGconn* conn = PQconnectdb((keywords + " connect_timeout=10").c_str());
  std::string value;
  PGresult* result = PQexec(conn, sql.c_str());
  if (PQresultStatus(result) != PGRES_TUPLES_OK)
    ADD_FAILURE() << sql << ": " << PQerrorMessage(conn);
  else if (PQntuples(result) > 0 && !PQgetisnull(result, 0, 0))
    value = PQgetvalue(result, 0, 0);
  PQclear(result);
  PQfinish(conn);
  return value;
}

class PgDemo : public ::testing::Test {
 protected:
  // The database only where there is a server; each test asks for it.
  void SetUp() override {
    if (PgServer()) database_.emplace();
  }
  ProcessRun Demo(const std::vector<std::string>& more) {
    std::vector<std::string> words = {"demo", "--dir", "d", "--postgres", database_->keywords()};
    words.insert(words.end(), more.begin(), more.end());
    return RunTabrix(folder_.path(), words);
  }
  std::string Value(const std::string& sql) { return tabrix::testing::Value(database_->keywords(), sql); }
  fs::path dir() const { return folder_.path() / "d"; }

  TestFolder folder_;
  std::optional<PgTestDatabase> database_;
};

TEST_F(PgDemo, TheLoadWritesTheRowsKeysAndRulesOfTheDemo) {
  TABRIX_REQUIRE_PG();
  ProcessRun run = Demo({"--rows", "40"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(Has(run.out, "Made a demo of 40 orders")) << run.out;

  site::demo::DemoCounts counts = site::demo::CountsFor(40);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM orders"), "40");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM customers"), std::to_string(counts.customers));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM products"), std::to_string(counts.products));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM employees"), std::to_string(counts.employees));
  EXPECT_EQ(Value("SELECT COUNT(*) FROM order_totals"), "40");
  // Every kind of value arrives whole: money, dates, stamps, pictures.
  EXPECT_EQ(Value("SELECT COUNT(*) FROM order_items i JOIN products p ON p.id = i.product_id "
                  "WHERE i.unit_price <> p.unit_price"),
            "0");
  EXPECT_EQ(Value("SELECT substr(picture, 1, 6) FROM products WHERE id = 1"), "\\x474946383961");
  EXPECT_EQ(Value("SELECT pg_typeof(freight)::text || ' ' || pg_typeof(order_date)::text || ' ' "
                  "|| pg_typeof(shipped_at)::text FROM orders LIMIT 1"),
            "money date timestamp without time zone");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM order_totals WHERE total IS NULL AND line_count > 0"), "0");
  // A new row takes the key after the demo's.
  EXPECT_EQ(Value("INSERT INTO customers (name) VALUES ('New') RETURNING id"),
            std::to_string(counts.customers + 1));
  // An order's lines go with it; a customer's orders stay, without it.
  EXPECT_EQ(Value("WITH gone AS (DELETE FROM orders WHERE id = 1 RETURNING id) "
                  "SELECT COUNT(*) FROM gone"),
            "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM order_items WHERE order_id = 1"), "0");
  std::string customer = Value("SELECT customer_id FROM orders WHERE id = 2");
  Value("WITH gone AS (DELETE FROM customers WHERE id = " + customer + " RETURNING id) SELECT 1");
  EXPECT_EQ(Value("SELECT COALESCE(customer_id, 0) FROM orders WHERE id = 2"), "0");

  std::ifstream toml(dir() / "site.toml");
  std::string text((std::istreambuf_iterator<char>(toml)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(Has(text, "set_dns = \"Provider=PostgreSQL;Host=")) << text;
  EXPECT_TRUE(Has(text, "Database=tabrix_test_")) << text;
}

TEST_F(PgDemo, AReusedDatabaseKeepsWhatWasAddedAndRefusesAnotherRowCount) {
  TABRIX_REQUIRE_PG();
  ASSERT_EQ(Demo({"--rows", "20"}).exit_code, 0);
  Value("INSERT INTO customers (name) VALUES ('Zed Example') RETURNING id");

  ProcessRun again = Demo({});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_TRUE(Has(again.out, "made with 20 orders")) << again.out;
  ProcessRun other = Demo({"--rows", "25"});
  EXPECT_EQ(other.exit_code, 2);
  EXPECT_TRUE(Has(other.err, "has 20 orders")) << other.err;
  EXPECT_TRUE(Has(other.err, "DROP TABLE order_items")) << other.err;
  // Another folder gets a site for the same database.
  fs::remove_all(dir());
  ProcessRun elsewhere = Demo({});
  EXPECT_EQ(elsewhere.exit_code, 0) << elsewhere.err;
  EXPECT_TRUE(fs::exists(dir() / "site.toml"));

  EXPECT_EQ(Value("SELECT COUNT(*) FROM customers WHERE name = 'Zed Example'"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM orders"), "20");
}

TEST_F(PgDemo, WhatItMustNotTouchIsRefusedAndKept) {
  TABRIX_REQUIRE_PG();
  struct Case {
    const char* name;
    const char* setup_sql;       // on the test's database
    bool sqlite_demo;            // an SQLite demo's demo.db in the folder
    const char* message;
  };
  const Case cases[] = {
      {"tables of someone else's", "CREATE TABLE orders (id int, note text)", false,
       "did not make"},
      {"a folder of an SQLite demo", nullptr, true, "holds an SQLite demo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PgTestDatabase database;
    fs::remove_all(dir());
    if (c.setup_sql) RunSql(database.keywords(), c.setup_sql);
    if (c.sqlite_demo) {
      fs::create_directories(dir());
      std::ofstream(dir() / "demo.db") << "";
    }
    ProcessRun run = RunTabrix(folder_.path(),
                               {"demo", "--dir", "d", "--postgres", database.keywords()});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    EXPECT_FALSE(fs::exists(dir() / "site.toml"));
    EXPECT_EQ(tabrix::testing::Value(database.keywords(),
                             "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"),
              c.setup_sql ? "1" : "0");
  }

  // A site of another database is not overwritten, nor the other loaded.
  fs::remove_all(dir());
  ASSERT_EQ(Demo({"--rows", "5"}).exit_code, 0);
  PgTestDatabase other;
  ProcessRun run =
      RunTabrix(folder_.path(), {"demo", "--dir", "d", "--postgres", other.keywords()});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_TRUE(Has(run.err, "names another database connection")) << run.err;
  EXPECT_EQ(tabrix::testing::Value(other.keywords(),
                           "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"),
            "0");
}

TEST(PgDemoCommand, AnUnreachableOrBadAddressIsAClearError) {
  TestFolder folder;
  struct Case {
    std::string address;
    const char* message;
  };
  const Case cases[] = {
      {"host=/tmp dbname='open", "not a PostgreSQL address"},
      {"host=/nonexistent-folder port=5999 dbname=x", "cannot connect to PostgreSQL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ProcessRun run = RunTabrix(folder.path(), {"demo", "--dir", "d", "--postgres", c.address});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_TRUE(Has(run.err, c.message)) << run.err;
    EXPECT_FALSE(fs::exists(folder.path() / "d" / "site.toml"));
  }
}

}  // namespace
}  // namespace tabrix::testing
