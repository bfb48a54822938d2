// Picture.asp and the record page's pictures: the kinds told by their bytes;
// a stored value served as its picture type or as a download; the record
// page's permission checks and row address, on a composite key of a date and
// a number-like text too; the size bound checked before the value is read;
// a loosely typed value measured and served as its bytes; the record page's
// list of binary values for the site's script; exports without the bytes.
#include <cstdio>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "host/html.h"
#include "site/pages/picture_kind.h"
#include "site/pages/site_fixture.h"
#include "site/pages/stored_pictures.h"

namespace tabrix::site::testing {
namespace {

using tabrix::testing::TestEngine;

bool Postgres() { return TestEngine() == "postgres"; }

// A literal of the bytes written as `hex`, in the engine's own syntax.
std::string BytesSql(const std::string& hex) {
  return Postgres() ? "decode('" + hex + "', 'hex')" : "X'" + hex + "'";
}

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return bytes;
}

// "GIF89a", a 1x1 size and a few bytes more: enough for the kind.
const std::string kGifHex = "4749463839610100010080000000000021f904";
// PNG's signature, then the start of its header chunk.
const std::string kPngHex = "89504e470d0a1a0a0000000d49484452";
// A PDF's first bytes: no picture.
const std::string kPdfHex = "255044462d312e340a";
// A WAVE file is RIFF too, but no WebP.
const std::string kWaveHex = "52494646240000005741564566";

// Items: field 1 ItemId, 2 Name, 3 Photo, 4 Manual, 5 Secret (hidden from
// ada). Shots: a key of a date and a number-like text; its three rows
// differ only in one part of the key each. Days: a key of one date. Scans:
// bytes alone, so its rows have no address. Tags, made by its test: text
// keys of every spelling.
std::string Schema() {
  std::string blob = Postgres() ? "BYTEA" : "BLOB";
  return "CREATE TABLE Items (ItemId INTEGER PRIMARY KEY, Name TEXT, Photo " + blob +
         ", Manual " + blob + ", Secret " + blob + ");\n"
         "INSERT INTO Items VALUES (1, 'lamp', " + BytesSql(kGifHex) + ", " + BytesSql(kPdfHex) +
         ", " + BytesSql(kPngHex) + ");\n"
         "INSERT INTO Items VALUES (2, 'chair', NULL, " + BytesSql(kWaveHex) + ", NULL);\n"
         "CREATE TABLE Shots (Day DATE, Code TEXT, Note TEXT, Photo " + blob +
         ", PRIMARY KEY (Day, Code));\n"
         "INSERT INTO Shots VALUES ('2024-05-01', '007', 'first', " + BytesSql("4749463837610a") +
         ");\n"
         "INSERT INTO Shots VALUES ('2024-05-01', '7', 'second', " + BytesSql("4749463837610b") +
         ");\n"
         "INSERT INTO Shots VALUES ('2024-05-02', '007', 'third', " + BytesSql("4749463837610c") +
         ");\n"
         "CREATE TABLE Days (Day DATE PRIMARY KEY, Photo " + blob + ");\n"
         "INSERT INTO Days VALUES ('2024-05-01', " + BytesSql(kGifHex) + ");\n"
         "CREATE TABLE Scans (Photo " + blob + ");\n"
         "INSERT INTO Scans VALUES (" + BytesSql(kGifHex) + ");\n";
}

TEST(PictureKind, TheFirstBytesTellTheKind) {
  struct Case {
    std::string head;
    PictureKind kind;
  };
  const Case cases[] = {
      {"GIF87a", PictureKind::kGif},
      {FromHex(kGifHex), PictureKind::kGif},
      {FromHex(kPngHex), PictureKind::kPng},
      {"\xFF\xD8\xFF\xE0", PictureKind::kJpeg},
      {std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), PictureKind::kWebp},
      {FromHex(kWaveHex), PictureKind::kNone},
      {"RIFF\x10\0\0", PictureKind::kNone},  // too short to say WEBP
      {"GIF8", PictureKind::kNone},
      {"GIF88a", PictureKind::kNone},
      {"\x89PNG\r\n", PictureKind::kNone},  // a signature cut short
      {"\xFF\xD8", PictureKind::kNone},
      {"<svg xmlns='http://www.w3.org/2000/svg'>", PictureKind::kNone},
      {"", PictureKind::kNone},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PictureKindOf(c.head), c.kind) << "head of " << c.head.size() << " bytes";
  EXPECT_EQ(PictureMediaType(PictureKind::kWebp), "image/webp");
  EXPECT_EQ(PictureKindName(PictureKind::kJpeg), "jpeg");
  EXPECT_EQ(PictureMediaType(PictureKind::kNone), "");
}

