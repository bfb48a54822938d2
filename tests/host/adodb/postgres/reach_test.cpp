// How the provider reaches its server: the TLS the connection string asks
// for is demanded of the server (a server without it is a connection
// error, never rows read in the clear), every connection starts with the
// same session settings, and a server restarted between two requests costs
// the second one nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "host/adodb/connection.h"
#include "host/adodb/connection_pool.h"
#include "host/adodb/recordset_helpers.h"
#include "host/variant_ops.h"
#include "support/postgres_fixture.h"
#include "support/private_pg_server.h"

namespace tabrix::adodb {
namespace {

using tabrix::testing::PostgresFixture;
using tabrix::testing::PrivatePgServer;
using testing::OpenStatic;
using testing::Raised;

std::string Text(Recordset &rs, const char *column) {
  return ConcatText(rs.Value(Variant(column)));
}

TEST(PostgresReach, TheSslModeAskedForIsDemandedOfTheServer) {
  PrivatePgServer server(PrivatePgServer::Listen::kAlsoLoopbackTcp);
  ASSERT_TRUE(server.ok());
  std::string port = std::to_string(server.port());
  std::string tcp = "Provider=PostgreSQL;Host=127.0.0.1;Port=" + port +
                    ";Database=postgres;User ID=postgres;Password=s3cret";
  struct {
    const char *id;
    std::string connection;
    bool served;
  } cases[] = {
      {"disable", tcp + ";SSL Mode=disable", true},
      {"prefer", tcp + ";SSL Mode=prefer", true},
      {"require", tcp + ";SSL Mode=require", false},
      {"require.spelt", tcp + ";sslmode=Require", false},
      {"verify-full", tcp + ";SSL Mode=verify-full", false},
      {"uri", "postgresql://postgres:s3cret@127.0.0.1:" + port + "/postgres?sslmode=require",
       false},
  };
  ConnectionPool pool;
  ScopedPool scope(pool);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    if (c.served) {
      EXPECT_EQ(Text(*OpenStatic("select inet_server_port()::text as p", c.connection), "p"), port);
      continue;
    }
    ScriptError error = Raised([&] { OpenStatic("select 1 as one", c.connection); });
    EXPECT_EQ(error.number(), kErrProvider);
    EXPECT_EQ(error.native().failure, DbFailure::kConnection);
    EXPECT_NE(error.description().find("SSL"), std::string::npos) << error.description();
    EXPECT_NE(error.description().find("host=127.0.0.1 port=" + port), std::string::npos)
        << error.description();
    EXPECT_EQ(error.description().find("s3cret"), std::string::npos) << error.description();
  }
}

TEST(PostgresReach, EveryConnectionStartsWithTheSameSessionSettings) {
  PostgresFixture db;
  SetStatementTimeout(std::chrono::milliseconds(2500));
  auto rs = OpenStatic(
      "select current_setting('jit') as jit, "
      "current_setting('statement_timeout') as st, "
      "current_setting('DateStyle') as ds, "
      "current_setting('lc_monetary') as money, "
      "current_setting('client_encoding') as enc, "
      "current_setting('application_name') as app",
      db.connection_string());
  SetStatementTimeout(std::chrono::milliseconds(0));
  EXPECT_EQ(Text(*rs, "jit"), "off");
  EXPECT_EQ(Text(*rs, "st"), "2500ms");
  EXPECT_EQ(Text(*rs, "ds"), "ISO, YMD");
  EXPECT_EQ(Text(*rs, "money"), "C");
  EXPECT_EQ(Text(*rs, "enc"), "UTF8");
  EXPECT_EQ(Text(*rs, "app"), "tabrix");
  rs->Close();
  ConnectionPool::Current().CloseIdle(db.connection_string());
}

TEST(PostgresReach, AServerRestartedBetweenTwoRequestsCostsTheSecondNothing) {
  struct {
    const char *id;
    std::chrono::milliseconds idle_check;
  } cases[] = {
      {"fresh: the link's own word", std::chrono::minutes(10)},
      {"idle: a round trip", std::chrono::milliseconds(0)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    PrivatePgServer server;
    ASSERT_TRUE(server.ok());
    std::string connection = server.connection_string();
    PoolLimits limits;
    limits.idle_check = c.idle_check;
    ConnectionPool pool(ProviderRegistry::BuiltIn(), limits);
    ScopedPool scope(pool);
    std::string before =
        Text(*OpenStatic("select pg_backend_pid()::text as pid", connection), "pid");
    ASSERT_TRUE(server.Stop());
    ASSERT_TRUE(server.Start());
    std::string after =
        Text(*OpenStatic("select pg_backend_pid()::text as pid", connection), "pid");
    EXPECT_NE(after, before);
    EXPECT_EQ(pool.connections_opened(), 2);
    pool.CloseIdle(connection);
  }
}

}  // namespace
}  // namespace tabrix::adodb
