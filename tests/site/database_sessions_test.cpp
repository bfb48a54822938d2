// Sessions kept in the site's PostgreSQL database: two stores on one
// database stand for two servers of one site. A session made on one is
// found on the other with every value; a new id at login and none after
// logout hold on both; idle sessions end and are swept; the requests of
// one session run one at a time across both; a lock held too long answers
// busy; a database that is away fails clearly and is used again when back.
// A site keeps a row only for a login, and no row holds a setting; rows of
// the earlier format go at start; a stored login ends when its user number
// names someone else after a restart.
#include "site/session/database_sessions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <limits>
#include <map>
#include <thread>
#include <vector>

#include "site/config.h"
#include "site/pages/site_handler.h"

#include "host/scripting/dictionary.h"
#include "pg_test_server.h"

namespace tabrix::site {
namespace {

using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// Builds a plain GET of "/"; an empty id sends no cookie at all, so Acquire has nothing to look up
// and starts a new session.
HttpRequest WithId(const std::string& id) {
  HttpRequest request;
  request.method = "GET";
  request.target = request.path = "/";
  if (!id.empty())
    request.headers.emplace_back("cookie", std::string(SessionStore::kCookieName) + "=" + id);
  return request;
}

// A wall clock the test moves by hand.
struct FakeWallClock {
  // Held through a shared pointer so that the closure from Function(), once copied into the
  // options, still sees each later Advance.
  std::shared_ptr<std::chrono::system_clock::time_point> now =
      std::make_shared<std::chrono::system_clock::time_point>(std::chrono::hours(500000));
  void Advance(std::chrono::system_clock::duration by) { *now += by; }
  // The lambda captures the pointer, not the time, so it reads the current fake time on every
  // call.
  std::function<std::chrono::system_clock::time_point()> Function() const {
    auto shared = now;
    return [shared] { return *shared; };
  }
};

// One server's store on the database of `params`.
struct Server {
  // Each Server has its own DatabaseSessions and SessionStore; two Servers built from the same
  // params share nothing but the database rows.
  Server(const PgParams& params, DatabaseSessionsOptions options = {})
      : backing(std::make_shared<DatabaseSessions>(params, options)),
        store(SessionStoreOptions{}, backing) {}
  std::shared_ptr<DatabaseSessions> backing;
  SessionStore store;

  // A new session holding `key` = `value`, finished; its id.
  std::string Made(const char* key = "UserOk", Variant value = Variant("yes")) {
    // No cookie, so this lease holds a new session; Finish is what writes it, and the id is read
    // afterwards.
    SessionStore::Lease lease = store.Acquire(WithId(""));
    lease.session().SetValue(key, value);
    lease.Finish();
    return lease.id();
  }
};

// The rows of tabrix.sessions: id -> data.
std::map<std::string, std::string> Rows(const tabrix::testing::PgTestDatabase& db) {
  // Uses a pool of its own apart from any store, so it sees only what the stores have written to
  // the table.
  PgConnections connections(db.params(), PgOptions{});
  PgResult result =
      connections.Borrow().Exec("SELECT id, data FROM tabrix.sessions", {}, true);
  std::map<std::string, std::string> rows;
  for (int r = 0; r < result.rows(); ++r)
    rows[std::string(result.Get(r, 0))] = std::string(result.Get(r, 1));
  return rows;
}

TEST(DatabaseSessions, ASessionMadeOnOneServerIsFoundOnTheOtherWithItsValues) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  // Two stores on one database, standing for two servers of one site.
  Server one(db.params()), two(db.params());