class PicturePage : public SiteTest {
 protected:
  void SetUp() override {
    SiteTest::SetUp();
    db_->Run(Schema());
    ada_ = Login("ada", "pw1");
    bob_ = Login("bob", "pw2");
    Get("/", bob_);
    items_ = Code(ada_, "Items");
    shots_ = Code(ada_, "Shots");
    days_ = Code(ada_, "Days");
    ASSERT_FALSE(items_.empty());
    ASSERT_FALSE(days_.empty());
    ASSERT_FALSE(shots_.empty());
  }
  std::string ExtraSession() const override {
    return "set_user1_CantField = \"Items.Secret[V]\"\n";
  }
  std::string AdaTables() const override {
    return "Orders[VAUDXE],Items[VE],Shots[V],Days[V],Scans[V],Tags[V]";
  }

  // The code the menu gives `table`.
  std::string Code(const std::string& cookie, const std::string& table) {
    std::string body = Get("/", cookie).body;
    size_t end = body.find("&go=1\"><b>" + table + "</b>");
    size_t start = body.rfind("Search.asp?t=", end);
    if (end == std::string::npos || start == std::string::npos) return "";
    return body.substr(start + 13, end - start - 13);
  }

  HttpResponse Picture(const std::string& query, const std::string& cookie) {
    return Get("/Picture.asp?" + query, cookie);
  }
  std::string Item(int id, int field) const {
    return "t=" + items_ + "&id=" + std::to_string(id) + "&f=" + std::to_string(field);
  }

  // The record page's list of binary values; null when it has none.
  nlohmann::json PicturesOf(const std::string& body) {
    const std::string open = "<script type=\"application/json\" id=\"tabrix-pictures\">";
    size_t start = body.find(open);
    if (start == std::string::npos) return nullptr;
    start += open.size();
    return nlohmann::json::parse(body.substr(start, body.find("</script>", start) - start));
  }

  std::string ada_, bob_, items_, shots_, days_;
};

TEST_F(PicturePage, APictureIsServedAsItsTypeAndNothingRunsInIt) {
  HttpResponse gif = Picture(Item(1, 3), ada_);
  ASSERT_EQ(gif.status, 200) << gif.body;
  EXPECT_EQ(gif.body, FromHex(kGifHex));
  EXPECT_EQ(gif.Header("content-type").value_or(""), "image/gif");
  EXPECT_EQ(gif.Header("x-content-type-options").value_or(""), "nosniff");
  EXPECT_EQ(gif.Header("content-security-policy").value_or(""), "sandbox");
  EXPECT_FALSE(gif.Header("content-disposition").has_value());
  // Not logged in: the login page.
  HttpResponse anonymous = Picture(Item(1, 3), "");
  EXPECT_EQ(anonymous.status, 302);
  EXPECT_EQ(anonymous.Header("location").value_or(""), "Login.asp");
}

