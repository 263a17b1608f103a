/*
 * Turns each request into a response in a fixed order: handle checks host, body size, path and
 * method, route picks the page, and handle then adds the common headers to whatever came back. The
 * club view is fetched once per request in route and passed down by reference, so a golfer pointer
 * must not outlive that call. signIn opens a session and sends its token as a cookie; signedIn
 * later turns the cookie back into a golfer for own. Attempt limits and sessions are the state
 * that lasts between requests.
 */
#include "tools/parweb/web_app.h"

#include <charconv>

#include "kiosk/data/unlisted_golfers.h"
#include "tools/parweb/pages.h"
#include "tools/parweb/web_text.h"

namespace parweb {

namespace {

// Inline scripts and styles are blocked by this policy, so a page that needs either must load it
// from this server, as /style.css and /print.js are.
constexpr const char* kSecurityPolicy =
    "default-src 'none'; style-src 'self'; script-src 'self'; img-src 'self'; form-action 'self'; "
    "frame-ancestors 'none'; base-uri 'none'";
// The one answer to every refused sign-in, known card or not.
constexpr const char* kWrongSignIn = "That card number and password do not match a golfer of the club.";

Response page(int status, std::string body) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  return r;
}

// The title and text go to the visitor, while why goes into refusal for the log and never into the
// page.
Response refused(int status, std::string_view title, std::string_view text, std::string why) {
  Response r = page(status, messageHtml(title, text));
  r.refusal = std::move(why);
  return r;
}

// Status 303 makes the browser fetch the target with GET even after a POST, so reloading /me after
// a sign-in does not send the password again.
Response redirect(std::string_view to) {
  Response r;
  r.status = 303;
  r.headers.emplace_back("Location", std::string(to));
  r.body = messageHtml("See other", "This page is elsewhere.");
  return r;
}

Response json(int status, std::string body) {
  Response r;
  r.status = status;
  r.contentType = "application/json";
  r.body = std::move(body);
  return r;
}

// Falls back to page 1 for a missing, malformed, overflowing or non-positive number. The end check
// makes the whole text count: "12" gives 12, but "2x" gives 1. There is no upper bound here, so a
// number past the last page goes on to boardPage.
int pageNumber(const FormFields& query) {
  const std::optional<std::string> text = formValue(query, "page");
  if (!text) return 1;
  int value = 1;
  const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
  if (error != std::errc() || end != text->data() + text->size() || value < 1) return 1;
  return value;
}

// Drops parameters before comparing, so "application/x-www-form-urlencoded; charset=UTF-8" still
// counts as a form. Without a ";" the find gives npos and substr keeps the whole text.
bool isFormBody(const std::string& contentType) {
  const std::string type = upperAscii(contentType.substr(0, contentType.find(';')));
  return type == "APPLICATION/X-WWW-FORM-URLENCODED";
}

// The Origin header of a form sent from another site, or from an opaque
// origin ("null": a sandboxed frame, a data: page); none (older browsers,
// other clients) passes, as the cookie is SameSite=Strict anyway. Pages
// send the referrer to their own origin only, so that browsers send it.
bool foreignOrigin(const Request& request) {
  if (request.origin.empty()) return false;
  const std::size_t scheme = request.origin.find("://");
  if (scheme == std::string::npos) return true;
  return upperAscii(request.origin.substr(scheme + 3)) != upperAscii(request.host);
}

}  // namespace

WebApp::WebApp(WebOptions options, std::function<std::shared_ptr<const ClubView>()> club,
               std::function<std::string()> token)
    : options_(std::move(options)), club_(std::move(club)), sessions_(std::move(token)) {}

