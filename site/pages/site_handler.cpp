/*
 * Builds the request handler that owns a site's session store and static files and sends each
 * request to the page for its route. Construction first rejects a configuration whose session
 * settings name an action with no actions section, then builds the shared State. Handle serves
 * static files and unknown paths before any session work, refuses other methods and cross-origin
 * POSTs, then leases a session, dispatches, stores the session and sets its cookie. Session store
 * failures and other exceptions become error answers instead of escaping.
 */
#include "site/pages/site_handler.h"

#include <charconv>
#include <exception>
#include <iostream>
#include <thread>

#include "host/locale/locale.h"
#include "site/pages/answers.h"
#include "site/pages/export_page.h"
#include "site/pages/hosting_pages.h"
#include "site/pages/router.h"
#include "site/pages/static_files.h"
#include "site/session/database_sessions.h"
#include "site/session/session_store.h"

namespace tabrix::site {

namespace {

SessionStoreOptions StoreOptions(const SiteConfig& config) {
  SessionStoreOptions options;
  options.idle = std::chrono::minutes(config.session_idle_minutes);
  options.cookie_secure = config.cookie_secure;
  options.settings = SiteSettings(config);
  return options;
}

// The database a "database" store keeps its sessions in; null for memory.
// Each worker runs at most one request, and a request holds at most one of
// the store's connections.
std::shared_ptr<SessionBacking> BackingOf(const SiteConfig& config) {
  if (config.session_store_kind != "database") return nullptr;
  DatabaseSessionsOptions options;
  options.idle = std::chrono::minutes(config.session_idle_minutes);
  // With threads unset or zero, one worker per hardware thread is assumed, at least one because
  // hardware_concurrency may report 0. The pool gets one connection more than the workers, so 8
  // workers give 9 connections.
  std::size_t workers = config.threads > 0 ? static_cast<std::size_t>(config.threads)
                                           : std::max(1u, std::thread::hardware_concurrency());
  options.connections.max_connections = workers + 1;
  auto backing = std::make_shared<DatabaseSessions>(
      adodb::postgres::PgParamsFor(SessionDatabase(config)), options);
  try {
    backing->Start();
  } catch (const SessionStoreError& e) {
    // The site still starts; the first session read tries again.
    std::cerr << "tabrix: session store not ready: " << e.what() << "\n";
  }
  return backing;
}

}  // namespace

// Holds what every request shares. config must stay declared first: members are built in
// declaration order, and the session store and static files are built from config after it has
// been moved in.
struct SiteHandler::State {
  State(SiteConfig c, Guards g)
      : config(std::move(c)),
        guards(std::move(g)),
        sessions(StoreOptions(config), BackingOf(config)),
        static_files(config.site_root) {}
  SiteConfig config;
  Guards guards;
  SessionStore sessions;
  StaticFiles static_files;
};

namespace {

// Home, Login, History, Export and Picture have pages of their own. Search, Info, Add, Update and
// Action reach the component through the default case. Static and not-found routes never get here,
// because Handle answers them first.
HttpResponse Dispatch(const SiteContext& site, Route route, const HttpRequest& request,
                      SessionStore::Lease& lease) {
  switch (route) {
    case Route::kHome: return ServeHomePage(site, request, lease);
    case Route::kLogin: return ServeLoginPage(site, request, lease);
    case Route::kHistory: return ServeHistoryPage(site, request, lease);
    case Route::kExport: return ServeExportPage(site, request, lease);
    case Route::kPicture: return ServePicturePage(site, request, lease);
    default: return ServeComponentPage(site, route, request, lease);
  }
}

}  // namespace

void CheckActionsConfigured(const SiteConfig& config) {
  constexpr std::string_view kPrefix = "set_action";
  for (const auto& [key, value] : config.session) {
    // Only keys longer than "set_action" whose first ten letters match it, ignoring case, are
    // looked at. For example, "SET_ACTION3" leaves the digits "3".
    if (key.size() <= kPrefix.size() || !EqualsIgnoreCase(std::string_view(key).substr(0, kPrefix.size()), kPrefix)) continue;
    std::string_view digits = std::string_view(key).substr(kPrefix.size());
    long long number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // A key whose remainder is not wholly a number, such as "set_actionx" or "set_action3x", is
    // skipped rather than rejected. A number too large for long long fails the parse and is
    // skipped too.
    if (ec != std::errc() || end != digits.data() + digits.size()) continue;
    // Throws for the first such key found. "set_action03" and "set_action3" both parse to 3, so
    // both need [actions.3].
    if (!config.actions.contains(number))
      throw ConfigError(config.file.string() + ": the session setting \"" + key +
                        "\" defines action " + std::to_string(number) +
                        ", but there is no [actions." + std::to_string(number) +
                        "] to say what it does");
  }
}

SiteHandler::SiteHandler(SiteConfig config) : SiteHandler(config, DefaultGuards(config)) {}

SiteHandler::SiteHandler(SiteConfig config, Guards guards) {
  // The check runs before State exists, so a bad configuration throws before the session store
  // tries to reach its database.
  CheckActionsConfigured(config);
  state_ = std::make_unique<State>(std::move(config), std::move(guards));
}

SiteHandler::~SiteHandler() = default;

HttpResponse SiteHandler::Handle(const HttpRequest& request) {
  try {
    Route route = RouteOf(request.path);
    if (route == Route::kStatic) return state_->static_files.Serve(request);
    if (route == Route::kNotFound) return NotFoundAnswer("");
    // HEAD goes through the same page as GET and only loses its body at the end, so it gets the
    // same headers, including the session cookie.
    bool head = request.method == "HEAD";
    if (request.method != "GET" && !head && request.method != "POST")
      return MethodNotAllowedAnswer();
    // The origin guard comes before the session: a refused POST touches
    // nothing.
    if (request.method == "POST" && !state_->guards.same_origin(request)) return ForbiddenAnswer();

    SessionStore::Lease lease = state_->sessions.Acquire(request);
    // A stored login outlives a restart; one whose user number now names
    // someone else (the configuration changed) is over.
    if (IsLoggedIn(lease.session()) && !LoginStillNamesItsUser(lease.session())) lease.End();
    SiteContext site{state_->config, state_->guards};
    HttpResponse response = Dispatch(site, route, request, lease);
    // This runs after the page, because the login page may just have logged the user in. It also
    // runs before Finish and SetCookie, which then see the session as discarded.
    if (!IsLoggedIn(lease.session())) lease.DiscardIfNew();
    lease.Finish();  // the values are stored before the cookie names them
    std::string cookie = lease.SetCookie();
    if (!cookie.empty()) response.AddHeader("Set-Cookie", cookie);
    if (head) {
      response.body.clear();
      response.stream.reset();  // a HEAD answer reads no rows
    }
    return response;
  } catch (const SessionStoreError& e) {
    // The busy flag lets the answer tell a busy store apart from other store failures. This
    // handler is listed before the general one so it takes these errors.
    return SessionStoreAnswer(e.what(), e.busy());
  } catch (const std::exception& e) {
    // The message goes only to the log; the client gets the generic answer.
    std::cerr << "tabrix: internal error: " << e.what() << "\n";
    return InternalErrorAnswer();
  }
}

}  // namespace tabrix::site
