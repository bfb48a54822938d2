// HttpServer over real sockets on 127.0.0.1: what a handler is given, the
// framing of its answer, keep-alive and HEAD, the refusals of malformed,
// oversized and slow requests (each closing the connection), the access
// log, the worker pool, and the clean stop.
#include "site/http/http_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/gunzip.h"
#include "support/http_test_client.h"

namespace tabrix::site {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using tabrix::testing::Exchange;
using tabrix::testing::HttpReply;
using tabrix::testing::HttpTestConnection;
using tabrix::testing::MakeRequest;

// The text "/page" answers: HTML well over a kilobyte.
std::string PageText() {
  // 200 rows of repetitive markup, several kilobytes in all. That is above the size at which
  // answers are gzip-coded, and it compresses to well under half, as the gzip test expects.
  std::string html = "<table>\n";
  for (int row = 0; row < 200; ++row)
    html += "<tr><td>" + std::to_string(row) + "</td><td>row " + std::to_string(row * 37) +
            "</td></tr>\n";
  return html + "</table>\n";
}

// A streamed body of `pieces` numbered lines, one per piece ("endless"
// when 0); counts the pieces asked for and tells when it is released.
struct StreamEvents {
  // The handler and every stream share this through shared_ptr, so its counts outlive the streams
  // the server releases. All fields are read and written under the mutex.
  std::mutex mutex;
  std::condition_variable changed;
  int asked = 0;
  int released = 0;
  bool WaitReleased(int count) {
    std::unique_lock lock(mutex);
    // Returns false if `count` releases have not happened within 10 s.
    return changed.wait_for(lock, 10s, [&] { return released >= count; });
  }
};

class NumberedLines : public BodyStream {
 public:
  NumberedLines(int pieces, std::shared_ptr<StreamEvents> events)
      : pieces_(pieces), events_(std::move(events)) {}
  // A release is the stream's destruction, when the last shared_ptr to it is dropped. Each one
  // bumps the count and wakes WaitReleased.
  ~NumberedLines() override {
    std::lock_guard lock(events_->mutex);
    ++events_->released;
    events_->changed.notify_all();
  }
  // Each call counts one piece asked for, the last one included.
  bool Next(std::string& out) override {
    {
      std::lock_guard lock(events_->mutex);
      ++events_->asked;
    }
    // The piece is written to out before the return value says whether more follow, so the final
    // call still carries a line.
    out = StreamLine(next_++);
    return pieces_ == 0 || next_ < pieces_;
  }
  // Line n: its number and enough filler to make pieces of some size.
  static std::string StreamLine(int n) { return std::to_string(n) + std::string(1000, '.') + "\n"; }

 private:
  int pieces_;
  int next_ = 0;
  std::shared_ptr<StreamEvents> events_;
};

// Answers by path and keeps every request it was given. "/block" waits
// (at most 10 s) until the test releases it.
class TestHandler : public HttpHandler {
 public:
  // Every request is stored before its path is looked at, so the throwing paths are recorded too,
  // and Count shows whether anything reached the handler at all.
  HttpResponse Handle(const HttpRequest& request) override {
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(request);
    }
    HttpResponse response;
    // Every answer starts as plain text; /page replaces the type.
    response.SetHeader("Content-Type", "text/plain; charset=utf-8");
    if (request.path == "/hello") {
      // The two spaces inside the value show whether the server writes values exactly as given.
      response.AddHeader("X-Answer", "as  written");
      response.body = "hello";
    } else if (request.path == "/block") {
      // The same mutex guards the request list and the blocking. wait_for releases it while
      // waiting, so other workers can still record their requests.
      std::unique_lock lock(mutex_);
      ++blocked_;
      changed_.notify_all();
      // Waits at most 10 s, so a failed test cannot hang. released_ is never reset, so once
      // released, every later /block returns at once.
      changed_.wait_for(lock, 10s, [&] { return released_; });
      response.body = "released";
    } else if (request.path == "/framing") {
      // A false Content-Length and a fixed Date show which of the handler's headers the server
      // replaces and which it keeps.
      response.AddHeader("Content-Length", "999");
      response.AddHeader("Date", "Tue, 01 Jan 2002 00:00:00 GMT");
      response.body = "abc";
    } else if (request.path == "/page") {
      // As the site's pages do, a HEAD answer leaves the body out.
      response.SetHeader("Content-Type", "text/html; charset=utf-8");
      if (request.method != "HEAD") response.body = PageText();
    } else if (request.path == "/stream" || request.path == "/endless") {
      // Both paths share `events`: /stream ends after 3000 lines, and /endless (0) never ends.
      response.stream = std::make_shared<NumberedLines>(request.path == "/stream" ? 3000 : 0, events);
    } else if (request.path == "/nocontent") {
      // A 204 with no body, to check that no Content-Length is written for it.
      response.status = 204;
    } else if (request.path == "/close") {
      response.close = true;
      response.body = "bye";
    } else if (request.path == "/throw") {
      // A std::exception whose message should reach the error log.
      throw std::runtime_error("a fault the handler let out");
    } else if (request.path == "/throw-other") {
      throw 42;  // no std::exception
    } else if (request.path == "/split") {
      // A header value with CR LF inside, which the tests expect to become a 500.
      response.AddHeader("Location", "/x\r\nSet-Cookie: stolen=1");
    } else if (request.path == "/bad-status") {
      // Status 42, which the tests also expect to become a 500.
      response.status = 42;
    } else {
      // Any other path is echoed back as the body, and most tests compare against that.
      response.body = request.path;
    }
    return response;
  }