TEST_F(PicturePage, OtherBytesAreOnlyEverADownload) {
  for (int id : {1, 2}) {
    HttpResponse file = Picture(Item(id, 4), ada_);
    ASSERT_EQ(file.status, 200) << id << ": " << file.body;
    EXPECT_EQ(file.body, FromHex(id == 1 ? kPdfHex : kWaveHex));
    EXPECT_EQ(file.Header("content-type").value_or(""), "application/octet-stream");
    EXPECT_EQ(file.Header("content-disposition").value_or(""),
              "attachment; filename=\"Manual.bin\"");
    EXPECT_EQ(file.Header("x-content-type-options").value_or(""), "nosniff");
    EXPECT_EQ(file.Header("content-security-policy").value_or(""), "sandbox");
  }
}

TEST_F(PicturePage, HostileRequestsGetAClearAnswer) {
  struct Case {
    std::string query;
    int status;
  };
  const Case cases[] = {
      {"id=1&f=3", 404},                           // no table
      {"t=nosuchcode&id=1&f=3", 404},              // a code the menu does not hold
      {"t=" + items_ + "&f=3", 400},               // no record
      {"t=" + items_ + "&id=&f=3", 400},
      {"t=" + items_ + "&id=1", 400},              // no field
      {"t=" + items_ + "&id=1&f=", 400},
      {"t=" + items_ + "&id=1&f=photo", 400},
      {"t=" + items_ + "&id=1&f=3x", 400},
      {"t=" + items_ + "&id=1&f=3.0", 400},
      {"t=" + items_ + "&id=1&f=99999999999999999999", 400},
      {"t=" + items_ + "&id=1&f=0", 404},          // no such field
      {"t=" + items_ + "&id=1&f=-1", 404},
      {"t=" + items_ + "&id=1&f=6", 404},
      {"t=" + items_ + "&id=1&f=2", 400},          // a text field
      {"t=" + items_ + "&id=1&f=1", 400},          // the key
      {"t=" + items_ + "&id=999&f=3", 404},        // no such record
      {"t=" + items_ + "&id=2&f=3", 404},          // a Null
      {"t=" + shots_ + "&id=2024-05-01&f=4", 400}, // one part of a key of two
      {"t=" + shots_ + "&id=~x~007&f=4", 404},     // a date part that is no date
      {"t=" + shots_ + "&id=~2024-02-30~007&f=4", 404},
      {"t=" + items_ + "&id=%00&f=3", 400},        // a NUL byte
      {"t=" + items_ + "&id=1%00&f=3", 400},
      {"t=" + items_ + "&id=%FF&f=3", 400},        // bytes that are no UTF-8
      {"t=" + shots_ + "&id=~2024-05-01~%25FF&f=4", 400},
      {"t=" + days_ + "&id=%C3%28&f=2", 400},
      {"t=" + days_ + "&id=abc&f=2", 404},         // a one-date key: text of no date
      {"t=" + days_ + "&id=01%2F05%2F2024&f=2", 404},
      {"t=" + days_ + "&id=2024-02-30&f=2", 404},
      {"t=" + days_ + "&id=2024-5-2&f=2", 404},
      {"t=" + Code(ada_, "Scans") + "&id=~x&f=1", 400},  // rows without an address
  };
  for (const Case& c : cases) {
    HttpResponse answer = Picture(c.query, ada_);
    EXPECT_EQ(answer.status, c.status) << c.query << "\n" << answer.body;
    // Every refusal is a page of the site, not bytes.
    EXPECT_EQ(answer.Header("content-type").value_or(""), "text/html; charset=utf-8") << c.query;
    EXPECT_TRUE(Contains(answer.body, "class=\"error-box\"")) << c.query;
  }
}

TEST_F(PicturePage, TheTablesAndTheFieldsViewPermissionDecide) {
  HttpResponse table = Picture(Item(1, 3), bob_);
  EXPECT_EQ(table.status, 403);
  EXPECT_FALSE(Contains(table.body, FromHex(kGifHex).substr(0, 6)));
  // ada may view Items, but not its Secret: no byte of it, not even its size.
  HttpResponse field = Picture(Item(1, 5), ada_);
  EXPECT_EQ(field.status, 403);
  EXPECT_TRUE(Contains(field.body, "Secret"));
  EXPECT_FALSE(Contains(field.body, "PNG"));
  EXPECT_EQ(Picture(Item(2, 5), ada_).status, 403);  // a Null is refused alike
}