  // A scripting object, set below under FL_t_names, tests that objects are kept only in the local
  // copy of the process that set them.
  auto names = std::make_shared<scripting::Dictionary>();
  // One value of each Variant kind, from empty and null to currency, decimal, date, binary and
  // bool, each compared below with Identical.
  const std::vector<std::pair<std::string, Variant>> values = {
      {"Empty", Variant()},
      {"Null", Variant::Null()},
      {"UserOk", Variant("yes")},
      {"UserId", Variant(3)},
      {"Ratio", Variant(0.1)},
      {"Price", Variant(CurrencyValue{123450})},
      {"Exact", Variant(DecimalValue{12345, 0, 2, true})},
      {"When", Variant(DateValue{38051.5})},
      {"Blob", Variant::Binary({0, 255, 10})},
      {"Flag", Variant(true)},
  };
  std::string id;
  {
    SessionStore::Lease lease = one.store.Acquire(WithId(""));
    for (const auto& [key, value] : values) lease.session().SetValue(key, value);
    lease.session().SetValue("FL_t_names", Variant(names));
    lease.Finish();
    id = lease.id();
    // A new kept session sends a cookie; the same id found on the other server sends none.
    EXPECT_FALSE(lease.SetCookie().empty());
  }
  {
    SessionStore::Lease lease = two.store.Acquire(WithId(id));
    EXPECT_FALSE(lease.is_new());
    EXPECT_EQ(lease.id(), id);
    EXPECT_EQ(lease.SetCookie(), "");
    for (const auto& [key, value] : values) {
      EXPECT_TRUE(lease.session().Contains(key)) << key;
      EXPECT_TRUE(lease.session().Value(key).Identical(value)) << key;
    }
    // The object was not written to the row, so the other server, which has only the row, lacks
    // the key.
    EXPECT_FALSE(lease.session().Contains("FL_t_names")) << "objects stay with their process";
  }
  {
    SessionStore::Lease lease = one.store.Acquire(WithId(id));
    ASSERT_TRUE(lease.session().Value("FL_t_names").IsObject());
    // Same pointer, not a copy: server one serves the value from its own local copy.
    EXPECT_EQ(lease.session().Value("FL_t_names").object().get(), names.get())
        << "the process that made the object still has it";
  }
  {
    // No Finish is called here; the lease's destructor stores the value, which server one then
    // reads from the row.
    SessionStore::Lease lease = two.store.Acquire(WithId(id));
    lease.session().SetValue("msg", Variant("from two"));
  }  // finished by the lease going
  SessionStore::Lease back = one.store.Acquire(WithId(id));
  EXPECT_EQ(back.session().Value("msg").string(), "from two");
  EXPECT_TRUE(back.session().Value("UserId").Identical(Variant(3)));
}

TEST(DatabaseSessions, ANewSessionDiscardedLeavesNoRowAndNoCookie) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  Server one(db.params()), two(db.params());
  std::string id;
  {
    SessionStore::Lease lease = one.store.Acquire(WithId(""));
    lease.session().SetValue("msg", Variant("anonymous"));
    // DiscardIfNew before Finish: the new session is not stored, so there is no row and no cookie.
    lease.DiscardIfNew();
    lease.Finish();
    id = lease.id();
    EXPECT_EQ(lease.SetCookie(), "") << "no cookie names a session that was not kept";
  }
  // The discarded id is unknown to both servers, so each hands out a new session under a different
  // id with no values.
  for (Server* server : {&one, &two}) {
    SessionStore::Lease lease = server->store.Acquire(WithId(id));
    EXPECT_TRUE(lease.is_new());
    EXPECT_NE(lease.id(), id);
    EXPECT_FALSE(lease.session().Contains("msg"));
    // Discarded as well, so these probes leave no rows either.
    lease.DiscardIfNew();
  }
  // A session that was stored is not new, and discarding leaves it alone.
  std::string kept = one.Made();
  {
    // A stored session is not new here, so DiscardIfNew does nothing and the value set next is
    // kept when the lease goes.
    SessionStore::Lease lease = two.store.Acquire(WithId(kept));
    lease.DiscardIfNew();
    lease.session().SetValue("msg", Variant("kept"));
  }
  SessionStore::Lease back = one.store.Acquire(WithId(kept));
  EXPECT_FALSE(back.is_new());
  EXPECT_EQ(back.session().Value("msg").string(), "kept");
}

