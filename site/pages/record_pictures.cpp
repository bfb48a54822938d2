#include "site/pages/record_pictures.h"

#include <nlohmann/json.hpp>

#include "host/variant_ops.h"
#include "site/pages/field_kinds.h"
#include "site/pages/picture_kind.h"
#include "site/pages/stored_pictures.h"
#include "values/row_address.h"

namespace tabrix::site {

std::string RecordPicturesScript(Tabrix1& page, const Variant& code, const Variant& record_id) {
  if (!ToBool(page.YetkiKontrol(page.CurrentTable, Variant("V")))) return "";
  std::vector<PictureField> fields = ShownPictureFields(page);
  if (fields.empty()) return "";
  std::string condition = row_address::Condition(page, ConcatText(record_id));
  // The page shows several rows for such an address, and Picture.asp
  // serves none of them.
  if (RowsAt(page, condition) != 1) return "";
  std::vector<StoredValue> heads = ReadValueHeads(page, fields, condition);
  Server& server = page.ServerObject();
  std::string base = "Picture.asp?t=" + server.URLEncode(ConcatText(code)) +
                     "&id=" + server.URLEncode(ConcatText(record_id)) + "&f=";
  nlohmann::json items = nlohmann::json::array();
  for (size_t i = 0; i < fields.size() && i < heads.size(); ++i) {
    if (heads[i].null) continue;  // nothing to show for a Null
    // A value past the bound is never served: no thumbnail asks for it, and
    // its link leads to the page that says so.
    PictureKind kind = heads[i].too_large() ? PictureKind::kNone : PictureKindOf(heads[i].data);
    items.push_back({{"field", fields[i].number},
                     {"line", fields[i].line},
                     {"caption", fields[i].caption},
                     {"href", base + std::to_string(fields[i].number)},
                     {"bytes", heads[i].bytes},
                     {"kind", std::string(PictureKindName(kind))}});
  }
  if (items.empty()) return "";
  return JsonScriptElement("tabrix-pictures", items);
}

}  // namespace tabrix::site
