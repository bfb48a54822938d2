// `tabrix serve` as an owner runs it: the real program on 127.0.0.1 with a
// free port, its "listening on" line, its access log, its clean exit on
// SIGTERM and SIGINT, and its refusals of bad usage.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <memory>
#include <regex>

#include "site/serve_command.h"
#include "site/call_command.h"
#include "support/http_test_client.h"
#include "support/tabrix_process.h"
#include "support/tabrix_server.h"

namespace tabrix::site {
namespace {

using tabrix::testing::Exchange;
using tabrix::testing::MakeRequest;
using tabrix::testing::RunTabrix;
using tabrix::testing::TabrixServer;
using tabrix::testing::TestFolder;

// The access-log lines in `text`, in order.
std::vector<std::string> AccessLines(const std::string& text) {
  static const std::regex kLine(
      "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z [A-Z]+ \\S+ \\d{3} \\d+ \\d+");
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {  // each pass consumes a line
    size_t end = text.find('\n', start);
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end - start);
    if (std::regex_match(line, kLine)) lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

TEST(ServeCommandTest, ServesLogsEachRequestAndExitsCleanlyOnSigterm) {
  TestFolder folder;
  TabrixServer server({"--listen", "127.0.0.1:0"}, folder.path());
  ASSERT_TRUE(server.listening());
  EXPECT_NE(server.port(), 0);
  EXPECT_NE(server.Stderr().find("tabrix: listening on http://127.0.0.1:" +
                                 std::to_string(server.port()) + "\n"),
            std::string::npos);

  auto first = Exchange(server.port(), MakeRequest("GET", "/Search.asp?t=1&go=secret"));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->Header("date"));
  auto second = Exchange(server.port(), MakeRequest("HEAD", "/"), /*head_only=*/true);
  ASSERT_TRUE(second);
  auto refused = Exchange(server.port(), "GET / HTTP/1.1\r\n\r\n");  // no Host
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);

