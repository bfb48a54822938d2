// Static files (built in, overridden under the site root, never outside
// it; types, ETags and 304s, gzip for text, edited overrides seen and the
// kept ones bounded), the layout's closing of what a page leaves open, CSV
// cells, and the error answers' statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "host/adodb/field.h"
#include "site/pages/answers.h"
#include "site/pages/bulk_actions.h"
#include "site/pages/embedded_files.h"
#include "site/pages/layout.h"
#include "site/pages/static_files.h"
#include "support/gunzip.h"

namespace tabrix::site {
namespace {

namespace fs = std::filesystem;

// Tests static file serving (built-in files, overrides under the site root, refusals outside it,
// ETags and 304s, gzip for larger text, and the cache of overrides with its bounds), then the
// layout's closing of open tags and its page frame, CSV cell neutralising, and the status of each
// database failure's error answer. StaticGet builds the requests that each StaticFiles test passes
// to Serve. StaticFilesTest makes a fresh temporary root holding one override image and a symlink
// that leads out of the root. Each test builds its own StaticFiles over that root, sometimes with
// Limits. The Layout, Csv and ErrorAnswers tests call free functions directly over tables of
// cases.
HttpRequest StaticGet(const std::string& path, const std::string& method = "GET",
                      const std::string& accept_encoding = "") {
  HttpRequest request;
  request.method = method;
  request.target = request.path = path;
  // Every request carries a host header. Accept-encoding is added only when given, so the default
  // stands for a client that never asked for gzip.
  request.headers.emplace_back("host", "127.0.0.1:8080");
  if (!accept_encoding.empty()) request.headers.emplace_back("accept-encoding", accept_encoding);
  return request;
}

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes that run at the same time from sharing one
    // directory.
    base_ = fs::temp_directory_path() / ("tabrix_static_" + std::to_string(getpid()));
    root_ = base_ / "www";
    fs::create_directories(root_ / "images");
    fs::create_directories(root_ / "assets");
    // secret.txt sits in base_, one level above root_, so any path that serves it has escaped the
    // root.
    std::ofstream(base_ / "secret.txt") << "secret";
    std::ofstream(root_ / "images" / "but_yes.gif") << "GIF89a-site";
    // The link lies inside the root but points at the file outside it; the override test expects
    // 404 for it.
    fs::create_symlink(base_ / "secret.txt", root_ / "assets" / "link.css");
  }
  void TearDown() override { fs::remove_all(base_); }
  void Write(const fs::path& file, const std::string& content) {
    // trunc replaces the whole content, so a shorter write such as "body {}" leaves no tail of the
    // older text behind.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  }
  fs::path base_, root_;
};

TEST_F(StaticFilesTest, BuiltInFilesCarryTypeETagAndCaching) {
  StaticFiles files(root_);
  struct Case {
    const char* path;
    const char* type;
  } cases[] = {
      {"/assets/tabrix.css", "text/css; charset=utf-8"},
      {"/assets/tabrix.js", "text/javascript; charset=utf-8"},
      {"/images/but_search.gif", "image/gif"},
      {"/images/ico_next.gif", "image/gif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    HttpResponse response = files.Serve(StaticGet(c.path));
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("content-type").value_or(""), c.type);
    EXPECT_EQ(response.Header("cache-control").value_or(""), "public, max-age=3600");
    std::string etag = response.Header("etag").value_or("");
    // Every built-in file's tag has the same length, 18 characters.
    ASSERT_EQ(etag.size(), 18u);
    HttpRequest again = StaticGet(c.path);
    // The tag is the second entry in a list. A match anywhere in If-None-Match must still give a
    // 304 with an empty body.
    again.headers.emplace_back("if-none-match", "\"other\", " + etag);
    HttpResponse not_modified = files.Serve(again);
    EXPECT_EQ(not_modified.status, 304);
    EXPECT_TRUE(not_modified.body.empty());
  }
  EXPECT_TRUE(files.Serve(StaticGet("/assets/tabrix.css")).body.find(".cantvisible") !=
              std::string::npos);
  EXPECT_TRUE(files.Serve(StaticGet("/assets/tabrix.js")).body.find("function OpenClose(id)") !=
              std::string::npos);
}

TEST_F(StaticFilesTest, TextIsGzipCodedForClientsThatAcceptItAndImagesNever) {
  // A short text is not worth coding: under a kilobyte.
  Write(root_ / "assets" / "short.css", "body { color: #123; }\n");
  StaticFiles files(root_);
  for (const char* path : {"/assets/tabrix.css", "/assets/tabrix.js"}) {
    SCOPED_TRACE(path);
    HttpResponse plain = files.Serve(StaticGet(path));
    HttpResponse coded = files.Serve(StaticGet(path, "GET", "gzip, deflate"));
    EXPECT_EQ(plain.Header("vary").value_or(""), "Accept-Encoding");
    EXPECT_EQ(coded.Header("vary").value_or(""), "Accept-Encoding");
    // Header returns an optional, so EXPECT_FALSE checks that the header is absent.
    EXPECT_FALSE(plain.Header("content-encoding"));
    ASSERT_EQ(coded.Header("content-encoding").value_or(""), "gzip");
    EXPECT_EQ(coded.Header("content-type"), plain.Header("content-type"));
    // A body that does not unzip becomes "(not gzip)", so a failure shows as a mismatch rather
    // than a crash.
    EXPECT_EQ(tabrix::testing::Gunzip(coded.body).value_or("(not gzip)"), plain.body);
    // Each form has its own validator, and either one answers 304.
    std::string plain_tag = plain.Header("etag").value_or("");
    std::string coded_tag = coded.Header("etag").value_or("");
    EXPECT_NE(plain_tag, coded_tag);
    // Because this request accepts gzip, either tag gives a 304 that names the gzip form's tag.
    for (const std::string& tag : {plain_tag, coded_tag}) {
      HttpRequest again = StaticGet(path, "GET", "gzip");
      again.headers.emplace_back("if-none-match", tag);
      HttpResponse not_modified = files.Serve(again);
      EXPECT_EQ(not_modified.status, 304) << tag;
      EXPECT_EQ(not_modified.Header("etag").value_or(""), coded_tag);
      EXPECT_EQ(not_modified.Header("vary").value_or(""), "Accept-Encoding");
    }
    // q=0 refuses gzip even though it is named, so the plain body comes back.
    HttpResponse refused = files.Serve(StaticGet(path, "GET", "gzip;q=0"));
    EXPECT_EQ(refused.body, plain.body);
    // HEAD reports the coding a GET would get, but sends no body.
    HttpResponse head = files.Serve(StaticGet(path, "HEAD", "gzip"));
    EXPECT_EQ(head.Header("content-encoding").value_or(""), "gzip");
    EXPECT_TRUE(head.body.empty());
  }
  // An image is compressed already.
  for (const char* path : {"/images/but_search.gif", "/assets/short.css"}) {
    SCOPED_TRACE(path);
    HttpResponse plain = files.Serve(StaticGet(path, "GET", "gzip"));
    EXPECT_FALSE(plain.Header("content-encoding"));
    EXPECT_FALSE(plain.Header("vary"));
    EXPECT_EQ(plain.body, files.Serve(StaticGet(path)).body);
  }
}

TEST_F(StaticFilesTest, EveryImageTheComponentNamesIsBuiltIn) {
  // A root that does not exist leaves only the built-in files able to answer.
  StaticFiles files(fs::path("/nonexistent"));
  for (const char* name :
       {"butback", "link", "co_addnew", "sort", "ico_back", "ico_next", "ico_ara", "but_search",
        "ico_close", "but_go2", "ico_sil", "ico_guncelle", "ico_ekle", "but_add", "but_cancel",
        "but_update", "but_yes", "ico_grup", "ico_tablo"}) {
    SCOPED_TRACE(name);
    HttpResponse response = files.Serve(StaticGet(std::string("/images/") + name + ".gif"));
    ASSERT_EQ(response.status, 200);
    EXPECT_TRUE(response.body.starts_with("GIF89a"));
  }
}

TEST_F(StaticFilesTest, ASiteFileOverridesAndNothingOutsideTheRootIsServed) {
  StaticFiles files(root_);
  HttpResponse overridden = files.Serve(StaticGet("/images/but_yes.gif"));
  EXPECT_EQ(overridden.body, "GIF89a-site");
  // Each path is one way out of the root or a malformed path: parent segments, the outward
  // symlink, a dot segment, a doubled slash, backslashes. A plain missing file is included too,
  // and all of them get the same 404.
  for (const char* path : {"/images/../../secret.txt", "/assets/link.css", "/images/./x.gif",
                           "/images//but_yes.gif", "/images/a\\..\\b.gif", "/images/missing.gif"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(files.Serve(StaticGet(path)).status, 404);
  }
  // The explicit length of 14 keeps the NUL byte inside the path; without it the string would end
  // at the NUL.
  EXPECT_EQ(files.Serve(StaticGet(std::string("/images/x\0.gif", 14))).status, 404);
  HttpResponse head = files.Serve(StaticGet("/assets/tabrix.css", "HEAD"));
  EXPECT_EQ(head.status, 200);
  EXPECT_TRUE(head.body.empty());
  EXPECT_EQ(files.Serve(StaticGet("/assets/tabrix.css", "POST")).status, 405);
}

TEST_F(StaticFilesTest, AnEditedOverrideIsServedFromTheNextRequestOn) {
  fs::path file = root_ / "assets" / "site.css";
  {
    // With no settling time every file read is kept: what is seen next
    // comes from the file's size, times and inode.
    StaticFiles::Limits limits;
    // A settle time of zero lets a file that was just written be kept at once, so these steps
    // exercise how the cache notices a change.
    limits.settle = std::chrono::seconds(0);
    StaticFiles files(root_, limits);
    Write(file, "body { color: red; }");
    EXPECT_EQ(files.Serve(StaticGet("/assets/site.css")).body, "body { color: red; }");
    EXPECT_EQ(files.kept_files(), 1u);
    fs::file_time_type when = fs::last_write_time(file);
    Write(file, "body { color: tan; }");  // the same size
    // The new text has the same length, and its modification time is moved ten seconds back. A
    // check for a larger size or a newer time would miss this edit, yet it must still be served.
    fs::last_write_time(file, when - std::chrono::seconds(10));
    EXPECT_EQ(files.Serve(StaticGet("/assets/site.css")).body, "body { color: tan; }");
    Write(file, "body {}");
    EXPECT_EQ(files.Serve(StaticGet("/assets/site.css")).body, "body {}");
    // Replaced by another file, as editors save; then one overrides a
    // built-in file and is removed, and the built-in file comes back.
    Write(root_ / "assets" / "new.css", "p { }");
    // The replacement is also dated in the past before the rename, so only the swap to a new file
    // can show the change.
    fs::last_write_time(root_ / "assets" / "new.css", when - std::chrono::seconds(10));
    fs::rename(root_ / "assets" / "new.css", file);
    EXPECT_EQ(files.Serve(StaticGet("/assets/site.css")).body, "p { }");
    // Renamed onto a built-in file's name, the file overrides it; once it is removed, the built-in
    // content is served again.
    fs::rename(file, root_ / "assets" / "tabrix.css");
    EXPECT_EQ(files.Serve(StaticGet("/assets/tabrix.css")).body, "p { }");
    fs::remove(root_ / "assets" / "tabrix.css");
    EXPECT_NE(files.Serve(StaticGet("/assets/tabrix.css")).body.find(".cantvisible"),
              std::string::npos);
  }
  {
    // An edit of the same size within the file system's clock tick leaves
    // size and times as they were: a file written that recently is read
    // again for each request.
    StaticFiles files(root_);
    Write(file, "body { color: red; }");
    EXPECT_EQ(files.Serve(StaticGet("/assets/site.css")).body, "body { color: red; }");
    fs::file_time_type when = fs::last_write_time(file);
    Write(file, "body { color: tan; }");
    // Restoring the earlier time makes size and times identical to the first version, so only a
    // fresh read can find the new text.
    fs::last_write_time(file, when);
    EXPECT_EQ(files.Serve(StaticGet("/assets/site.css")).body, "body { color: tan; }");
  }
}

TEST_F(StaticFilesTest, KeptOverridesAreBounded) {
  StaticFiles::Limits limits;
  limits.settle = std::chrono::seconds(0);
  // Three files and 10000 bytes in all, with 4000 per file. Sizes 5000 and 6000 are never kept,
  // and 1000+2000+3000 already reaches 6000 of the total.
  limits.max_files = 3;
  limits.max_bytes = 10000;
  limits.max_file_bytes = 4000;
  StaticFiles files(root_, limits);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 6; ++i) {
      // Sizes 1000..6000: the last two are too large to keep.
      std::string name = "/images/f" + std::to_string(i) + ".gif";
      std::string content(1000 * (i + 1), static_cast<char>('a' + i));
      // The second round writes nothing, so each answer comes from the kept copy or from disk, and
      // it must match either way.
      if (round == 0) Write(root_ / name.substr(1), content);
      EXPECT_EQ(files.Serve(StaticGet(name)).body, content) << name;
      EXPECT_LE(files.kept_files(), 3u);
    }
  }
  // Bounding the cache must not empty it entirely.
  EXPECT_GE(files.kept_files(), 1u);
}