Response WebApp::handle(const Request& request, std::int64_t now) {
  Response response;
  if (!hostAllowed(request.host, options_.hostNames)) {
    response = refused(400, "Bad request", "This server does not answer for that name.",
                       "Host header not ours: \"" + forLog(request.host) + "\"");
  } else if (request.bodyTooLarge) {
    response = refused(413, "Too large", "The request is larger than this server reads.", "body too large");
  } else if (const std::optional<std::string> path = cleanPath(request.path); !path) {
    response =
        refused(400, "Bad request", "That is no page of this server.", "hostile path \"" + forLog(request.path) + "\"");
  } else if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
    response = refused(405, "Not allowed", "This server only shows pages.", "method " + forLog(request.method, 20));
    response.headers.emplace_back("Allow", "GET, HEAD, POST");
  } else {
    // path holds a value here, because the branch above took the empty case; a name declared in an
    // if condition stays in scope through the later else branches.
    response = route(request, *path, now);
  }
  // Added after the branches so that refusals and redirects carry these headers as well as
  // ordinary pages.
  response.headers.emplace_back("Content-Security-Policy", kSecurityPolicy);
  response.headers.emplace_back("X-Content-Type-Options", "nosniff");
  response.headers.emplace_back("X-Frame-Options", "DENY");
  response.headers.emplace_back("Referrer-Policy", "same-origin");
  response.headers.emplace_back("Cross-Origin-Opener-Policy", "same-origin");
  response.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  // Only the style sheet and the script may be kept; a golfer's pages are
  // never stored on the way, nor the board, which changes with each score.
  const bool asset = request.path == "/style.css" || request.path == "/print.js";
  // The status test keeps a refusal at an asset's address, such as a POST to /style.css, from
  // being cached for an hour as if it were the style sheet.
  response.headers.emplace_back("Cache-Control", asset && response.status == 200 ? "max-age=3600" : "no-store");
  return response;
}

Response WebApp::route(const Request& request, const std::string& path, std::int64_t now) {
  const bool post = request.method == "POST";
  const std::optional<FormFields> query = parseForm(request.query);
  // Runs before any routing, so a bad escape or more than kMaxFormFields fields in the query is a
  // 400 on every path, even those that ignore the query.
  if (!query) return refused(400, "Bad request", "The address holds a malformed query.", "malformed query");
  if (post && path != "/signin" && path != "/signout") {
    return refused(405, "Not allowed", "Nothing here can be changed.", "POST to " + forLog(path));
  }
  if (path == "/style.css" || path == "/print.js") {
    Response r;
    r.contentType = path == "/style.css" ? "text/css; charset=utf-8" : "text/javascript; charset=utf-8";
    r.body = path == "/style.css" ? styleSheet() : printScript();
    return r;
  }
  // Holding the shared pointer keeps this view alive until the answer is built, even if club_
  // starts handing out a newer one meanwhile. It also means one answer never mixes two views.
  const std::shared_ptr<const ClubView> held = club_();
  static const ClubView empty;
  // Without a view yet, a default-constructed one stands in, so the code below needs no null
  // checks.
  const ClubView& club = held ? *held : empty;
  if (path == "/" || path == "/screen" || path == "/api/board") return board(path, *query, club);
  if (path == "/signin") return post ? signIn(request, club, now) : page(200, signInHtml(club, "", options_.board));
  if (path == "/signout") {
    if (!post) return redirect("/signin");
    // The session is ended on the server as well as in the browser; clearing the cookie alone
    // would leave the token usable by whoever still had a copy.
    if (const auto token = cookieValue(request.cookie, kSessionCookie)) sessions_.end(*token);
    Response r = redirect("/signin");
    r.headers.emplace_back("Set-Cookie", sessionCookie("", true));
    return r;
  }
  if (path == "/me" || path == "/api/me") return own(request, path, *query, club, now);
  return refused(404, "Not found", "There is no such page.", "");
}

Response WebApp::board(const std::string& path, const FormFields& query, const ClubView& club) const {
  // With the board switched off, "/" leads to the sign-in page as the site's entrance, while the
  // screen and the JSON answer 404.
  if (!options_.board) {
    if (path == "/") return redirect("/signin");
    return refused(404, "Not found", "The board is not shown by this server.", "");
  }
  if (path == "/screen") {
    return page(200,
                screenHtml(club, boardPage(club, "", pageNumber(query), options_.screenRows), options_.screenSeconds));
  }
  const std::string search = formValue(query, "q").value_or("");
  const BoardPage shown = boardPage(club, search, pageNumber(query), options_.perPage);
  if (path == "/api/board") return json(200, boardJson(club, shown));
  // The search text shown back on the page is cut to kLongestSearch bytes, so a long query cannot
  // swell the page.
  return page(200, boardHtml(club, shown, search.substr(0, std::min(search.size(), kLongestSearch))));
}

Response WebApp::own(const Request& request, const std::string& path, const FormFields& query, const ClubView& club,
                     std::int64_t now) {
  const Golfer* golfer = signedIn(request, club, now);
  if (!golfer) {
    // A browser is sent to the sign-in form, but a JSON client gets a 401 it can test for instead
    // of a redirect to HTML.
    if (path == "/me") return redirect("/signin");
    return json(401, "{\"error\":\"not signed in\"}\n");
  }
  if (path == "/api/me") return json(200, ownJson(club, *golfer));
  // The field's presence is what counts, not its value: "?print" and "?print=0" both ask for the
  // print form.
  return page(200, ownPageHtml(club, *golfer, formValue(query, "print").has_value()));
}

