/*
 * Maps request paths to routes through one table of page scripts, and uses the same table to give
 * each route its script name back, so both lookups agree on the nine pages listed.
 */
#include "site/pages/router.h"

#include "host/locale/locale.h"

namespace tabrix::site {

namespace {

struct PageRoute {
  std::string_view script;
  Route route;
};

constexpr PageRoute kPages[] = {
    {"/Login.asp", Route::kLogin},   {"/Search.asp", Route::kSearch},
    {"/Info.asp", Route::kInfo},     {"/Add.asp", Route::kAdd},
    {"/Update.asp", Route::kUpdate}, {"/Action.asp", Route::kAction},
    {"/History.asp", Route::kHistory}, {"/Export.asp", Route::kExport},
    {"/Picture.asp", Route::kPicture},
};

}  // namespace

Route RouteOf(std::string_view path) {
  if (path == "/") return Route::kHome;
  for (const PageRoute& page : kPages)
    if (EqualsIgnoreCase(path, page.script)) return page.route;
  // Checked only after the page table. A path is static only with the trailing slash, so "/assets"
  // alone is not found.
  if (path.starts_with("/assets/") || path.starts_with("/images/")) return Route::kStatic;
  return Route::kNotFound;
}

std::string_view ScriptName(Route route) {
  for (const PageRoute& page : kPages)
    if (page.route == route) return page.script;
  // Routes with no script in the table (home, static, not found) give the site root.
  return "/";
}

}  // namespace tabrix::site