// The closers come innermost first. Upper-case tags match lower-case ones, and stray closers are
// ignored. Void elements and a self-closing div add nothing. A closer for an outer element, such
// as </div> inside a table, also ends what it holds. Text inside script and comments is skipped,
// and a bare "<" is not a tag.
TEST(Layout, ClosesWhatThePageLeavesOpen) {
  struct Case {
    const char* html;
    const char* closing;
  } cases[] = {
      {"", ""},
      {"<table><tr><td>x</td></tr></table>", ""},
      {"<form action=\"a\"><table><tr><td><b>x", "</b></td></tr></table></form>"},
      {"<TABLE><thead><tr><td>x</TD></font></table><div>", "</div>"},
      {"<img src=\"a>b\"><br><input type=\"x\"><div/>", ""},
      {"<div><table><tr></div>", ""},
      {"<script>var s = '<div>';</script><p>", "</p>"},
      {"<!-- <table> --><span>", "</span>"},
      {"a < b and <3", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(ClosingTags(c.html), c.closing);
  }
}

TEST(Layout, WrapsMenuMessageAndPage) {
  // The fields are title, menu, message, page and, as a fifth, a heading. The title and the
  // message are escaped; the menu and the page have their open tags closed.
  std::string html = RenderLayout({"Orders & more", "<td>menu", "5 < 6", "<form><table>"});
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">"));
  EXPECT_NE(html.find("<title>Orders &amp; more - Tabrix</title>"), std::string::npos);
  EXPECT_NE(html.find("<nav class=\"site-menu\"><table class=\"none\"><tr><td>menu</td></tr>"
                      "</table></nav>"),
            std::string::npos);
  EXPECT_NE(html.find("<div class=\"msg\" role=\"status\">5 &lt; 6</div>"), std::string::npos);
  EXPECT_NE(html.find("<div class=\"page\">\n<form><table></table></form>\n</div>"),
            std::string::npos);
  EXPECT_TRUE(html.ends_with("</body>\n</html>\n"));
  // An empty message leaves out the message div entirely.
  EXPECT_EQ(RenderLayout({"", "", "", "x"}).find("class=\"msg\""), std::string::npos);
}

