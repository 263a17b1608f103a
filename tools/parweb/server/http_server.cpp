/*
 * Runs a libmicrohttpd daemon and turns its callbacks into calls of WebApp::handle. An Exchange
 * carries one request through them: startExchange allocates it from the raw target, handleRequest
 * fills in the headers on its first call, gathers the body on the next ones and answers after the
 * last, and endExchange frees it. The daemon's threads reach the HttpServer through a raw pointer,
 * so the object must stay where it is until stop() has returned.
 */
#include "tools/parweb/server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdarg>
#include <cstring>

namespace parweb {

namespace {

// Bytes of a connection's memory pool: the request line, all headers, and
// the library's buffers. A head larger than this is refused by the library
// (431, or the connection closed).
constexpr std::size_t kConnectionMemory = std::size_t{16} * 1024;

// One request as it is read.
struct Exchange {
  Request request;
  // Set by the first call of handleRequest, which brings the headers and no body yet.
  bool started = false;
  // Set by send; from then on handleRequest discards what still arrives and queues no second
  // response.
  bool answered = false;
  int status = 0;
};

std::string peerOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "?";
  // Sized for the longest IPv6 text, which also holds any IPv4 text. An address of another family
  // leaves the "?" in place.
  char text[INET6_ADDRSTRLEN] = "?";
  const sockaddr* address = info->client_addr;
  if (address->sa_family == AF_INET) {
    ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
  }
  return text;
}

// A header that was not sent reads as an empty string, so callers cannot tell it from an empty
// one.
std::string header(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

// The raw request target, kept whole: parweb decodes it itself.
void* startExchange(void*, const char* uri, MHD_Connection*) {
  // The library hands this pointer to handleRequest through its state argument; endExchange
  // deletes it.
  auto* exchange = new Exchange;
  const std::string target = uri ? uri : "";
  // Only the first '?' splits: "/a?b=1?2" gives the path "/a" and the query "b=1?2". Without one,
  // find returns npos, substr takes the whole target and the query stays empty.
  const std::size_t question = target.find('?');
  exchange->request.path = target.substr(0, question);
  if (question != std::string::npos) exchange->request.query = target.substr(question + 1);
  return exchange;
}

// The library wants the length of the text after unescaping. Returning the length unchanged leaves
// "%2F" as three characters.
std::size_t keepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

void logFromLibrary(void* server, const char* format, va_list args) {
  char line[512];
  // A message longer than 511 characters is cut, still with its closing zero.
  std::vsnprintf(line, sizeof line, format, args);
  // Library messages may end in a newline, and the log adds its own. The test of n keeps a line of
  // nothing but newlines from being read before its start.
  std::size_t n = std::strlen(line);
  while (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  static_cast<HttpServer*>(server)->log(line);
}

MHD_Result send(MHD_Connection* connection, const Response& response, Exchange& exchange) {
  // The body is copied because the response is a local of answer, gone before the library has
  // finished sending.
  MHD_Response* reply = MHD_create_response_from_buffer(response.body.size(), const_cast<char*>(response.body.data()),
                                                        MHD_RESPMEM_MUST_COPY);
  if (!reply) return MHD_NO;
  MHD_add_response_header(reply, MHD_HTTP_HEADER_CONTENT_TYPE, response.contentType.c_str());
  for (const auto& [name, value] : response.headers) MHD_add_response_header(reply, name.c_str(), value.c_str());
  // Queueing takes the library's own reference, so the destroy below gives up only ours. It is
  // needed when queueing fails too, or the reply would leak.
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(response.status), reply);
  MHD_destroy_response(reply);
  exchange.answered = true;
  exchange.status = response.status;
  return queued;
}

void answer(HttpServer& server, MHD_Connection* connection, Exchange& exchange, MHD_Result& result) {
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const Response response = server.app().handle(exchange.request, now);
  // The refusal text goes to the log alone here; the client gets what the response itself holds.
  if (!response.refusal.empty()) {
    server.log(std::to_string(response.status) + " " + exchange.request.method + " from " + exchange.request.peer +
               ": " + response.refusal);
  }
  result = send(connection, response, exchange);
}

// The library calls this once with the headers, then for each piece of the body with *uploadSize
// above zero, and a last time with zero. On return *uploadSize must say how many bytes were left
// unread, and MHD_NO closes the connection.
MHD_Result handleRequest(void* server, MHD_Connection* connection, const char*, const char* method, const char*,
                         const char* upload, std::size_t* uploadSize, void** state) {
  auto& exchange = *static_cast<Exchange*>(*state);
  auto& shell = *static_cast<HttpServer*>(server);
  Request& request = exchange.request;
  if (exchange.answered) {
    *uploadSize = 0;  // the rest of a refused body is dropped
    return MHD_YES;
  }
  MHD_Result result = MHD_YES;
  if (!exchange.started) {
    exchange.started = true;
    request.method = method ? method : "";
    request.host = header(connection, MHD_HTTP_HEADER_HOST);
    request.origin = header(connection, "Origin");
    request.cookie = header(connection, MHD_HTTP_HEADER_COOKIE);
    request.contentType = header(connection, MHD_HTTP_HEADER_CONTENT_TYPE);
    request.peer = peerOf(connection);
    // A body announced larger than is ever read is refused before it comes.
    const std::string length = header(connection, MHD_HTTP_HEADER_CONTENT_LENGTH);
    // The size test comes first, so a long digit string is refused without being converted:
    // "1000000" has seven characters and counts as too large whatever its value.
    if (length.size() > 6 || (!length.empty() && std::strtoul(length.c_str(), nullptr, 10) > kMaxBody)) {
      request.bodyTooLarge = true;
      answer(shell, connection, exchange, result);
    }
    return result;
  }
  if (*uploadSize > 0) {
    // The inner min keeps the unsigned subtraction from wrapping. With room for 10 bytes, a piece
    // of 15 has 10 appended and max(15, 10) - 10 = 5 left over, which is refused; a piece of 4
    // leaves max(4, 10) - 10 = 0.
    const std::size_t room = kMaxBody - std::min(kMaxBody, request.body.size());
    request.body.append(upload, std::min(room, *uploadSize));
    *uploadSize = std::max(*uploadSize, room) - room;
    if (*uploadSize > 0) {
      // A body sent without its length, grown too large: the library
      // cannot answer in the middle of it, so the connection is closed.
      shell.log("413 " + request.method + " from " + request.peer + ": body too large, sent without a length");
      return MHD_NO;
    }
    return result;
  }
  // No upload bytes on a later call means that the body is complete.
  answer(shell, connection, exchange, result);
  return result;
}

// Runs however the request ended, so an exchange cut off halfway is freed as well.
void endExchange(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  delete static_cast<Exchange*>(*state);
  *state = nullptr;
}

}  // namespace

// address and port are written only on success. "[::1]:8080" has its bracket at index 4, so the
// host is the 3 characters from index 1 and the port text starts at index 6.
bool parseListen(const std::string& text, std::string& address, int& port) {
  std::string host, portText;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    host = text.substr(1, close - 1);
    portText = text.substr(close + 2);
    in6_addr v6{};
    if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  } else {
    // An IPv6 address without brackets is cut at its last colon, and the rest then fails the IPv4
    // test.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    host = text.substr(0, colon);
    portText = text.substr(colon + 1);
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) != 1) return false;
  }
  // One to five digits keep std::stoi from throwing; 99999 gets past this and is stopped by the
  // range test below. Port 0 is let through and means any free port.
  if (portText.empty() || portText.size() > 5 || portText.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  const int value = std::stoi(portText);
  if (value > 65535) return false;
  address = host;
  port = value;
  return true;
}