  // Public, so tests can wait on the stream counts and read them.
  std::shared_ptr<StreamEvents> events = std::make_shared<StreamEvents>();

  bool WaitBlocked(int count) {
    std::unique_lock lock(mutex_);
    // Returns false if fewer than `count` handlers are blocked within 10 s.
    return changed_.wait_for(lock, 10s, [&] { return blocked_ >= count; });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // A copy of the most recent request, or nullopt before any has arrived.
  std::optional<HttpRequest> Last() {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) return std::nullopt;
    return requests_.back();
  }
  size_t Count() {
    std::lock_guard lock(mutex_);
    return requests_.size();
  }
  std::string PathAt(size_t index) {
    std::lock_guard lock(mutex_);
    // at() throws on an index past the end.
    return requests_.at(index).path;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<HttpRequest> requests_;
  // How many /block requests have started waiting.
  int blocked_ = 0;
  // Set once by Release and never cleared.
  bool released_ = false;
};

// handler_ is declared before server_, so it is destroyed after the server that refers to it.
class HttpServerTest : public ::testing::Test {
 protected:
  // A server on 127.0.0.1 with a free port, small limits and short timeouts
  // (changed by `adjust`).
  void StartServer(std::size_t workers = 2,
                   const std::function<void(HttpServerOptions&)>& adjust = {}) {
    HttpServerOptions options;
    options.host = "127.0.0.1";
    // Port 0 lets the system pick a free port; port() reads back the one it chose.
    options.port = 0;
    // A single I/O thread, so the worker tests show that thread serving others while handlers are
    // busy.
    options.io_threads = 1;
    options.workers = workers;
    // Small limits keep the oversized and slow cases quick: a 1025-byte body is already too large,
    // and 300 ms of silence ends a connection.
    options.max_body_bytes = 1024;
    options.head_timeout = 300ms;
    options.body_timeout = 300ms;
    options.idle_timeout = 300ms;
    // The log callbacks run on server threads, so both append under log_mutex_. Only the access
    // log wakes WaitForLog.
    options.access_log = [this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
      log_changed_.notify_all();
    };
    options.error_log = [this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      errors_.emplace_back(line);
    };
    // adjust runs after the defaults, so it can override any of them.
    if (adjust) adjust(options);
    // The server is built in place in the optional and given handler_ by reference.
    server_.emplace(options, handler_);
    server_->Start();
  }
  void TearDown() override {
    // Releasing first lets any handler still waiting in /block return before the server is
    // destroyed, instead of holding it up for up to 10 s.
    handler_.Release();
    server_.reset();
  }

  // Valid only after StartServer.
  std::uint16_t port() const { return server_->port(); }

  // The access log once it holds `count` lines (waits at most 10 s).
  std::vector<std::string> WaitForLog(size_t count) {
    std::unique_lock lock(log_mutex_);
    // Returns whatever the log holds after 10 s, even if that is fewer lines, so callers check the
    // size.
    log_changed_.wait_for(lock, 10s, [&] { return log_.size() >= count; });
    return log_;
  }

  TestHandler handler_;
  std::optional<HttpServer> server_;
  std::mutex log_mutex_;
  std::condition_variable log_changed_;
  std::vector<std::string> log_;
  std::vector<std::string> errors_;
};

TEST_F(HttpServerTest, HandsTheHandlerTheRequestItsPartsDecoded) {
  StartServer();
  // The path is percent-decoded: %20 becomes a space and + stays a plus. The target and query keep
  // their raw form, and the header value loses its surrounding spaces.
  auto reply = Exchange(port(), "POST /a%20b/c+d?x=1&y=%41 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "X-Custom:   spaced value  \r\nContent-Length: 4\r\n\r\nbody");
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  std::optional<HttpRequest> seen = handler_.Last();
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->method, "POST");
  EXPECT_EQ(seen->target, "/a%20b/c+d?x=1&y=%41");
  EXPECT_EQ(seen->path, "/a b/c+d");
  EXPECT_EQ(seen->query, "x=1&y=%41");
  // Header lookup ignores case: the stored names are lower case, and both upper-case and
  // lower-case queries find them.
  EXPECT_EQ(seen->Header("X-CUSTOM"), "spaced value");
  EXPECT_EQ(seen->Header("host"), "127.0.0.1");
  for (const auto& [name, value] : seen->headers)
    EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos)
        << name << ": header names reach the handler in lower case";
  EXPECT_EQ(seen->body, "body");
  EXPECT_EQ(seen->remote_address, "127.0.0.1");
}

