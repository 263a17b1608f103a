// The server shell: libmicrohttpd listening on one address, handing each
// request to the WebApp. The library bounds what a client can hold: the
// bytes of a request's head, the connections of one address and of all,
// and the time a connection may sit idle; the body parweb reads itself, up
// to kMaxBody.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/result.h"
#include "tools/parweb/web_app.h"

struct MHD_Daemon;

namespace parweb {

struct ListenOptions {
  std::string address = "127.0.0.1";
  int port = 8080;             // 0: any free port
  std::string certificatePem;  // both empty: plain HTTP
  std::string keyPem;
  int perAddress = 64;     // connections at once from one address
  int connections = 1024;  // connections at once from all
  int idleSeconds = 10;    // before an idle connection is closed
  int threads = 4;
};

// Splits "ADDR:PORT" ("[v6]:PORT" for IPv6); false when it is none.
bool parseListen(const std::string& text, std::string& address, int& port);

class HttpServer {
 public:
  HttpServer(WebApp& app, std::function<void(const std::string&)> log) : app_(app), log_(std::move(log)) {}
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  platform::Status start(const ListenOptions& options);
  void stop();
  // The port listened on (the one chosen, when 0 was asked for).
  int port() const { return port_; }

  // The library's parts, reached from its callbacks.
  WebApp& app() { return app_; }
  void log(const std::string& line) { log_(line); }

 private:
  WebApp& app_;
  std::function<void(const std::string&)> log_;
  ListenOptions options_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
};

}  // namespace parweb