HttpServer::~HttpServer() { stop(); }

platform::Status HttpServer::start(const ListenOptions& options) {
  // The copy keeps the PEM text alive with this object, since the TLS options below point into it.
  options_ = options;
  sockaddr_storage storage{};
  // The address comes without its port, so a colon can only belong to IPv6.
  const bool v6 = options.address.find(':') != std::string::npos;
  if (v6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&storage);
    a->sin6_family = AF_INET6;
    a->sin6_port = htons(static_cast<std::uint16_t>(options.port));
    if (::inet_pton(AF_INET6, options.address.c_str(), &a->sin6_addr) != 1) {
      return platform::Status::failure("no IPv6 address: " + options.address);
    }
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&storage);
    a->sin_family = AF_INET;
    a->sin_port = htons(static_cast<std::uint16_t>(options.port));
    if (::inet_pton(AF_INET, options.address.c_str(), &a->sin_addr) != 1) {
      return platform::Status::failure("no IPv4 address: " + options.address);
    }
  }
  const bool tls = !options.certificatePem.empty();
  if (tls && MHD_is_feature_supported(MHD_FEATURE_TLS) != MHD_YES) {
    return platform::Status::failure("this libmicrohttpd was built without TLS");
  }
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  if (v6) flags |= MHD_USE_IPv6;
  if (tls) flags |= MHD_USE_TLS;
  // The logger stands first so that it is in place when the later options are read. Each callback
  // travels as an integer, with its closure in the pointer field. A vector is used because the TLS
  // entries are added only when needed.
  std::vector<MHD_OptionItem> items = {
      {MHD_OPTION_EXTERNAL_LOGGER, reinterpret_cast<intptr_t>(&logFromLibrary), this},
      {MHD_OPTION_SOCK_ADDR, 0, &storage},
      {MHD_OPTION_THREAD_POOL_SIZE, options.threads, nullptr},
      {MHD_OPTION_CONNECTION_LIMIT, options.connections, nullptr},
      {MHD_OPTION_PER_IP_CONNECTION_LIMIT, options.perAddress, nullptr},
      {MHD_OPTION_CONNECTION_TIMEOUT, options.idleSeconds, nullptr},
      {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemory), nullptr},
      {MHD_OPTION_LISTEN_BACKLOG_SIZE, 512, nullptr},
      {MHD_OPTION_URI_LOG_CALLBACK, reinterpret_cast<intptr_t>(&startExchange), nullptr},
      {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&endExchange), nullptr},
      {MHD_OPTION_UNESCAPE_CALLBACK, reinterpret_cast<intptr_t>(&keepEscapes), nullptr},
  };
  if (tls) {
    items.push_back({MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(options_.certificatePem.c_str())});
    items.push_back({MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(options_.keyPem.c_str())});
  }
  items.push_back({MHD_OPTION_END, 0, nullptr});
  // The port argument is 0 because the socket address option already carries address and port. The
  // first two null pointers mean that no policy callback screens new connections.
  daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &handleRequest, this, MHD_OPTION_ARRAY, items.data(),
                             MHD_OPTION_END);
  if (!daemon_) {
    return platform::Status::failure("cannot listen on " + options.address + " port " + std::to_string(options.port) +
                                     (tls ? " (or the certificate and key are not usable)" : ""));
  }
  // When port 0 was asked for, only the running daemon knows which one the system chose.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : options.port;
  return {};
}

// MHD_stop_daemon waits for the daemon's threads, so no callback uses this object afterwards.
// Clearing the pointer makes a second call, such as the destructor's after main's, do nothing.
void HttpServer::stop() {
  if (daemon_) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

}  // namespace parweb