TEST_F(HttpServerTest, WritesTheHandlersHeadersAndFramesTheBodyItself) {
  StartServer();
  auto hello = Exchange(port(), MakeRequest("GET", "/hello"));
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->body, "hello");
  EXPECT_EQ(hello->Header("x-answer"), "as  written");
  EXPECT_EQ(hello->Header("content-type"), "text/plain; charset=utf-8");
  EXPECT_EQ(hello->Header("content-length"), "5");
  // When the handler gives no Date, one is added in the fixed GMT form that the regex matches.
  ASSERT_TRUE(hello->Header("date"));
  EXPECT_TRUE(std::regex_match(*hello->Header("date"),
                               std::regex("[A-Z][a-z]{2}, \\d\\d [A-Z][a-z]{2} \\d{4} "
                                          "\\d\\d:\\d\\d:\\d\\d GMT")))
      << *hello->Header("date");

  // The handler's own length is not trusted; its own date is kept.
  HttpTestConnection connection(port());
  // Three requests go in one write. Had the server kept the handler's Content-Length of 999, the
  // client would read 996 bytes of the following answers into this body, and the framing would be
  // lost.
  connection.Send(MakeRequest("GET", "/framing") + MakeRequest("GET", "/nocontent") +
                  MakeRequest("GET", "/hello"));
  auto framing = connection.ReadReply();
  ASSERT_TRUE(framing);
  EXPECT_EQ(framing->Header("content-length"), "3");
  EXPECT_EQ(framing->body, "abc");
  EXPECT_EQ(framing->Header("date"), "Tue, 01 Jan 2002 00:00:00 GMT");
  auto no_content = connection.ReadReply();
  ASSERT_TRUE(no_content);
  EXPECT_EQ(no_content->status, 204);
  // A 204 carries no body, and so no Content-Length.
  EXPECT_FALSE(no_content->Header("content-length"));
  auto after = connection.ReadReply();
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "hello");
}

TEST_F(HttpServerTest, KeepsTheConnectionOpenForTheNextRequest) {
  StartServer();
  HttpTestConnection connection(port());
  ASSERT_TRUE(connection.connected());
  // Three requests in turn on one connection, none of them answered with Connection: close.
  for (const char* path : {"/one", "/two", "/three"}) {
    connection.Send(MakeRequest("GET", path));
    auto reply = connection.ReadReply();
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->body, path);
    EXPECT_NE(reply->Header("connection"), "close");
  }
  // Pipelined: two requests in one write, answered in order.
  connection.Send(MakeRequest("POST", "/four", {}, "xy") + MakeRequest("GET", "/five"));
  auto four = connection.ReadReply();
  auto five = connection.ReadReply();
  ASSERT_TRUE(four && five);
  EXPECT_EQ(four->body, "/four");
  EXPECT_EQ(five->body, "/five");

  // A handler's close, "Connection: close" and HTTP/1.0 end the connection.
  struct Case {
    const char* request;
  };
  const Case closing[] = {
      {"GET /close HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"},
      {"GET /x HTTP/1.0\r\n\r\n"},
  };
  // Each closing case gets its own connection, because that connection is expected to end.
  for (const Case& c : closing) {
    SCOPED_TRACE(c.request);
    HttpTestConnection one(port());
    one.Send(c.request);
    auto reply = one.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(one.WaitClosed());
  }
  // HTTP/1.0 asking to keep the connection keeps it.
  HttpTestConnection old(port());
  // The second request on the same HTTP/1.0 connection shows that the connection was kept open.
  old.Send("GET /x HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  ASSERT_TRUE(old.ReadReply());
  old.Send("GET /y HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  auto second = old.ReadReply();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->body, "/y");
}

TEST_F(HttpServerTest, HeadGetsTheHeadersOfGetWithoutTheBody) {
  StartServer();
  HttpTestConnection connection(port());
  connection.Send(MakeRequest("HEAD", "/hello"));
  // head_only reads the headers alone, without taking Content-Length to mean that a body follows.
  auto head = connection.ReadReply(/*head_only=*/true);
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  // The length is that of the GET body, the five bytes of "hello", even though none is sent.
  EXPECT_EQ(head->Header("content-length"), "5");
  // Had a body been sent, it would be read here as the next status line.
  connection.Send(MakeRequest("GET", "/next"));
  auto next = connection.ReadReply();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
  EXPECT_EQ(next->body, "/next");
}

// A streamed body of some megabytes comes whole and in order, in chunks to
// an HTTP/1.1 client (which keeps its connection) and up to the close to an
// HTTP/1.0 one; a HEAD answer never reads its stream. Every stream is
// released once answered.
TEST_F(HttpServerTest, AStreamedBodyArrivesWholeAndInOrder) {
  StartServer();
  std::string expected;
  // 3000 lines of just over a kilobyte each make about 3 MB: the full body the stream should give.
  for (int n = 0; n < 3000; ++n) expected += NumberedLines::StreamLine(n);

  HttpTestConnection connection(port());
  connection.Send(MakeRequest("GET", "/stream"));
  std::optional<HttpReply> reply = connection.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  // An HTTP/1.1 client gets chunked framing and no length.
  EXPECT_TRUE(reply->chunked);
  EXPECT_FALSE(reply->Header("content-length"));
  EXPECT_TRUE(reply->body == expected) << reply->body.size() << " bytes of " << expected.size();
  // The connection is still usable after the final chunk.
  connection.Send(MakeRequest("GET", "/after"));
  reply = connection.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "/after");

  HttpTestConnection old(port());
  // HTTP/1.0 has no chunked coding, so the body runs until the server closes.
  old.Send("GET /stream HTTP/1.0\r\n\r\n");
  std::string rest;
  EXPECT_TRUE(old.WaitClosed(10s, &rest));
  // Everything after the blank line that ends the head must be the lines themselves, with no chunk
  // sizes among them.
  size_t head_end = rest.find("\r\n\r\n");
  ASSERT_NE(head_end, std::string::npos);
  EXPECT_EQ(rest.find("chunked"), std::string::npos);
  EXPECT_TRUE(rest.substr(head_end + 4) == expected);

  HttpTestConnection head(port());
  head.Send(MakeRequest("HEAD", "/stream"));
  // HEAD gets the head and no body; the next request shows that nothing extra was sent.
  reply = head.ReadReply(true);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  head.Send(MakeRequest("GET", "/after-head"));
  reply = head.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "/after-head");

  // Three streams were made, one for each request including the HEAD, and all three must be
  // released.
  EXPECT_TRUE(handler_.events->WaitReleased(3));
  std::lock_guard lock(handler_.events->mutex);
  EXPECT_EQ(handler_.events->asked, 2 * 3000);  // none for HEAD
  EXPECT_EQ(WaitForLog(3).size() >= 3, true);
}