  ASSERT_TRUE(server.WaitForStderr(
      [](const std::string& text) { return AccessLines(text).size() >= 3; }));
  std::vector<std::string> lines = AccessLines(server.Stderr());
  ASSERT_EQ(lines.size(), 3u) << server.Stderr();
  EXPECT_NE(lines[0].find(" GET /Search.asp?t=&go= " + std::to_string(first->status) + " " +
                          std::to_string(first->body.size()) + " "),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(server.Stderr().find("secret"), std::string::npos) << "a query value was logged";
  EXPECT_NE(lines[1].find(" HEAD / " + std::to_string(second->status) + " 0 "), std::string::npos)
      << lines[1];
  EXPECT_NE(lines[2].find(" GET / 400 "), std::string::npos) << lines[2];

  EXPECT_EQ(server.Stop(), 0) << server.Stderr();
}

TEST(ServeCommandTest, SigintStopsItCleanlyToo) {
  TestFolder folder;
  TabrixServer server({"--listen", "127.0.0.1:0"}, folder.path());
  ASSERT_TRUE(server.listening());
  tabrix::testing::HttpTestConnection idle(server.port());  // an open keep-alive connection
  ASSERT_TRUE(idle.connected());
  EXPECT_EQ(server.Stop(SIGINT), 0) << server.Stderr();
  EXPECT_TRUE(idle.WaitClosed());
}

TEST(ServeCommandTest, TakesTheBodyLimitFromTheConfigurationAndTheAddressFromListen) {
  TestFolder folder;
  std::ofstream(folder.path() / "site.toml") << "listen = \"127.0.0.1:1\"\nthreads = 3\n"
                                                "max_body_bytes = 10\n";
  TabrixServer server({"--config", "site.toml", "--listen", "127.0.0.1:0"}, folder.path());
  ASSERT_TRUE(server.listening());
  auto too_large = Exchange(server.port(), MakeRequest("POST", "/", {}, std::string(11, 'x')));
  ASSERT_TRUE(too_large);
  EXPECT_EQ(too_large->status, 413);
  EXPECT_EQ(server.Stop(), 0);
}

TEST(ServeCommandTest, WarnsOfAPublicOriginWithoutTrustedProxies) {
  struct Case {
    const char* config;
    bool warns;
  };
  const Case cases[] = {
      {"public_origin = \"https://db.example.com\"\n", true},
      {"public_origin = \"https://db.example.com\"\ntrusted_proxies = [\"127.0.0.1\"]\n", false},
      {"", false},
  };
  for (const Case& c : cases) {
    TestFolder folder;
    std::ofstream(folder.path() / "site.toml") << c.config;
    TabrixServer server({"--config", "site.toml", "--listen", "127.0.0.1:0"}, folder.path());
    ASSERT_TRUE(server.listening());
    EXPECT_EQ(server.Stderr().find("trusted_proxies") != std::string::npos, c.warns)
        << c.config << server.Stderr();
    EXPECT_EQ(server.Stop(), 0);
  }
}

// The sanitizers' runtime checks memory through a pipe; in a process out of
// descriptors it cannot open one and reports a fault that is not there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST(ServeCommandTest, WithFewDescriptorsIdleConnectionsMakeRoomForANewRequest) {
  // 64 descriptors and 80 idle connections: with the default cap (from the
  // limit) the server sheds the idlest at the cap; with a cap it cannot
  // reach it runs out of descriptors and sheds then (not under sanitizers).
  for (const char* config : {"", "max_connections = 100000\nmax_connections_per_address = 0\n"}) {
    if (kSanitized && *config != '\0') continue;
    TestFolder folder;
    std::ofstream(folder.path() / "site.toml") << config;
    tabrix::testing::TabrixServerLaunch launch;
    launch.max_open_files = 64;
    TabrixServer server({"--config", "site.toml", "--listen", "127.0.0.1:0"}, folder.path(),
                        launch);
    ASSERT_TRUE(server.listening()) << server.Stderr();
    std::vector<std::unique_ptr<tabrix::testing::HttpTestConnection>> idle;
    for (int i = 0; i < 80; ++i) {
      idle.push_back(std::make_unique<tabrix::testing::HttpTestConnection>(server.port()));
      ASSERT_TRUE(idle.back()->connected());
    }
    tabrix::testing::HttpTestConnection fresh(server.port());
    fresh.Send(MakeRequest("GET", "/images/but_search.gif"));
    auto reply = fresh.ReadReply();
    ASSERT_TRUE(reply) << config << server.Stderr();
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(server.Stop(), 0) << server.Stderr();
  }
}

TEST(ServeCommandTest, TheDefaultConnectionCapLeavesRoomForTheRest) {
  struct Case {
    std::uint64_t limit;
    std::size_t workers, per_string;
    std::size_t cap;
  };
  const Case cases[] = {
      {1024, 4, 12, 1024 - 64 - 48 - 4 - 3},
      {256, 2, 6, 256 - 64 - 24 - 2 - 3},
      {64, 2, 6, 16},  // never below 16
      {10, 1, 1, 16},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultMaxConnections(c.limit, c.workers, c.per_string), c.cap) << c.limit;
}

TEST(ServeCommandTest, RefusesBadUsageAndAnAddressInUse) {
  TestFolder folder;
  TabrixServer running({"--listen", "127.0.0.1:0"}, folder.path());
  ASSERT_TRUE(running.listening());
  const std::string taken = "127.0.0.1:" + std::to_string(running.port());
  struct Case {
    std::vector<std::string> words;
    const char* message;
  };
  const Case cases[] = {
      {{"serve", "--bogus"}, "unknown argument --bogus"},
      {{"serve", "--listen"}, "--listen needs a value"},
      {{"serve", "--listen", "8080"}, "is not HOST:PORT"},
      {{"serve", "--listen", "127.0.0.1:70000"}, "is not HOST:PORT"},
      {{"serve", "--listen", ":80"}, "is not HOST:PORT"},
      {{"serve", "--config", "absent.toml"}, "absent.toml"},
      {{"serve", "--listen", taken}, "cannot listen on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words.back());
    auto run = RunTabrix(folder.path(), c.words);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  auto help = RunTabrix(folder.path(), {"serve", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("Usage: tabrix serve"), std::string::npos);
}

// A mistake in what the owner gave stops the start with what to mend, and
// no password it was given is ever repeated.
TEST(ServeCommandTest, ConfigurationMistakesStopTheStartWithAClearMessage) {
  TestFolder folder;
  struct Case {
    const char* name;
    std::string session;  // the [session] lines ("" with `words`)
    std::vector<std::string> words;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"missing file on the command line", "", {"serve", "shop.db"},
       {"the database file " + (folder.path() / "shop.db").string() + " does not exist"}},
      {"missing file in set_dns", "set_dns = \"Provider=SQLite;Data Source=nowhere.db\"\n", {},
       {"cannot open the database", "nowhere.db", "does not exist"}},
      {"server that refuses",
       "set_dns = \"postgresql://ann:hunter2@127.0.0.1:1/shop?connect_timeout=2\"\n", {},
       {"cannot open the database", "127.0.0.1"}},
      {"action without its table", "set_action1 = \"Delete,D,ALL\"\n", {},
       {"set_action1", "there is no [actions.1]"}},
      {"readonly with a configuration", "", {"serve", "--readonly", "--config", "site.toml"},
       {"--readonly goes with a database"}},
      {"database and configuration", "", {"serve", "shop.db", "--config", "site.toml"},
       {"not both"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(folder.path() / "site.toml") << "[session]\n" << c.session;
    std::vector<std::string> words = c.words;
    if (words.empty()) words = {"serve", "--config", "site.toml", "--listen", "127.0.0.1:0"};
    auto run = RunTabrix(folder.path(), words);
    EXPECT_EQ(run.exit_code, 2);
    for (const std::string& message : c.messages)
      EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
    EXPECT_EQ(run.err.find("hunter2"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("listening on"), std::string::npos) << run.err;
  }
}

TEST(ServeCommandTest, ListenAddresses) {
  struct Case {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
  };
  const Case cases[] = {
      {"127.0.0.1:8080", "127.0.0.1", 8080}, {"localhost:0", "localhost", 0},
      {"[::1]:65535", "::1", 65535},          {"0.0.0.0:80", "0.0.0.0", 80},
      {"127.0.0.1", nullptr, 0},              {"127.0.0.1:", nullptr, 0},
      {"127.0.0.1:65536", nullptr, 0},        {"127.0.0.1:-1", nullptr, 0},
      {"[]:80", nullptr, 0},                  {"127.0.0.1:123456", nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.host == nullptr) {
      EXPECT_THROW(ParseListenAddress(c.text), UsageError);
      continue;
    }
    ListenAddress address = ParseListenAddress(c.text);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
  }
}

}  // namespace
}  // namespace tabrix::site