TEST(DatabaseSessions, LoginRenewsAndLogoutEndsTheSessionOnEveryServer) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  Server one(db.params()), two(db.params());
  // Runs once as a login, where Renew keeps the values under a new id, and once as a logout, where
  // End drops them.
  for (bool logout : {false, true}) {
    SCOPED_TRACE(logout ? "logout" : "login");
    // The set_dns value marks data from before the change of id.
    std::string old_id = one.Made("set_dns", Variant("x"));
    std::string new_id;
    {
      SessionStore::Lease lease = two.store.Acquire(WithId(old_id));
      if (logout) {
        lease.End();
      } else {
        lease.Renew();
        lease.session().SetValue("UserOk", Variant("yes"));
      }
      lease.Finish();
      new_id = lease.id();
      // The cookie sent back carries the new id, whether renewed or ended.
      EXPECT_NE(lease.SetCookie().find(new_id), std::string::npos);
    }
    ASSERT_NE(new_id, old_id);
    // After the change the old id finds nothing on either server, including the one that did not
    // make the change.
    for (Server* server : {&one, &two}) {
      SessionStore::Lease old = server->store.Acquire(WithId(old_id));
      EXPECT_TRUE(old.is_new()) << "the old id finds nothing";
      EXPECT_FALSE(old.session().Contains("set_dns"));
    }
    SessionStore::Lease renewed = one.store.Acquire(WithId(new_id));
    EXPECT_FALSE(renewed.is_new());
    // After a login both the old value and the new one survive; after a logout the new session
    // holds neither.
    EXPECT_EQ(renewed.session().Contains("set_dns"), !logout);
    EXPECT_EQ(renewed.session().Contains("UserOk"), !logout);
  }
}

TEST(DatabaseSessions, AnIdleSessionEndsAndExpiredRowsAreSwept) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  FakeWallClock clock;
  DatabaseSessionsOptions options;
  options.idle = minutes(20);
  options.clock = clock.Function();
  // The background sweep never comes due, and each Sweep call removes at most 2 rows.
  options.sweep_interval = std::chrono::hours(1000);  // only the test sweeps
  options.sweep_batch = 2;
  Server one(db.params(), options), two(db.params(), options);
  std::string id = one.Made();

  // Exactly 20 minutes idle still counts as alive, so expiry needs strictly more than the idle
  // time.
  clock.Advance(minutes(20));  // idle exactly the idle time: still there
  EXPECT_FALSE(two.store.Acquire(WithId(id)).is_new());
  // 19 minutes after the use on server two and 39 after the session was made, it is still alive
  // because that use restarted the count.
  clock.Advance(minutes(19));  // each use, on any server, starts it again
  EXPECT_FALSE(one.store.Acquire(WithId(id)).is_new());
  // 20 min 1 s after the last use: gone on two, and also on one although one touched it last.
  clock.Advance(minutes(20) + seconds(1));
  // The two unknown-id leases in these lines are new sessions stored when their temporary leases
  // go; they are the two swept below.
  EXPECT_TRUE(two.store.Acquire(WithId(id)).is_new());
  EXPECT_TRUE(one.store.Acquire(WithId(id)).is_new()) << "the local copy does not revive it";

  // Rows of sessions gone idle are swept in bounded batches; live ones stay.
  clock.Advance(minutes(21));  // the sessions just made expire too
  // Made at time T together with `live`; at T+21 min these three are past the 20-minute idle time.
  for (int i = 0; i < 3; ++i) one.Made();
  std::string live = one.Made();
  clock.Advance(minutes(15));
  // The temporary lease records a use at T+15, so at T+21 `live` has been idle only 6 minutes.
  one.store.Acquire(WithId(live));  // keeps `live` alive
  clock.Advance(minutes(6));
  // With batches of at most 2, the six expired rows go as 2, 2, 2, then a 0 that ends the loop; 10
  // rounds is only a bound.
  long long swept = 0;
  for (int round = 0; round < 10; ++round) {
    long long n = one.backing->Sweep();
    EXPECT_LE(n, 2);
    if (n == 0) break;
    swept += n;
  }
  EXPECT_EQ(swept, 6) << "the first session, the two just made and three more";
  EXPECT_FALSE(two.store.Acquire(WithId(live)).is_new());
}