// Each row's record page links to its own picture: the address is the
// record page's own, however like a number or a date its parts are.
TEST_F(PicturePage, EachRowOfACompositeKeyIsFoundByItsOwnAddress) {
  std::string list = Get("/Search.asp?t=" + shots_ + "&go=1", ada_).body;
  std::map<std::string, std::string> served;  // note -> the bytes its record page links to
  const std::string open = "Info.asp?t=";
  for (size_t at = list.find(open), n = 0; at != std::string::npos && n < 10;
       at = list.find(open, at + 1), ++n) {
    std::string href = list.substr(at, list.find_first_of("\"'", at) - at);
    for (size_t amp; (amp = href.find("&amp;")) != std::string::npos;) href.replace(amp, 5, "&");
    std::string record = Get("/" + href, ada_).body;
    nlohmann::json pictures = PicturesOf(record);
    ASSERT_TRUE(pictures.is_array() && pictures.size() == 1) << record;
    for (std::string note : {"first", "second", "third"})
      if (Contains(record, ">" + note + "<"))
        served[note] = Get("/" + pictures[0]["href"].get<std::string>(), ada_).body;
  }
  EXPECT_EQ(served["first"], FromHex("4749463837610a"));
  EXPECT_EQ(served["second"], FromHex("4749463837610b"));
  EXPECT_EQ(served["third"], FromHex("4749463837610c"));
}

// A text key of any spelling: the record page's link to its picture finds
// that row and no other.
TEST_F(PicturePage, EachTextKeyIsFoundByTheRecordPagesLink) {
  const std::vector<std::string> keys = {"a b", "a+b", "50%", "x&y=1", "O'Brien", "~t",
                                         "p|q", "\xC3\x84rger", "#1?", "1", "01"};
  std::string blob = Postgres() ? "BYTEA" : "BLOB";
  std::string script = "CREATE TABLE Tags (Tag TEXT PRIMARY KEY, Photo " + blob + ");\n";
  char hex[3];
  for (size_t i = 0; i < keys.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(i));
    std::string quoted = keys[i];
    for (size_t at = quoted.find('\''); at != std::string::npos; at = quoted.find('\'', at + 2))
      quoted.insert(at, "'");
    script += "INSERT INTO Tags VALUES ('" + quoted + "', " +
              BytesSql("474946383961" + std::string(hex)) + ");\n";
  }
  db_->Run(script);
  std::string list = Get("/Search.asp?t=" + Code(ada_, "Tags") + "&go=1&c=50", ada_).body;
  std::set<size_t> found;
  const std::string open = "Info.asp?t=";
  for (size_t at = list.find(open); at != std::string::npos; at = list.find(open, at + 1)) {
    std::string href = list.substr(at, list.find_first_of("\"'", at) - at);
    for (size_t amp; (amp = href.find("&amp;")) != std::string::npos;) href.replace(amp, 5, "&");
    std::string record = Get("/" + href, ada_).body;
    nlohmann::json pictures = PicturesOf(record);
    ASSERT_TRUE(pictures.is_array() && pictures.size() == 1) << href;
    std::string bytes = Get("/" + pictures[0]["href"].get<std::string>(), ada_).body;
    ASSERT_EQ(bytes.size(), 7u) << href;
    size_t row = static_cast<unsigned char>(bytes[6]);
    ASSERT_LT(row, keys.size());
    // The row served is the one the record page shows.
    EXPECT_TRUE(Contains(record, ">" + HtmlEscape(keys[row]) + "<")) << href << " " << row;
    found.insert(row);
  }
  EXPECT_EQ(found.size(), keys.size());
}