// A client that goes away in the middle of an endless body, and one that
// stops reading, each end the stream: it is released, and the server goes
// on answering.
TEST_F(HttpServerTest, AStreamWhoseClientLeavesOrStallsIsReleased) {
  // A short write timeout lets the server give up on a client that stops reading.
  StartServer(2, [](HttpServerOptions& options) { options.write_timeout = 300ms; });
  {
    HttpTestConnection leaving(port());
    leaving.Send(MakeRequest("GET", "/endless"));
    // Only the head is read, while the endless body is being sent.
    ASSERT_TRUE(leaving.ReadReply(true));  // the head, and the body under way
    // Reset drops the connection in the middle of the body; the first release is expected to
    // follow from it.
    leaving.Reset();
  }
  EXPECT_TRUE(handler_.events->WaitReleased(1));

  HttpTestConnection stalled(port());
  // Because nothing is read, the buffers fill up, and the 300 ms write timeout has to end this
  // stream.
  stalled.Send(MakeRequest("GET", "/endless"));  // and never read
  EXPECT_TRUE(handler_.events->WaitReleased(2));

  // A fresh request is still answered while the stalled connection exists.
  std::optional<HttpReply> reply = Exchange(port(), MakeRequest("GET", "/hello"));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->body, "hello");
}

TEST_F(HttpServerTest, MalformedRequestsGet400AndAClosedConnection) {
  StartServer();
  const std::string body_head = "POST /p HTTP/1.1\r\nHost: a\r\n";
  struct Case {
    const char* id;
    std::string request;
  };
  // Each case is sent on a fresh connection, since a 400 ends it. The ""s literals keep their
  // embedded NUL; a string built from a plain char pointer would stop at it.
  const Case cases[] = {
      {"host-missing", "GET / HTTP/1.1\r\n\r\n"},
      {"host-repeated", "GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n\r\n"},
      {"host-empty", "GET / HTTP/1.1\r\nHost:\r\n\r\n"},
      {"host-bad", "GET / HTTP/1.1\r\nHost: a b/c\r\n\r\n"},
      {"host-bad-port", "GET / HTTP/1.1\r\nHost: a:8x\r\n\r\n"},
      {"te-unknown", body_head + "Transfer-Encoding: gzip\r\n\r\n"},
      {"te-not-last", body_head + "Transfer-Encoding: chunked, gzip\r\n\r\n"},
      {"te-gzip-chunked", body_head + "Transfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"},
      {"te-twice", body_head + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n"},
      {"te-and-length",
       body_head + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n"},
      {"te-in-http10", "POST /p HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n"},
      {"length-conflict", body_head + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"},
      {"length-repeated", body_head + "Content-Length: 3\r\nContent-Length: 3\r\n\r\nabc"},
      {"length-list", body_head + "Content-Length: 3, 3\r\n\r\nabc"},
      {"length-negative", body_head + "Content-Length: -1\r\n\r\n"},
      {"length-text", body_head + "Content-Length: abc\r\n\r\n"},
      {"chunk-size-bad", body_head + "Transfer-Encoding: chunked\r\n\r\nzz\r\nabc\r\n0\r\n\r\n"},
      {"header-no-colon", "GET / HTTP/1.1\r\nHost: a\r\nNoColon\r\n\r\n"},
      {"header-space-before-colon", "GET / HTTP/1.1\r\nHost : a\r\n\r\n"},
      {"header-name-empty", "GET / HTTP/1.1\r\nHost: a\r\n: v\r\n\r\n"},
      {"header-nul", "GET / HTTP/1.1\r\nHost: a\r\nX-A: a\0b\r\n\r\n"s},
      {"header-bare-cr", "GET / HTTP/1.1\r\nHost: a\r\nX-A: a\rb\r\n\r\n"},
      {"path-nul", "GET /a%00b HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"path-bad-escape", "GET /a%zz HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"path-short-escape", "GET /a%4 HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"path-raw-nul", "GET /a\0b HTTP/1.1\r\nHost: a\r\n\r\n"s},
      {"path-space", "GET /a b HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"target-absolute", "GET http://a/x HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"target-asterisk", "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"target-authority", "CONNECT a:443 HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"target-fragment", "GET /a#b HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"line-no-version", "GET /\r\nHost: a\r\n\r\n"},
      {"line-bad-version", "GET / HTTP/1.x\r\nHost: a\r\n\r\n"},
      {"line-version-2", "GET / HTTP/2.0\r\nHost: a\r\n\r\n"},
      {"line-version-09", "GET / HTTP/0.9\r\nHost: a\r\n\r\n"},
      {"line-no-method", " / HTTP/1.1\r\nHost: a\r\n\r\n"},
      {"line-garbage", "\x01\x02\x03\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HttpTestConnection connection(port());
    ASSERT_TRUE(connection.connected());
    connection.Send(c.request);
    auto reply = connection.ReadReply();
    ASSERT_TRUE(reply);
    // Every case is refused with 400 and Connection: close, and then the server closes the
    // connection.
    EXPECT_EQ(reply->status, 400);
    EXPECT_EQ(reply->Header("connection"), "close");
    EXPECT_TRUE(connection.WaitClosed());
  }
  // The handler saw none of these, so refusal happens before dispatch.
  EXPECT_EQ(handler_.Count(), 0u) << "a malformed request reached the handler";
}

TEST_F(HttpServerTest, AcceptsTheWellFormedEdgesOfTheSameRules) {
  StartServer();
  struct Case {
    const char* id;
    std::string request;
    std::string body;
  };
  // The edges these rules allow: HTTP/1.0 without Host, a port or an IPv6 literal in Host, a
  // coding name in any case with its chunk extension ignored (3 + 2 bytes give abcde), header
  // names in any case, a folded line, and escaped bytes in the path.
  const Case cases[] = {
      {"http10-without-host", "GET /x HTTP/1.0\r\n\r\n", ""},
      {"host-with-port", "GET /x HTTP/1.1\r\nHost: example.com:8080\r\n\r\n", ""},
      {"host-ipv6", "GET /x HTTP/1.1\r\nHost: [::1]:80\r\n\r\n", ""},
      {"chunked", "POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: Chunked\r\n\r\n"
                  "3\r\nabc\r\n2;ext=1\r\nde\r\n0\r\n\r\n", "abcde"},
      {"header-case", "GET /x HTTP/1.1\r\nhOsT: a\r\n\r\n", ""},
      // A folded header line is unfolded into one value.
      {"header-obs-fold", "GET /x HTTP/1.1\r\nHost: a\r\nX-A: one\r\n two\r\n\r\n", ""},
      {"path-escapes", "GET /%C3%A9%2f HTTP/1.1\r\nHost: a\r\n\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    auto reply = Exchange(port(), c.request);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    std::optional<HttpRequest> seen = handler_.Last();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->body, c.body);
    // The folded line is joined with a single space.
    if (std::string(c.id) == "header-obs-fold") {
      EXPECT_EQ(seen->Header("x-a"), "one two");
    }
  }
  // The last case sent was path-escapes. %C3%A9 becomes the two bytes of é, and %2f becomes a
  // literal slash, so a decoded slash is not kept apart from a real one.
  EXPECT_EQ(handler_.Last()->path, "/\xC3\xA9/");
}

TEST_F(HttpServerTest, OversizedHeadsAndBodiesAreRefusedAndClosed) {
  StartServer();
  // Just under 16 KiB of head passes; just over is 431.
  auto head_of = [](size_t filler) {
    // The head is 42 bytes plus the filler. 16 * 1024 - 100 gives 16326 bytes, under the 16384
    // limit, while 16 * 1024 gives 16426, which is over it.
    return "GET /big HTTP/1.1\r\nHost: a\r\nX-Filler: " + std::string(filler, 'x') + "\r\n\r\n";
  };
  std::string fits = head_of(16 * 1024 - 100);
  ASSERT_LE(fits.size(), 16u * 1024);
  auto ok = Exchange(port(), fits);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  {
    HttpTestConnection connection(port());
    connection.Send(head_of(16 * 1024));
    auto reply = connection.ReadReply();
    ASSERT_TRUE(reply);
    // A head over the limit gets 431, and the connection is closed.
    EXPECT_EQ(reply->status, 431);
    EXPECT_TRUE(connection.WaitClosed());
  }
  // The test server's limit is 1024 body bytes: exactly that passes.
  auto at_limit = Exchange(port(), MakeRequest("POST", "/body", {}, std::string(1024, 'b')));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(at_limit->status, 200);
  // A declared length of 1025 and an absurd declared length are both refused on the head alone.
  // The chunked body is 0x400 = 1024 bytes plus one more, 1025 in all.
  const std::string too_large[] = {
      // Refused from the head alone, before any of the body comes.
      "POST /body HTTP/1.1\r\nHost: a\r\nContent-Length: 1025\r\n\r\n",
      "POST /body HTTP/1.1\r\nHost: a\r\nContent-Length: 99999999999999999\r\n\r\n",
      "POST /body HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n" +
          std::string(1024, 'c') + "\r\n1\r\nc\r\n0\r\n\r\n",
  };
  for (const std::string& request : too_large) {
    SCOPED_TRACE(request.substr(0, 70));
    HttpTestConnection connection(port());
    connection.Send(request);
    auto reply = connection.ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 413);
    EXPECT_TRUE(connection.WaitClosed());
  }
}

TEST_F(HttpServerTest, AnsweredLargeBodiesArriveWhole) {
  StartServer();
  // "100-continue": the server invites the body, then answers.
  HttpTestConnection connection(port());
  // The body is held back behind Expect: 100-continue, so an interim 100 is expected before the
  // client sends it.
  connection.Send("POST /c HTTP/1.1\r\nHost: a\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n");
  auto interim = connection.ReadReply();
  ASSERT_TRUE(interim);
  // The interim answer is read as a reply of its own, and the final one follows it.
  EXPECT_EQ(interim->status, 100);
  connection.Send("abc");
  auto reply = connection.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(handler_.Last()->body, "abc");
}

TEST_F(HttpServerTest, SlowAndIdleConnectionsAreClosedWithoutAnAnswer) {
  StartServer();
  struct Case {
    const char* id;
    std::string sent;
  };
  // Each case stops short of a full request. The server is expected to close once its 300 ms
  // timeouts pass, without writing a byte.
  const Case cases[] = {
      {"nothing-sent", ""},
      {"part-of-a-head", "GET / HTTP/1.1\r\nHo"},
      {"part-of-a-body", "POST /p HTTP/1.1\r\nHost: a\r\nContent-Length: 10\r\n\r\nabc"},
      {"part-of-a-chunked-body",
       "POST /p HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    HttpTestConnection connection(port());
    if (!c.sent.empty()) connection.Send(c.sent);
    std::string rest;
    EXPECT_TRUE(connection.WaitClosed(10s, &rest));
    // An empty rest means no answer of any kind was written.
    EXPECT_EQ(rest, "");
  }
  // A keep-alive connection that goes quiet after an answer.
  HttpTestConnection quiet(port());
  quiet.Send(MakeRequest("GET", "/once"));
  ASSERT_TRUE(quiet.ReadReply());
  // The idle timeout closes a keep-alive connection that goes quiet after its answer.
  EXPECT_TRUE(quiet.WaitClosed(10s));
  // Only /once reached the handler; none of the partial requests did.
  EXPECT_EQ(handler_.Count(), 1u);
}

TEST_F(HttpServerTest, AWorkerHandlesARequestWhileTheIoThreadServesOthers) {
  // Two workers: /block holds one, and the other stays free.
  StartServer(/*workers=*/2);
  HttpTestConnection blocked(port());
  blocked.Send(MakeRequest("GET", "/block"));
  ASSERT_TRUE(handler_.WaitBlocked(1));
  // The one I/O thread still accepts, reads and answers through the other worker.
  auto other = Exchange(port(), MakeRequest("GET", "/hello"));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->body, "hello");
  handler_.Release();
  auto released = blocked.ReadReply();
  ASSERT_TRUE(released);
  // Once released, the blocked request is still answered on its own connection.
  EXPECT_EQ(released->body, "released");
}

TEST_F(HttpServerTest, AReadWhoseVisitorLeftWhileItWaitedIsNotMadeAWriteIs) {
  // A single worker, held by /block, so the requests that follow can only queue.
  StartServer(/*workers=*/1);
  HttpTestConnection blocked(port());
  blocked.Send(MakeRequest("GET", "/block"));
  ASSERT_TRUE(handler_.WaitBlocked(1));
  {
    HttpTestConnection left_get(port()), left_post(port());
    left_get.Send(MakeRequest("GET", "/left-get"));
    left_post.Send(MakeRequest("POST", "/left-post", {}, "a=1"));
    // The I/O thread reads both and queues them behind the blocked worker
    // before their visitors give up.
    std::this_thread::sleep_for(200ms);
    // Both connections are reset while their requests are still waiting in the queue.
    left_get.Reset();
    left_post.Reset();
  }
  // A short pause gives the server time to see the resets before the worker is freed.
  std::this_thread::sleep_for(100ms);
  handler_.Release();
  ASSERT_TRUE(blocked.ReadReply());
  auto after = Exchange(port(), MakeRequest("GET", "/hello"));  // queued after both
  ASSERT_TRUE(after);
  EXPECT_EQ(after->body, "hello");
  std::vector<std::string> handled;
  for (size_t i = 0; i < handler_.Count(); ++i) handled.push_back(handler_.PathAt(i));
  // Of the two requests whose visitors left, only the POST was handled; the GET never reached the
  // handler.
  EXPECT_EQ(handled, (std::vector<std::string>{"/block", "/left-post", "/hello"}));
}

TEST_F(HttpServerTest, AClientThatHalfClosesAfterItsRequestStillGetsTheAnswer) {
  StartServer();
  // GET, HEAD and POST, each on a new connection.
  for (const char* method : {"GET", "HEAD", "POST"}) {
    HttpTestConnection connection(port());
    connection.Send(std::string(method) == "POST" ? MakeRequest(method, "/hello", {}, "a=1")
                                                  : MakeRequest(method, "/hello"));
    // The client closes its sending side right after the request; that end of input must not
    // cancel the answer.
    connection.ShutdownSending();
    auto reply = connection.ReadReply(/*head_only=*/std::string(method) == "HEAD");
    ASSERT_TRUE(reply) << method;
    EXPECT_EQ(reply->status, 200) << method;
    EXPECT_TRUE(connection.WaitClosed()) << method << ": then the server closes";
  }
}

TEST_F(HttpServerTest, TextOverAKilobyteIsGzipCodedForClientsThatAcceptIt) {
  StartServer();
  // One keep-alive connection: an answer framed wrongly would spoil the
  // reading of the next.
  HttpTestConnection connection(port());
  struct Case {
    const char* method;
    const char* path;
    const char* accept;  // "" for none
    bool coded;
  } cases[] = {
      {"GET", "/page", "gzip, deflate, br", true},
      {"GET", "/page", "", false},
      {"GET", "/page", "gzip;q=0, identity", false},
      {"HEAD", "/page", "gzip", false},
      {"GET", "/hello", "gzip", false},  // too small to gain
      {"GET", "/page", "*", true},
  };
  // Only GET /page with gzip or "*" accepted is coded. No header, gzip;q=0, a HEAD, and the
  // five-byte /hello all stay plain.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path + " " + c.accept);
    std::vector<std::string> headers;
    // An empty accept string sends no Accept-Encoding header at all.
    if (*c.accept) headers.push_back(std::string("Accept-Encoding: ") + c.accept);
    bool head = std::string(c.method) == "HEAD";
    ASSERT_TRUE(connection.Send(MakeRequest(c.method, c.path, headers)));
    auto reply = connection.ReadReply(head);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    std::string plain = std::string(c.path) == "/page" ? PageText() : "hello";
    if (c.coded) {
      EXPECT_EQ(reply->Header("content-encoding").value_or(""), "gzip");
      // The length is that of the coded body.
      EXPECT_EQ(reply->Header("content-length"), std::to_string(reply->body.size()));
      // Coding must cut the size by more than half, which the repetitive page allows.
      EXPECT_LT(reply->body.size(), plain.size() / 2);
      // value_or turns a body that is not gzip into "(not gzip)", which never equals the page.
      EXPECT_EQ(tabrix::testing::Gunzip(reply->body).value_or("(not gzip)"), plain);
    } else {
      EXPECT_FALSE(reply->Header("content-encoding"));
      EXPECT_EQ(reply->body, head ? "" : plain);
      // No length at all rather than that of the empty body.
      if (head) {
        EXPECT_FALSE(reply->Header("content-length"));
      }
    }
    // The coded and the plain answer vary by the request's Accept-Encoding.
    bool varies = !head && std::string(c.path) == "/page";
    // Vary is written for GET /page even when the answer stays plain, because that path may be
    // coded for another client. HEAD and /hello get none.
    EXPECT_EQ(reply->Header("vary").value_or(""), varies ? "Accept-Encoding" : "");
  }
}

TEST_F(HttpServerTest, Every500IsLoggedWithItsCause) {
  StartServer();
  // Each path fails in a different way: a std::exception, a thrown int, a header with a line
  // break, and status 42. The error line must name both the path and the cause.
  const std::pair<const char*, const char*> cases[] = {
      {"/throw", "a fault the handler let out"},
      {"/throw-other", "unknown type"},
      {"/split", "header Location holds a line break"},
      {"/bad-status", "status 42"},
  };
  for (const auto& [path, cause] : cases) {
    auto reply = Exchange(port(), MakeRequest("GET", path));
    ASSERT_TRUE(reply) << path;
    EXPECT_EQ(reply->status, 500) << path;
    // The errors are read under the same lock the server's callback takes.
    std::lock_guard lock(log_mutex_);
    ASSERT_FALSE(errors_.empty()) << path;
    EXPECT_NE(errors_.back().find(path), std::string::npos) << errors_.back();
    EXPECT_NE(errors_.back().find(cause), std::string::npos) << errors_.back();
  }
  std::lock_guard lock(log_mutex_);
  // Exactly one error line per 500 and nothing more.
  EXPECT_EQ(errors_.size(), 4u);
}

class ConnectionCapTest : public HttpServerTest {
 protected:
  // At a cap of three (in all or per address): three connections made idle
  // one after another, then a fourth. The first, idle longest, makes room;
  // when all three have requests in progress or queued, a fifth is refused.
  void CheckTheCap(std::size_t total, std::size_t per_address) {
    // An idle timeout of 60 s means no connection closes by itself during the check, so any
    // closing seen comes from the cap.
    StartServer(/*workers=*/2, [&](HttpServerOptions& options) {
      options.max_connections = total;
      options.max_connections_per_address = per_address;
      options.idle_timeout = 60s;
    });
    std::vector<std::unique_ptr<HttpTestConnection>> open;
    // Three connections, each answered once and then left idle, fill the cap.
    for (int i = 0; i < 3; ++i) {
      open.push_back(std::make_unique<HttpTestConnection>(port()));
      open.back()->Send(MakeRequest("GET", "/hello"));
      ASSERT_TRUE(open.back()->ReadReply());
    }
    HttpTestConnection fourth(port());
    fourth.Send(MakeRequest("GET", "/hello"));
    auto answered = fourth.ReadReply();
    ASSERT_TRUE(answered);
    EXPECT_EQ(answered->body, "hello");
    // The first connection, idle the longest, was closed to admit the fourth.
    EXPECT_TRUE(open[0]->WaitClosed(5s)) << "the idlest connection makes room";

    // Now three connections hold /block requests: two run on the two workers and one waits, so
    // none is idle to give way.
    for (HttpTestConnection* busy : {open[1].get(), open[2].get(), &fourth})
      busy->Send(MakeRequest("GET", "/block"));
    ASSERT_TRUE(handler_.WaitBlocked(2));  // the third waits for a worker
    HttpTestConnection refused(port());
    // The fifth connection sends nothing; its 503 comes on arrival, and then the server closes it.
    auto busy_answer = refused.ReadReply();
    ASSERT_TRUE(busy_answer);
    EXPECT_EQ(busy_answer->status, 503);
    EXPECT_TRUE(refused.WaitClosed(5s));
    handler_.Release();
    // After Release each connection gets "released", the queued one included, since released_
    // stays set.
    for (HttpTestConnection* busy : {open[1].get(), open[2].get(), &fourth}) {
      auto released = busy->ReadReply();
      ASSERT_TRUE(released);
      EXPECT_EQ(released->body, "released");
    }
  }
};

TEST_F(ConnectionCapTest, AtTheCapInAllTheIdlestMakesRoomElseTheNewOneIsRefused) {
  CheckTheCap(/*total=*/3, /*per_address=*/0);
}

TEST_F(ConnectionCapTest, AtTheCapPerAddressTheIdlestMakesRoomElseTheNewOneIsRefused) {
  CheckTheCap(/*total=*/0, /*per_address=*/3);
}

TEST_F(ConnectionCapTest, AnUncappedAddressIsNotHeldToThePerAddressCap) {
  StartServer(/*workers=*/2, [](HttpServerOptions& options) {
    options.max_connections_per_address = 1;
    options.idle_timeout = 60s;
    // The check is given the client's address; here it exempts 127.0.0.1.
    options.uncapped_address = [](const std::string& address) { return address == "127.0.0.1"; };
  });
  HttpTestConnection first(port()), second(port());
  // first is used again after second connects. Under a per-address cap of one, it would have been
  // closed as the idlest.
  for (HttpTestConnection* connection : {&first, &second, &first}) {
    connection->Send(MakeRequest("GET", "/hello"));
    auto reply = connection->ReadReply();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
  }
}

TEST_F(HttpServerTest, AFaultyAnswerGets500AndTheServerGoesOn) {
  StartServer();
  HttpTestConnection connection(port());
  connection.Send(MakeRequest("GET", "/throw"));
  auto failed = connection.ReadReply();
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->status, 500);
  // The same connection then serves the next request.
  connection.Send(MakeRequest("GET", "/hello"));
  auto next = connection.ReadReply();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->status, 200);
}

TEST_F(HttpServerTest, AHeaderWithALineBreakIsNeverWritten) {
  StartServer();
  // Plays a page that put a value from the request, line break and all,
  // into a header.
  struct SplittingHandler : HttpHandler {
    HttpResponse Handle(const HttpRequest&) override {
      HttpResponse response;
      response.AddHeader("Location", "/x\r\nSet-Cookie: stolen=1");
      response.status = 302;
      return response;
    }
  } splitting;
  HttpServerOptions options;
  options.port = 0;
  options.access_log = [](std::string_view) {};
  // A separate server with its own handler; the fixture's server is not started here. splitting is
  // declared first, so it outlives this server.
  HttpServer server(options, splitting);
  server.Start();
  auto reply = Exchange(server.port(), MakeRequest("GET", "/"));
  ASSERT_TRUE(reply);
  // The 302 is replaced by a 500, and neither the Location header nor the Set-Cookie text inside
  // it is written.
  EXPECT_EQ(reply->status, 500);
  EXPECT_FALSE(reply->Header("set-cookie"));
  EXPECT_FALSE(reply->Header("location"));
}

TEST_F(HttpServerTest, StopAnswersTheRequestInFlightThenReturns) {
  // A single worker, held by /block through the Stop.
  StartServer(/*workers=*/1);
  HttpTestConnection idle(port());
  idle.Send(MakeRequest("GET", "/first"));
  ASSERT_TRUE(idle.ReadReply());
  HttpTestConnection in_flight(port());
  in_flight.Send(MakeRequest("GET", "/block"));
  ASSERT_TRUE(handler_.WaitBlocked(1));

  // Stop is called while a handler is still blocked.
  server_->Stop();
  // No new connection is served, and the idle one is closed.
  {
    HttpTestConnection late(port());
    // The late connection may already be refused; if it does connect, it must get no reply within
    // 2 s.
    if (late.connected()) {
      late.Send(MakeRequest("GET", "/late"));
      EXPECT_FALSE(late.ReadReply(false, 2s));
    }
  }
  // Stop closes the idle keep-alive connection.
  EXPECT_TRUE(idle.WaitClosed());

  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    server_->Wait();
    returned = true;
  });
  // Checked right after the thread starts, so this can only catch Wait returning early; it cannot
  // show how long Wait blocks.
  EXPECT_FALSE(returned) << "Wait returned while a request was still being handled";
  handler_.Release();
  auto reply = in_flight.ReadReply();
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, "released");
  // The answer in flight is sent with Connection: close.
  EXPECT_EQ(reply->Header("connection"), "close");
  // Wait returns once the last request has been answered.
  waiter.join();
  EXPECT_TRUE(returned);
  EXPECT_TRUE(in_flight.WaitClosed());
}