// With idle 20 min, a twentieth is 1 minute; xmin is PostgreSQL's per-row-version transaction id,
// so it changes whenever the row is rewritten.
TEST(DatabaseSessions, AUseRewritesTheRowOnlyOnceItsExpiryLagsATwentiethOfTheIdleTime) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  FakeWallClock clock;
  DatabaseSessionsOptions options;
  options.idle = minutes(20);
  options.clock = clock.Function();
  Server one(db.params(), options);
  std::string id = one.Made();
  // The row's version, which every write of it moves.
  auto version = [&] {
    PgConnections connections(db.params(), PgOptions{});
    return std::string(connections.Borrow()
                           .Exec("SELECT xmin::text FROM tabrix.sessions WHERE id = $1",
                                 {PgParam{id}})
                           .Get(0, 0));
  };
  std::string made = version();
  // 59 s since the row was written: under a minute, so the read leaves the row alone.
  clock.Advance(seconds(59));
  EXPECT_FALSE(one.store.Acquire(WithId(id)).is_new());
  EXPECT_EQ(version(), made) << "a read within the minute writes nothing";
  // Now 61 s: past the minute, so this use rewrites the row and moves its expiry.
  clock.Advance(seconds(2));
  EXPECT_FALSE(one.store.Acquire(WithId(id)).is_new());
  EXPECT_NE(version(), made);
  // 20 minutes after the 61 s rewrite: alive only because that rewrite pushed the expiry forward.
  clock.Advance(minutes(20));  // idle the idle time since that use: still there
  EXPECT_FALSE(one.store.Acquire(WithId(id)).is_new());
}

TEST(DatabaseSessions, RequestsOfOneSessionRunOneAtATimeAcrossServers) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  Server one(db.params()), two(db.params());
  std::string id = one.Made("count", Variant(0));
  // inside counts requests between Acquire and Finish; most_inside keeps the highest count seen,
  // which must stay 1.
  std::atomic<int> inside{0}, most_inside{0};
  constexpr int kRequests = 40;
  auto requests = [&](Server& server) {
    for (int i = 0; i < kRequests; ++i) {
      SessionStore::Lease lease = server.store.Acquire(WithId(id));
      int now_inside = ++inside;
      int seen = most_inside.load();
      // Raises most_inside to now_inside unless it is already higher; on failure
      // compare_exchange_weak reloads `seen`, and spurious failures just loop.
      while (now_inside > seen && !most_inside.compare_exchange_weak(seen, now_inside)) {
      }
      // A read, then a write: lost updates show two requests at once.
      long long count = lease.session().Value("count").long_value();
      // The sleep widens the gap between read and write, so two requests running at once would
      // lose an update.
      std::this_thread::sleep_for(milliseconds(1));
      lease.session().SetValue("count", Variant(count + 1));
      // Lowered before Finish: the next request can enter only once Finish releases, so it never
      // counts this one.
      --inside;
      lease.Finish();
    }
  };
  std::vector<std::thread> threads;
  // Four threads, two on each server, all on the one session.
  for (Server* server : {&one, &two, &one, &two})
    threads.emplace_back([&, server] { requests(*server); });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(most_inside.load(), 1);
  // Started at 0 with 4 × 40 = 160 increments; any lost update leaves fewer.
  EXPECT_EQ(two.store.Acquire(WithId(id)).session().Value("count").long_value(), 4 * kRequests);
}

TEST(DatabaseSessions, ALockHeldTooLongAnswersBusyNotAHang) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  DatabaseSessionsOptions quick;
  // Server two waits at most 300 ms for a connection or lock before giving up.
  quick.connections.wait = milliseconds(300);
  Server one(db.params()), two(db.params(), quick);
  std::string id = one.Made();
  // This lease is not finished, so it holds the session's lock on server one.
  SessionStore::Lease running = one.store.Acquire(WithId(id));
  auto start = std::chrono::steady_clock::now();
  try {
    two.store.Acquire(WithId(id));
    ADD_FAILURE() << "a second request ran beside the first";
  } catch (const SessionStoreError& e) {
    // Waiting too long is reported as busy; the elapsed-time check shows it did not hang.
    EXPECT_TRUE(e.busy()) << e.what();
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));
  // Finish releases the lock, so the same Acquire on two now succeeds.
  running.Finish();
  EXPECT_FALSE(two.store.Acquire(WithId(id)).is_new()) << "free again once the first is done";
}