TEST_F(PicturePage, AValuePastTheBoundIsRefusedUnread) {
  std::string bound = std::to_string(kMaxPictureBytes);
  std::string over = std::to_string(kMaxPictureBytes + 1);
  // A GIF's first bytes, then more to a length the database computes.
  auto sized = [](std::int64_t length) {
    std::string rest = std::to_string(length - 6);
    return Postgres() ? "decode('474946383961', 'hex') || convert_to(repeat('a', " + rest +
                            "), 'UTF8')"
                      : "CAST(X'474946383961' || zeroblob(" + rest + ") AS BLOB)";
  };
  db_->Run("UPDATE Items SET Photo = " + sized(kMaxPictureBytes) + " WHERE ItemId = 1;\n"
           "UPDATE Items SET Photo = " + sized(kMaxPictureBytes + 1) + " WHERE ItemId = 2;");
  HttpResponse at_bound = Picture(Item(1, 3), ada_);
  EXPECT_EQ(at_bound.status, 200);
  EXPECT_EQ(at_bound.body.size(), static_cast<size_t>(kMaxPictureBytes));
  EXPECT_EQ(at_bound.Header("content-type").value_or(""), "image/gif");
  HttpResponse past = Picture(Item(2, 3), ada_);
  EXPECT_EQ(past.status, 413);
  EXPECT_TRUE(Contains(past.body, over + " bytes")) << past.body.substr(0, 400);
  // The record page still tells its size, and shows no picture it would
  // not be served.
  nlohmann::json lamp = PicturesOf(Get("/Info.asp?t=" + items_ + "&id=1", ada_).body);
  ASSERT_TRUE(lamp.is_array() && lamp.size() == 2);
  EXPECT_EQ(lamp[0]["bytes"], kMaxPictureBytes);
  EXPECT_EQ(lamp[0]["kind"], "gif");
  nlohmann::json chair = PicturesOf(Get("/Info.asp?t=" + items_ + "&id=2", ada_).body);
  ASSERT_TRUE(chair.is_array() && chair.size() == 2);
  EXPECT_EQ(chair[0]["bytes"], kMaxPictureBytes + 1);
  EXPECT_EQ(chair[0]["kind"], "");
}

// SQLite keeps whatever a statement stores in a BLOB column: text and
// numbers too. Each is measured, bounded and served as the bytes it is.
TEST_F(PicturePage, ALooselyTypedValueIsMeasuredAndServedAsItsBytes) {
  if (Postgres()) GTEST_SKIP() << "a bytea column holds bytes only";
  // Half the bound in two-byte letters, and one more: past the bound in
  // bytes, though not in letters.
  std::string letters = std::to_string(kMaxPictureBytes / 2 + 1);
  db_->Run("UPDATE Items SET Photo = 'h\xC3\xA9llo', Manual = 12345 WHERE ItemId = 2;\n"
           "UPDATE Items SET Manual = replace(hex(zeroblob(" + letters + ")), '00', '\xC3\xA9') "
           "WHERE ItemId = 1;");
  struct Case {
    int id, field;
    std::string bytes;
  };
  const Case cases[] = {{2, 3, "h\xC3\xA9llo"}, {2, 4, "12345"}};
  nlohmann::json chair = PicturesOf(Get("/Info.asp?t=" + items_ + "&id=2", ada_).body);
  ASSERT_TRUE(chair.is_array() && chair.size() == 2) << chair;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    HttpResponse answer = Picture(Item(c.id, c.field), ada_);
    EXPECT_EQ(answer.status, 200) << c.field;
    EXPECT_EQ(answer.body, c.bytes) << c.field;
    EXPECT_EQ(answer.Header("content-type").value_or(""), "application/octet-stream");
    EXPECT_EQ(chair[i]["bytes"], c.bytes.size()) << chair[i];
  }
  std::string past = std::to_string(2 * (kMaxPictureBytes / 2 + 1));
  HttpResponse large = Picture(Item(1, 4), ada_);
  EXPECT_EQ(large.status, 413);
  EXPECT_TRUE(Contains(large.body, past + " bytes")) << large.body.substr(0, 400);
  nlohmann::json lamp = PicturesOf(Get("/Info.asp?t=" + items_ + "&id=1", ada_).body);
  ASSERT_TRUE(lamp.is_array() && lamp.size() == 2) << lamp;
  EXPECT_EQ(lamp[1]["bytes"].dump(), past);
}

