// The object itself: construction, access to the intrinsics, output, and
// the start and end of every table page.
#include "component/tabrix1.h"

#include "host/adodb/connection.h"
#include "host/adodb/recordset.h"
#include "host/scripting/dictionary.h"
#include "host/variant_ops.h"

namespace tabrix {

namespace {

// The back link each page starts with: an image link that steps the browser back one page.
constexpr std::string_view kBackButton =
    "<A href=\"#\" onclick=\"history.back()\"><img src='images/butback.gif' border='0'></a>"
    "&nbsp;<br>";

}  // namespace

// Class_Initialize sets nothing, so every member starts as a default-constructed Variant until the
// hosting page assigns the intrinsics.
Tabrix1::Tabrix1() { Class_Initialize(); }

void Tabrix1::Class_Initialize() {}

tabrix::Session& Tabrix1::SessionObject() const { return ObjectAs<tabrix::Session>(session); }
tabrix::Request& Tabrix1::RequestObject() const { return ObjectAs<tabrix::Request>(Request); }
tabrix::Response& Tabrix1::ResponseObject() const { return ObjectAs<tabrix::Response>(Response); }
tabrix::Server& Tabrix1::ServerObject() const { return ObjectAs<tabrix::Server>(Server); }

Variant Tabrix1::Setting(std::string_view key) const { return SessionObject().Value(key); }

Variant Tabrix1::Param(std::string_view name, bool exact) const {
  Variant value = exact ? RequestObject().ExactItem(name) : RequestObject().Item(name);
  // Only string values are checked. An item such as "a\0b" raises, while a missing item passes
  // through unchanged.
  if (value.IsString() && value.string().find('\0') != std::string::npos)
    RaiseRequestError(kErrInvalidArgument,
                      "the request item \"" + std::string(name) + "\" holds a NUL byte");
  return value;
}

void Tabrix1::Write(std::string_view text) { ResponseObject().Write(text); }

std::shared_ptr<adodb::Recordset> Tabrix1::NewRecordset() const {
  return ObjectRefAs<adodb::Recordset>(ServerObject().CreateObject("ADODB.Recordset"));
}

std::shared_ptr<adodb::Connection> Tabrix1::OpenSiteConnection() const {
  auto connection =
      ObjectRefAs<adodb::Connection>(ServerObject().CreateObject("adodb.connection"));
  // Opened at once on the session's connection string, so the caller gets either an open
  // connection or the failure Open raises.
  connection->Open(Setting("set_dns"));
  return connection;
}

std::shared_ptr<scripting::Dictionary> Tabrix1::NewDictionary() const {
  return ObjectRefAs<scripting::Dictionary>(ServerObject().CreateObject("Scripting.Dictionary"));
}

void Tabrix1::RememberPageAddress(std::string_view copy_key) {
  tabrix::Request& request = RequestObject();
  // Builds an address such as "/Search.asp?t=3". With an empty query string the address still ends
  // in "?".
  Variant address(ConcatText(request.ServerVariables("SCRIPT_NAME")) + "?" +
                  ConcatText(request.ServerVariables("QUERY_STRING")));
  SessionObject().SetValue("lastpage", address);
  // Both keys now hold the same address. copy_key keeps it after a later page overwrites
  // "lastpage".
  SessionObject().SetValue(copy_key, SessionObject().Value("lastpage"));
}

void Tabrix1::OpenRecordset(adodb::Recordset& rs, const std::string& sql, long cursor_type,
                            long lock_type) const {
  rs.Open(Variant(sql), Setting("set_dns"), Variant(cursor_type), Variant(lock_type));
}

Variant Tabrix1::Yaz(const Variant& Gelen) {
  // Any Variant is written as its text form, and Empty is returned as every method's
  // nothing-to-return value.
  ResponseObject().Write(ConcatText(Gelen));
  return Variant();
}

Variant Tabrix1::ALLPagesBegin() {
  BackLink = Variant(kBackButton);
  // The look-up recordset is made directly, not through the Server object;
  // it still reports its SQL to the server's observer when there is one.
  adodb::SqlObserver observer;
  // Server may be unassigned here, or may not be a tabrix::Server. In either case the observer
  // stays empty and no SQL is reported, instead of raising as ServerObject would.
  if (Server.IsObject()) {
    if (auto* server = dynamic_cast<tabrix::Server*>(Server.object().get()))
      observer = server->sql_observer();
  }
  Rs2 = Variant(adodb::NewRecordset(std::move(observer)));
  return Variant();
}

Variant Tabrix1::ALLPagesEnd() {
  // Closes every page with six CR LF pairs, written in two calls.
  Yaz(Variant("\r\n\r\n\r\n"));
  Yaz(Variant("\r\n\r\n\r\n"));
  return Variant();
}

}  // namespace tabrix
