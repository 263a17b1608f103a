// parweb's answers to requests: routing, the refusals, signing in and the
// headers of every answer. Pure: the server shell hands in a request as
// read and sends the response back; the club view and the clock come in
// from outside, so every rule here is tested without a socket.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/parweb/club_view.h"
#include "tools/parweb/sign_in.h"
#include "tools/parweb/web_text.h"

namespace parweb {

inline constexpr const char* kSessionCookie = "parweb_session";
// The largest request body read (a sign-in form is far smaller).
inline constexpr std::size_t kMaxBody = 4096;

struct Request {
  std::string method;
  std::string path;   // as sent, before percent-decoding, without the query
  std::string query;  // as sent, after the "?"
  std::string host;
  std::string origin;  // the Origin header, when sent
  std::string cookie;
  std::string contentType;
  std::string body;
  bool bodyTooLarge = false;  // more than kMaxBody was sent: the body is cut
  std::string peer;           // the client's address
};

struct Response {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Why a request was refused, for the log; empty for an ordinary answer.
  std::string refusal;
};

struct WebOptions {
  bool board = true;                   // false: only the golfers' own pages
  bool tls = false;                    // the cookie is then Secure
  std::vector<std::string> hostNames;  // names the Host header may give
  int perPage = 50;                    // golfers on a page of the board
  int screenRows = 18;                 // on a page of the clubhouse screen
  int screenSeconds = 12;              // before the screen turns its page
};

class WebApp {
 public:
  // club gives the club view as read last; token a new session token.
  WebApp(WebOptions options, std::function<std::shared_ptr<const ClubView>()> club, std::function<std::string()> token);

  // The answer to a request at now (seconds of the system clock).
  Response handle(const Request& request, std::int64_t now);

 private:
  Response route(const Request& request, const std::string& path, std::int64_t now);
  // The board's pages and JSON, and the golfer's own.
  Response board(const std::string& path, const FormFields& query, const ClubView& club) const;
  Response own(const Request& request, const std::string& path, const FormFields& query, const ClubView& club,
               std::int64_t now);
  Response signIn(const Request& request, const ClubView& club, std::int64_t now);
  // The golfer of the request's session, if it has a live one.
  const Golfer* signedIn(const Request& request, const ClubView& club, std::int64_t now);
  std::string sessionCookie(const std::string& token, bool clear) const;

  WebOptions options_;
  std::function<std::shared_ptr<const ClubView>()> club_;
  SignInLimits limits_;
  Sessions sessions_;
};

}  // namespace parweb
