// The floor of parweb's load test: the same library (libmicrohttpd, the
// same threads and limits) serving one file's bytes from memory, ready
// made, for every request: what any page of that size costs at the least.
// Usage: bench_parweb_floor FILE PORT
#include <microhttpd.h>
#include <signal.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

MHD_Response* page = nullptr;

MHD_Result answer(void*, MHD_Connection* connection, const char*, const char*, const char*, const char*, std::size_t*,
                  void** state) {
  // The first call of a request only announces it.
  if (*state == nullptr) {
    *state = connection;
    return MHD_YES;
  }
  return MHD_queue_response(connection, MHD_HTTP_OK, page);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: bench_parweb_floor FILE PORT\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  static const std::string bytes{std::istreambuf_iterator<char>(in), {}};
  page = MHD_create_response_from_buffer(bytes.size(), const_cast<char*>(bytes.data()), MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(page, MHD_HTTP_HEADER_CONTENT_TYPE, "text/html; charset=utf-8");
  const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL;
  MHD_Daemon* daemon =
      MHD_start_daemon(flags, static_cast<std::uint16_t>(std::stoi(argv[2])), nullptr, nullptr, &answer, nullptr,
                       MHD_OPTION_THREAD_POOL_SIZE, 4, MHD_OPTION_CONNECTION_LIMIT, 1024, MHD_OPTION_CONNECTION_TIMEOUT,
                       10, MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(16 * 1024),
                       MHD_OPTION_LISTEN_BACKLOG_SIZE, 512, MHD_OPTION_END);
  if (!daemon) {
    std::fprintf(stderr, "bench_parweb_floor: cannot listen on port %s\n", argv[2]);
    return 1;
  }
  std::fprintf(stderr, "floor serving %zu bytes on port %s\n", bytes.size(), argv[2]);
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigprocmask(SIG_BLOCK, &ending, nullptr);
  int signal = 0;
  sigwait(&ending, &signal);
  MHD_stop_daemon(daemon);
  return 0;
}
