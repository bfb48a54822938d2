// What the site's script needs to draw the record page's long binary
// fields, which the component writes as "-": for each such field the
// viewer may see and the record holds a value in, its line in the record's
// table, caption, size, kind and the Picture.asp address of the value.
#pragma once

#include <string>

#include "component/tabrix1.h"

namespace tabrix::site {

// `<script type="application/json" id="tabrix-pictures">[...]</script>`
// after Info ran for the record at `record_id` of the table whose code is
// `code`; "" when the user may not view the table, it has no such field,
// or the address does not find exactly one row. Each item:
// {"field": N, "line": L, "caption": ..., "href": "Picture.asp?...",
//  "bytes": size, "kind": "gif" | "png" | "jpeg" | "webp" | ""}; the kind
// is "" for other bytes and for a value too large to be served.
std::string RecordPicturesScript(Tabrix1& page, const Variant& code, const Variant& record_id);

}  // namespace tabrix::site