Response WebApp::signIn(const Request& request, const ClubView& club, std::int64_t now) {
  if (foreignOrigin(request)) {
    return refused(403, "Refused", "A sign-in from another site is refused.",
                   "sign-in from origin \"" + forLog(request.origin) + "\"");
  }
  if (!isFormBody(request.contentType)) {
    return refused(415, "Refused", "A sign-in comes from the sign-in form.",
                   "sign-in body of type \"" + forLog(request.contentType) + "\"");
  }
  const std::optional<FormFields> form = parseForm(request.body);
  if (!form) return refused(400, "Bad request", "The form arrived malformed.", "malformed sign-in form");
  std::int16_t card = 0;  // 0 for a card number that is none: never a golfer's
  // Every unreadable card number becomes 0, so these attempts share one per-card count and still
  // add to the address's own.
  if (!kiosk::parseCardNumber(formValue(*form, "card").value_or(""), card)) card = 0;
  const std::string password = formValue(*form, "password").value_or("");
  const std::string address = addressKey(request.peer);
  // Comes before the password check, so during a lock-out even the right password is turned away
  // and the answer tells nothing about it.
  if (const std::int64_t wait = limits_.secondsLocked(address, card, now); wait > 0) {
    // Rounds up so the visitor is never told too short a wait: 1 to 60 seconds give 1 minute, 61
    // give 2. Retry-After below carries the exact seconds.
    const std::int64_t minutes = (wait + 59) / 60;
    Response r = page(429, signInHtml(club,
                                      "Too many wrong attempts: sign-in is closed for " + std::to_string(minutes) +
                                          (minutes == 1 ? " minute." : " minutes."),
                                      options_.board));
    r.headers.emplace_back("Retry-After", std::to_string(wait));
    r.refusal = "sign-in locked for " + std::to_string(wait) + " s (address " + forLog(address) + ")";
    return r;
  }
  const auto at = card == 0 ? club.byCard.end() : club.byCard.find(card);
  const Golfer* golfer = at == club.byCard.end() ? nullptr : &club.golfers[static_cast<std::size_t>(at->second)];
  // The same check, and so the same time, for an unknown card: against a
  // stand-in that nothing matches.
  const bool matches = passwordMatches(golfer, password);
  // The test of golfer guards the dereference further down, whatever passwordMatches returns for a
  // null one.
  if (!matches || !golfer) {
    limits_.failed(address, card, now);
    Response r = page(200, signInHtml(club, kWrongSignIn, options_.board));
    r.refusal = "wrong sign-in (address " + forLog(address) + ")";
    return r;
  }
  limits_.succeeded(address, card);
  Response r = redirect("/me");
  // The session keeps the password from the golfer's record, not the typed text, because signedIn
  // compares it with the record on each later request.
  r.headers.emplace_back("Set-Cookie", sessionCookie(sessions_.start(card, golfer->password, now), false));
  r.refusal = "";
  return r;
}

// Gives a pointer into club, or nullptr when any link from cookie to session to card to golfer is
// broken. The card is looked up anew in the current view each time, so the session holds no index
// that a new view could make stale.
const Golfer* WebApp::signedIn(const Request& request, const ClubView& club, std::int64_t now) {
  const std::optional<std::string> token = cookieValue(request.cookie, kSessionCookie);
  if (!token || token->empty()) return nullptr;
  const std::optional<Session> session = sessions_.find(*token, now);
  if (!session) return nullptr;
  const auto at = club.byCard.find(session->card);
  if (at == club.byCard.end()) return nullptr;
  const Golfer& golfer = club.golfers[static_cast<std::size_t>(at->second)];
  // A password changed at the kiosk ends the sessions opened with the old one.
  if (golfer.password != session->password) {
    sessions_.end(*token);
    return nullptr;
  }
  return &golfer;
}

std::string WebApp::sessionCookie(const std::string& token, bool clear) const {
  // The token is written as it is, so it must hold no ";" or blanks. Clearing repeats the same
  // name and Path, since a browser replaces a cookie only when those match.
  std::string cookie = std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict";
  if (clear) cookie += "; Max-Age=0";
  // Set only under TLS, because browsers do not send a Secure cookie back over plain HTTP and
  // sign-in would then seem not to hold.
  if (options_.tls) cookie += "; Secure";
  return cookie;
}

}  // namespace parweb