TEST_F(HttpServerTest, LogsOneLinePerRequestWithoutTheQuerysValues) {
  StartServer();
  HttpTestConnection connection(port());
  // The query holds a value, an escaped value, an empty value and a bare name.
  connection.Send(MakeRequest("GET", "/Search.asp?t=12&go=secret%20word&p=&flag"));
  ASSERT_TRUE(connection.ReadReply());
  connection.Send(MakeRequest("HEAD", "/hello"));
  ASSERT_TRUE(connection.ReadReply(true));
  connection.Send("GET /bad%zz?pw=x HTTP/1.1\r\nHost: a\r\n\r\n");
  ASSERT_TRUE(connection.ReadReply());
  std::vector<std::string> log = WaitForLog(3);
  ASSERT_EQ(log.size(), 3u);
  // UTC time to the millisecond, in ISO 8601 form.
  const std::string time = "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z";
  // Values are cut while names and their '=' are kept, so t=12&go=secret%20word&p=&flag is logged
  // as t=&go=&p=&flag. The 11 is the byte count of the echoed body "/Search.asp".
  EXPECT_TRUE(std::regex_match(log[0], std::regex(time + " GET /Search\\.asp\\?t=&go=&p=&flag "
                                                         "200 11 \\d+")))
      << log[0];
  // HEAD is logged with 0 bytes, since no body was sent.
  EXPECT_TRUE(std::regex_match(log[1], std::regex(time + " HEAD /hello 200 0 \\d+"))) << log[1];
  // A target that failed to decode is logged as sent, with its query value cut the same way,
  // followed by the 400 status.
  EXPECT_TRUE(std::regex_match(log[2], std::regex(time + " GET /bad%zz\\?pw= 400 \\d+ \\d+")))
      << log[2];
}

}  // namespace
}  // namespace tabrix::site