TEST(DatabaseSessions, ADatabaseThatIsAwayFailsClearlyAndIsUsedAgainWhenBack) {
  TABRIX_REQUIRE_PG();
  // A server of the test's own, which can be stopped and started without affecting other tests.
  tabrix::testing::PrivatePgServer server;
  ASSERT_TRUE(server.ok());
  std::string id;
  {
    tabrix::testing::PgTestDatabase db(server.keywords());
    DatabaseSessionsOptions options;
    // Retries come 100 ms apart and a connect attempt gives up after 2 s, keeping each failure
    // under the 5 s bound checked below.
    options.connections.retry_after = milliseconds(100);
    options.connections.connect_timeout = seconds(2);
    Server one(db.params(), options);
    id = one.Made();

    ASSERT_TRUE(server.Stop());
    // Tries the stored id and no id at all; the stored one fails on lookup, while the new one
    // fails only when Finish stores it.
    for (const std::string& sent : {id, std::string()}) {
      auto start = std::chrono::steady_clock::now();
      try {
        SessionStore::Lease lease = one.store.Acquire(WithId(sent));
        lease.Finish();  // a new session fails only here, when it is stored
        ADD_FAILURE() << "served without its database";
      } catch (const SessionStoreError& e) {
        // The failure is "cannot be reached", not busy, so callers can tell the two apart.
        EXPECT_FALSE(e.busy()) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot be reached"), std::string::npos) << e.what();
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, seconds(5));
    }

    ASSERT_TRUE(server.Start());
    bool back = false;
    // Sleeps 100 ms only after a failure, so 50 tries sleep at most about 5 s in all.
    for (int i = 0; i < 50 && !back; ++i) {  // at most 5 s
      try {
        back = !one.store.Acquire(WithId(id)).is_new();
      } catch (const SessionStoreError&) {
        std::this_thread::sleep_for(milliseconds(100));
      }
    }
    EXPECT_TRUE(back) << "the session is found again once the database is back";
    // New sessions can be stored again as well.
    EXPECT_FALSE(one.Made().empty());
  }
}

TEST(DatabaseSessions, RowsOfTheEarlierFormatAreDeletedAtStart) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  std::string kept;
  {
    // This store writes a row in the current format and is gone before the old row is added.
    Server before(db.params());
    kept = before.Made();
  }
  // A row as an earlier version wrote it: "TBS" 1, one entry set_dns.
  std::string old_id(32, 'b');
  // Written straight with SQL, bypassing every store, so only the format check in Start can remove
  // it.
  tabrix::testing::RunSql(db.keywords(), "INSERT INTO tabrix.sessions VALUES ('" + old_id +
                                     "', '\\x5442530101077365745f646e73080178'::bytea, " +
                                     std::to_string(std::numeric_limits<long long>::max()) + ")");
  ASSERT_EQ(Rows(db).size(), 2u);
  Server after(db.params());
  // Start is what deletes old-format rows; the kept row shows current rows survive it.
  after.backing->Start();
  std::map<std::string, std::string> rows = Rows(db);
  EXPECT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows.contains(kept));
  EXPECT_FALSE(after.store.Acquire(WithId(kept)).is_new());
}

// A site whose sessions live in the database of `db`, its users as given
// ("set_user1_username = ..." lines).
class DatabaseSite {
 public:
  DatabaseSite(const tabrix::testing::PgTestDatabase& db, const std::string& users) {
    // The process id and a counter shared by all DatabaseSite objects keep folders apart between
    // processes and between sites in one run.
    dir_ = std::filesystem::temp_directory_path() /
           ("tabrix_db_site_" + std::to_string(getpid()) + "_" + std::to_string(++count_));
    std::filesystem::create_directories(dir_);
    // Config text: the database session store, its connection string and key in set_dns and
    // set_encryptkey, then the given user lines.
    std::string text = "[session_store]\nkind = \"database\"\n[session]\n"
                       "set_dns = \"" + db.connection_string() + "\"\n"
                       "set_encryptkey = \"k3y-secret\"\n" + users;
    SiteConfig config = ParseConfig(text, dir_ / "site.toml");
    ApplyProcessSettings(&config, std::nullopt);
    handler_ = std::make_unique<SiteHandler>(config);
  }
  // The handler is destroyed before its folder is removed.
  ~DatabaseSite() {
    handler_.reset();
    std::filesystem::remove_all(dir_);
  }

  HttpResponse Send(const std::string& method, const std::string& target,
                    const std::string& cookie, const std::string& body = "") {
    HttpRequest request;
    request.method = method;
    request.target = request.path = target;
    request.headers.emplace_back("host", "127.0.0.1:8080");
    // A POST also carries an origin matching the host header and a form content type.
    if (method == "POST") {
      request.headers.emplace_back("origin", "http://127.0.0.1:8080");
      request.headers.emplace_back("content-type", "application/x-www-form-urlencoded");
    }
    if (!cookie.empty()) request.headers.emplace_back("cookie", cookie);
    request.remote_address = "127.0.0.1";
    request.body = body;
    return handler_->Handle(request);
  }