// The first link skips to the page; a heading, when given, opens it.
TEST(Layout, SkipLinkAndHeading) {
  std::string html = RenderLayout({"Orders", "<td>menu", "", "<table>", "Orders & more"});
  size_t skip = html.find("<a class=\"skip-link\" href=\"#main\">");
  ASSERT_NE(skip, std::string::npos);
  EXPECT_LT(skip, html.find("<a href=\"./\">Tabrix</a>"));
  EXPECT_NE(html.find("<main id=\"main\" class=\"site-main\" tabindex=\"-1\">\n"
                      "<h1 class=\"visually-hidden\">Orders &amp; more</h1>\n"),
            std::string::npos);
  // Without the fifth field there is no hidden heading, so a page with its own h1 gets nothing
  // added.
  EXPECT_EQ(RenderLayout({"Orders", "", "", "<h1>Own</h1>"}).find("visually-hidden"),
            std::string::npos);
}

// A leading =, +, -, @, tab or CR gets an apostrophe. A comma, semicolon, quote, newline or CR
// makes the cell quoted, with inner quotes doubled. "x;=2+3" gets no apostrophe because its = is
// not first, and "a=b" stays as it is.
TEST(Csv, CellsAreNeutralisedAndQuoted) {
  struct Case {
    const char* text;
    const char* cell;
  } cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"=1+2", "'=1+2"},
      {"+1", "'+1"},
      {"-1", "'-1"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a,b", "\"a,b\""},
      {"x;=2+3", "\"x;=2+3\""},
      {"=1;2", "\"'=1;2\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"a=b", "a=b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CsvCell(c.text), c.cell);
  }
}