TEST_F(PicturePage, TheRecordPageListsItsValuesForTheScript) {
  std::string lamp = Get("/Info.asp?t=" + items_ + "&id=1", ada_).body;
  nlohmann::json expected = nlohmann::json::parse(
      R"([{"field":3,"line":2,"caption":"Photo","href":"Picture.asp?t=)" + items_ +
      R"(&id=1&f=3","bytes":19,"kind":"gif"},)"
      R"({"field":4,"line":3,"caption":"Manual","href":"Picture.asp?t=)" + items_ +
      R"(&id=1&f=4","bytes":9,"kind":""}])");
  EXPECT_EQ(PicturesOf(lamp), expected);
  // The component's own markup still shows "-" for each.
  EXPECT_EQ(Count(lamp, ">-</td>"), 2u) << lamp;
  // A Null is left out; the hidden field is never listed.
  nlohmann::json chair = PicturesOf(Get("/Info.asp?t=" + items_ + "&id=2", ada_).body);
  ASSERT_TRUE(chair.is_array() && chair.size() == 1) << chair;
  EXPECT_EQ(chair[0]["caption"], "Manual");
  EXPECT_EQ(chair[0]["kind"], "");
  // Orders has no binary field: no list at all.
  EXPECT_TRUE(PicturesOf(Get("/Info.asp?t=" + Code(ada_, "Orders") + "&id=1", ada_).body)
                  .is_null());
  // A record that is not there has nothing to list.
  EXPECT_TRUE(PicturesOf(Get("/Info.asp?t=" + items_ + "&id=999", ada_).body).is_null());
}

TEST_F(PicturePage, ExportsLeaveTheBytesOut) {
  const std::string csv_head = "\xEF\xBB\xBF" "Itemid,Name\r\n";
  HttpResponse file = Get("/Export.asp?t=" + items_ + "&go=1&o=ItemId&o2=Asc&format=csv", ada_);
  ASSERT_EQ(file.status, 200) << file.body;
  std::string csv;
  for (int n = 0; file.stream && n < 1000; ++n) {
    std::string piece;
    bool more = file.stream->Next(piece);
    csv += piece;
    if (!more) break;
  }
  EXPECT_EQ(csv, csv_head + "1,lamp\r\n2,chair\r\n");
  HttpResponse json = Get("/Export.asp?t=" + items_ + "&go=1&o=ItemId&o2=Asc&format=json", ada_);
  std::string text;
  for (int n = 0; json.stream && n < 1000; ++n) {
    std::string piece;
    bool more = json.stream->Next(piece);
    text += piece;
    if (!more) break;
  }
  // The keys as the engine keeps the names (PostgreSQL folds them).
  nlohmann::json rows = nlohmann::json::parse(text);
  ASSERT_EQ(rows.size(), 2u) << text;
  for (const auto& row : rows) {
    std::string keys;
    for (const auto& item : row.items()) keys += item.key() + ",";
    EXPECT_TRUE(keys == "ItemId,Name," || keys == "itemid,name,") << text;
  }
  HttpResponse bulk =
      Post("/Action.asp", "t=" + items_ + "&a=3&c=2&id1=1%7Clamp&id2=2%7Cchair&onay=1", ada_);
  ASSERT_EQ(bulk.status, 200) << bulk.body;
  EXPECT_EQ(bulk.body, csv_head + "1,lamp\r\n2,chair\r\n");
}

}  // namespace
}  // namespace tabrix::site::testing
