// The picture page: one stored value of a long binary field, served as the
// picture its bytes say it is, or as a download. It answers exactly whom
// the record page shows the field to, for the row the record page's address
// names.
#include <charconv>
#include <string>

#include "host/error.h"
#include "host/variant_ops.h"
#include "pages/list_page_parts.h"
#include "site/pages/answers.h"
#include "site/pages/hosting_pages.h"
#include "site/pages/page_run.h"
#include "site/pages/picture_kind.h"
#include "site/pages/stored_pictures.h"
#include "values/row_address.h"

namespace tabrix::site {

namespace {

// Request "f": the field's number, a whole number written in digits.
long FieldNumber(Tabrix1& page) {
  std::string text = ConcatText(page.Param("f"));
  long number = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    RaiseRequestError(kErrInvalidArgument,
                      "the request item \"f\" is a field's number, not \"" + text + "\"");
  return number;
}

// The value itself. A picture goes out with its own type; the sandbox and
// nosniff keep a browser from running anything a value holds, and bytes
// that are no picture are only ever saved, never shown.
HttpResponse ValueAnswer(std::string bytes, const std::string& field) {
  HttpResponse response;
  PictureKind kind = PictureKindOf(bytes);
  if (kind == PictureKind::kNone) {
    response.SetHeader("Content-Type", "application/octet-stream");
    response.SetHeader("Content-Disposition",
                       "attachment; filename=\"" + AttachmentName(field, "value", ".bin") + "\"");
  } else {
    response.SetHeader("Content-Type", std::string(PictureMediaType(kind)));
  }
  response.SetHeader("X-Content-Type-Options", "nosniff");
  response.SetHeader("Content-Security-Policy", "sandbox");
  // Who may see a value depends on the session: no shared cache keeps it.
  response.SetHeader("Cache-Control", "private, no-cache");
  response.body = std::move(bytes);
  return response;
}

}  // namespace

HttpResponse ServePicturePage(const SiteContext& site, const HttpRequest& request,
                              SessionStore::Lease& lease) {
  using namespace list_page;
  Session& session = lease.session();
  if (!IsLoggedIn(session)) return RedirectAnswer("Login.asp");
  std::shared_ptr<void> scope = site.guards.page_scope();
  ComponentRun run(site.config, lease.shared_session(),
                   BuildComponentRequest(request, ScriptName(Route::kPicture)));
  Tabrix1& page = run.object();
  std::string menu;
  try {
    menu = run.RunMenu();
    Variant table = run.RequestedTable();
    if (IsEmptyText(table)) {
      run.Close();
      return NotFoundAnswer(menu);
    }
    page.ALLPagesBegin();
    page.CurrentTable = table;
    // Nothing of a table the user may not view is read, not even its fields.
    if (!ToBool(page.YetkiKontrol(table, Variant("V")))) {
      run.Close();
      return RefusedAnswer("You may not see the records of \"" + ConcatText(table) + "\".", menu);
    }
    page.GetTableSpesific(table);
    page.GetFieldList(table);
    long number = FieldNumber(page);
    if (number < 1 || number > FieldTotal(page)) {
      run.Close();
      return StatusAnswer(404, "No such field",
                          "The table has no field " + std::to_string(number) + ".", menu);
    }
    std::string field = ConcatText(FieldName(page, number));
    if (!Granted(page.YetkiKontrolField(table, Variant(field), Variant("V")))) {
      run.Close();
      return RefusedAnswer("You may not see the field \"" + field + "\".", menu);
    }
    if (!IsLongBinaryField(page, number))
      RaiseRequestError(kErrInvalidArgument, "the field \"" + field + "\" holds no pictures");
    std::string address = ConcatText(page.Param("id"));
    if (address.empty())
      RaiseRequestError(kErrInvalidArgument, "the request item \"id\" names no record");
    std::string condition = row_address::Condition(page, address);
    std::int64_t rows = RowsAt(page, condition);
    if (rows != 1) {
      run.Close();
      return rows == 0 ? StatusAnswer(404, "No such record",
                                      "No record of the table has this address.", menu)
                       : StatusAnswer(409, "More than one record",
                                      "The address names more than one record, so it names no "
                                      "one picture.",
                                      menu);
    }
    StoredValue value = ReadStoredValue(page, field, condition);
    run.Close();
    if (value.null)
      return StatusAnswer(404, "No picture", "The record holds nothing in this field.", menu);
    if (value.too_large())
      return StatusAnswer(413, "Too large",
                          "The value is " + std::to_string(value.bytes) +
                              " bytes, more than this site serves (" +
                              std::to_string(kMaxPictureBytes) + ").",
                          menu);
    return ValueAnswer(std::move(value.data), field);
  } catch (const ScriptError& error) {
    run.Close();
    return ErrorAnswer(error, menu);
  }
}

}  // namespace tabrix::site