// A sign is kept only when a numeric value sits in a numeric column. Text in an integer column,
// and a number in a text column, are neutralised like any other text; a Null becomes an empty
// cell.
TEST(Csv, NumbersOfNumericColumnsStayNumbers) {
  struct Case {
    const char* id;
    Variant value;
    long type;
    const char* cell;
  } cases[] = {
      {"integer", Variant(-5), adodb::kInteger, "-5"},
      {"double", Variant(-2.5), adodb::kDouble, "-2.5"},
      {"numeric", Variant(-7), adodb::kNumeric, "-7"},
      // Text is text, in whatever column holds it.
      {"text-in-text", Variant("-5"), adodb::kVarWChar, "'-5"},
      {"text-in-integer", Variant("=2+3"), adodb::kInteger, "'=2+3"},
      {"number-in-text", Variant(-5), adodb::kVarWChar, "'-5"},
      {"null", Variant::Null(), adodb::kInteger, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(CsvCell(c.value, c.type), c.cell);
  }
}

TEST(ErrorAnswers, BusyTimeoutAndLostLinksAre503RefusedWritesAre409OthersAre500WithoutSql) {
  struct Case {
    DbFailure failure;
    int status;
  } cases[] = {
      {DbFailure::kBusy, 503},   {DbFailure::kTimeout, 503},    {DbFailure::kNone, 500},
      {DbFailure::kOther, 500},  {DbFailure::kConstraint, 409}, {DbFailure::kStatement, 500},
      {DbFailure::kInjected, 500}, {DbFailure::kConnection, 503},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.failure));
    // Each failure carries the engine name, a code and a DbFailure kind. Only 503 answers carry
    // retry-after, and the engine's message appears only in a 500 whose kind is not kStatement.
    ScriptError error(kErrProvider, "the engine message", {"SQLite", "1", c.failure});
    HttpResponse response = ErrorAnswer(error, "");
    EXPECT_EQ(response.status, c.status);
    EXPECT_EQ(response.Header("retry-after").has_value(), c.status == 503);
    EXPECT_EQ(response.body.find("the engine message") != std::string::npos,
              c.status == 500 && c.failure != DbFailure::kStatement);
  }
  // A statement the engine refused would quote the page's SQL.
  ScriptError refused(kErrProvider, "near \"selec\": syntax error in selec * from Orders",
                      {"SQLite", "1", DbFailure::kStatement});
  // The refused statement's text names the table, and the answer must not repeat it.
  EXPECT_EQ(ErrorAnswer(refused, "").body.find("Orders"), std::string::npos);
  // A change cut off in its commit is told apart: it may be stored.
  ScriptError in_doubt(kErrProvider, "the outcome of the last change is unknown: ...",
                       {"PostgreSQL", "08006", DbFailure::kConnection});
  HttpResponse doubt = ErrorAnswer(in_doubt, "");
  EXPECT_EQ(doubt.status, 503);
  // A connection lost during a change says the save may or may not have happened, rather than
  // reporting a plain failure.
  EXPECT_NE(doubt.body.find("whether it was saved is unknown"), std::string::npos);
  // A query out of time says what to narrow; a busy database, to wait.
  HttpResponse slow =
      ErrorAnswer(ScriptError(kErrProvider, "interrupted", {"SQLite", "9", DbFailure::kTimeout}), "");
  EXPECT_NE(slow.body.find("Narrow the list"), std::string::npos);
  HttpResponse busy =
      ErrorAnswer(ScriptError(kErrProvider, "locked", {"SQLite", "5", DbFailure::kBusy}), "");
  // Only a timeout suggests narrowing the list; a busy database does not.
  EXPECT_EQ(busy.body.find("Narrow the list"), std::string::npos);
  HttpResponse plain = ErrorAnswer(ScriptError(13, "Type mismatch <here>"), "");
  // A plain script error shows its number and its escaped message.
  EXPECT_NE(plain.body.find("Error 13: Type mismatch &lt;here&gt;"), std::string::npos);
}

}  // namespace
}  // namespace tabrix::site