  // True for a 302 whose location is exactly Login.asp.
  static bool SentToLogin(const HttpResponse& response) {
    return response.status == 302 && response.Header("location").value_or("") == "Login.asp";
  }

 private:
  static inline int count_ = 0;
  std::filesystem::path dir_;
  std::unique_ptr<SiteHandler> handler_;
};

// User number 1 is ada, password pw1-secret.
constexpr const char* kAdaFirst =
    "set_user1_username = \"ada\"\nset_user1_password = \"pw1-secret\"\n"
    "set_user1_CanTable = \"Nothing[V]\"\n";

TEST(DatabaseSessions, ASiteKeepsARowOnlyForALoginAndNoRowHoldsASetting) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  DatabaseSite site(db, kAdaFirst);
  // The login page, a page needing login, and a wrong password: none of them may set a cookie or
  // add a row.
  HttpResponse visits[] = {
      site.Send("GET", "/Login.asp", ""),
      site.Send("GET", "/", ""),
      site.Send("POST", "/Login.asp", "", "username=ada&password=wrong"),
  };
  for (const HttpResponse& visit : visits) EXPECT_EQ(visit.Header("set-cookie"), std::nullopt);
  EXPECT_TRUE(Rows(db).empty());

  HttpResponse login = site.Send("POST", "/Login.asp", "", "username=ada&password=pw1-secret");
  ASSERT_EQ(login.status, 302);
  std::map<std::string, std::string> rows = Rows(db);
  ASSERT_EQ(rows.size(), 1u);
  const std::string& data = rows.begin()->second;
  // The row must hold neither the password, the key, the connection string nor any name starting
  // with set_, so no setting was copied into the session.
  for (const std::string& secret :
       {std::string("pw1-secret"), std::string("k3y-secret"), db.connection_string(),
        std::string("set_")})
    EXPECT_EQ(data.find(secret), std::string::npos) << secret;
  EXPECT_LT(data.size(), 200u) << "a login keeps a few values of its own";
}

TEST(DatabaseSessions, AStoredLoginEndsWhenItsUserNumberNamesSomeoneElse) {
  TABRIX_REQUIRE_PG();
  tabrix::testing::PgTestDatabase db;
  std::string cookie;
  {
    DatabaseSite before(db, kAdaFirst);
    HttpResponse login = before.Send("POST", "/Login.asp", "", "username=ada&password=pw1-secret");
    ASSERT_EQ(login.status, 302);
    std::string set = login.Header("set-cookie").value_or("");
    // Keeps only name=value, the part before the first ';', as a browser would send it.
    cookie = set.substr(0, set.find(';'));
  }
  {
    // Restarted with the same user (the name in another letter case).
    DatabaseSite same(db,
                      "set_user1_username = \"ADA\"\nset_user1_password = \"new\"\n"
                      "set_user1_CanTable = \"Nothing[V]\"\n");
    // Same number, name differing only in letter case, new password: the login still holds, so no
    // redirect to Login.asp.
    EXPECT_FALSE(DatabaseSite::SentToLogin(same.Send("GET", "/", cookie)));
  }
  // Restarted with user number 1 now someone else: the login is over.
  DatabaseSite changed(db,
                       "set_user1_username = \"eve\"\nset_user1_password = \"pw9\"\n"
                       "set_user2_username = \"ada\"\nset_user2_password = \"pw1-secret\"\n");
  // Number 1 is now eve, while ada has moved to number 2.
  HttpResponse home = changed.Send("GET", "/", cookie);
  EXPECT_TRUE(DatabaseSite::SentToLogin(home));
  // The response clears the cookie with Max-Age=0 and deletes the row.
  EXPECT_NE(home.Header("set-cookie").value_or("").find("Max-Age=0"), std::string::npos);
  EXPECT_TRUE(Rows(db).empty()) << "its row is gone";
  // Sending the same cookie again still goes to the login page.
  EXPECT_TRUE(DatabaseSite::SentToLogin(changed.Send("GET", "/", cookie)));
}

}  // namespace
}  // namespace tabrix::site
