// parweb: the club's handicap board and each golfer's own record, served
// read-only from the club folder on the club's network.
#include <getopt.h>
#include <malloc.h>
#include <signal.h>
#include <sys/random.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/result.h"
#include "tools/parweb/server/club_source.h"
#include "tools/parweb/server/http_server.h"
#include "tools/parweb/web_app.h"

namespace {

const char* const kUsage =
    "Usage: parweb [OPTIONS] [-C DIR | DIR]\n"
    "Serves the handicap board of the club folder DIR (. when left out) and each\n"
    "golfer's own record after signing in with card number and password. It only\n"
    "reads the folder, and shows a new score within a second of its save.\n"
    "\n"
    "  --listen ADDR:PORT   the address to listen on ([ADDR]:PORT for IPv6; may be\n"
    "                       given more than once; default 127.0.0.1:8080)\n"
    "  --cert FILE          TLS certificate (PEM); with --key the server speaks HTTPS\n"
    "  --key FILE           its private key (PEM); parsetup --web-certificate makes both\n"
    "  --no-board           no board: only the golfers' own pages\n"
    "  --server-name NAME   a name the clients use for this server (the Host header\n"
    "                       must be an IP address, localhost or such a name)\n"
    "  --per-address N      connections at once from one address (default 64)\n"
    "  --idle-seconds N     an idle connection is closed after N seconds (default 10)\n"
    "  -h, --help           this text\n"
    "  --version            the version\n";

// Log lines to the standard error (the journal under systemd), at most a
// few dozen a second so that a flood of bad requests cannot fill the disk.
class Log {
 public:
  // The server threads log at the same time, so the counters and the output share one lock. The
  // count of lines left out is printed only when a later line opens a new window; until then it
  // just grows.
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    if (now - windowStart_ >= std::chrono::seconds(1)) {
      if (dropped_ > 0) std::fprintf(stderr, "parweb: %d log lines left out\n", dropped_);
      windowStart_ = now;
      inWindow_ = 0;
      dropped_ = 0;
    }
    if (++inWindow_ > kPerSecond) {
      ++dropped_;
      return;
    }
    std::fprintf(stderr, "parweb: %s\n", text.c_str());
  }

 private:
  static constexpr int kPerSecond = 40;
  std::mutex mutex_;
  std::chrono::steady_clock::time_point windowStart_{};
  int inWindow_ = 0;
  int dropped_ = 0;
};

// 32 random bytes as base64url: a session token.
std::string randomToken() {
  unsigned char bytes[32];
  std::size_t got = 0;
  // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes on
  // until all 32 are there.
  while (got < sizeof bytes) {
    const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string token;
  // bits is a queue whose lowest held bits are still to be written; older bits above them are
  // masked off or shifted out. The first byte leaves 2 bits waiting, the second makes 10, of which
  // 6 go out and 4 stay.
  unsigned bits = 0;
  int held = 0;
  for (unsigned char b : bytes) {
    bits = (bits << 8) | b;
    held += 8;
    while (held >= 6) {
      held -= 6;
      token += alphabet[(bits >> held) & 63U];
    }
  }
  // 32 bytes are 256 bits: 42 full characters and 4 bits over. Those are shifted up by 2 to fill a
  // last character, so a token has 43 characters and no padding.
  if (held > 0) token += alphabet[(bits << (6 - held)) & 63U];
  return token;
}

// Collects at most 1 MiB, so a path that never ends, such as a device, cannot fill the memory. A
// successful result is never empty, since it must contain a BEGIN mark; main relies on that when
// it takes a non-empty certificate to mean TLS.
platform::Result<std::string> readPem(const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return platform::Status::failure("cannot read " + path);
  std::string out;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && out.size() < 1 << 20) out.append(buffer, n);
  std::fclose(file);
  if (out.find("-----BEGIN") == std::string::npos) return platform::Status::failure(path + " holds no PEM text");
  return out;
}

// cert and key are paths here; main reads the PEM text itself into strings of its own.
struct Options {
  std::vector<std::string> listen;
  std::string cert, key, folder = ".";
  bool board = true;
  std::vector<std::string> names;
  int perAddress = 64;
  int idleSeconds = 10;
};

// Returns the exit status, so that a caller can report and leave in one statement.
int usageError(const std::string& message) {
  std::fprintf(stderr, "parweb: %s\nTry 'parweb --help'.\n", message.c_str());
  return platform::kExitUsage;
}

// A count option's value, 1 to 99999; nothing when it is none.
std::optional<int> countOf(const std::string& text) {
  // At most five digits keep std::stoi in range. Signs and blanks are refused as well, and "0"
  // falls to the test below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int value = std::stoi(text);
  if (value < 1) return std::nullopt;
  return value;
}

// Reads the command line into o; the exit status when the program is not
// to run (help, version, a usage error).
std::optional<int> readOptions(int argc, char** argv, Options& o) {
  // Starting at 1000 keeps these codes apart from the characters getopt_long also returns: 'C',
  // 'h', ':' and '?'.
  enum { kListen = 1000, kCert, kKey, kNoBoard, kName, kPerAddress, kIdle, kVersion };
  static const option longOptions[] = {
      {"listen", required_argument, nullptr, kListen},     {"cert", required_argument, nullptr, kCert},
      {"key", required_argument, nullptr, kKey},           {"no-board", no_argument, nullptr, kNoBoard},
      {"server-name", required_argument, nullptr, kName},  {"per-address", required_argument, nullptr, kPerAddress},
      {"idle-seconds", required_argument, nullptr, kIdle}, {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersion},         {nullptr, 0, nullptr, 0},
  };
  bool folderGiven = false;
  ::opterr = 0;
  // The leading ':' makes a missing value come back as ':' instead of '?', so the two mistakes get
  // their own messages.
  for (int c; (c = ::getopt_long(argc, argv, ":C:h", longOptions, nullptr)) != -1;) {
    // optarg is null for an option without a value, and a std::string must not be built from null.
    const std::string arg = ::optarg ? ::optarg : "";
    switch (c) {
      // --listen and --server-name add up when repeated; for the other options with a value the
      // last one counts.
      case kListen: o.listen.push_back(arg); break;
      case kCert: o.cert = arg; break;
      case kKey: o.key = arg; break;
      case kNoBoard: o.board = false; break;
      case kName: o.names.push_back(arg); break;
      case kPerAddress:
      // Both counts share one check; c then picks the message and the field to set.
      case kIdle: {
        const std::optional<int> count = countOf(arg);
        if (!count) {
          return usageError(std::string(c == kIdle ? "--idle-seconds" : "--per-address") + " takes a number from 1 up");
        }
        (c == kIdle ? o.idleSeconds : o.perAddress) = *count;
        break;
      }
      case 'C':
        o.folder = arg;
        folderGiven = true;
        break;
      case 'h': std::fputs(kUsage, stdout); return 0;
      case kVersion: std::printf("parweb %s\n", PARDESK_VERSION); return 0;
      case ':': return usageError(std::string(argv[::optind - 1]) + " needs a value");
      default: return usageError(std::string("unknown option ") + argv[::optind - 1]);
    }
  }
  // getopt_long has moved the plain arguments behind the options, so they start at optind.
  // folderGiven is also set by -C, which makes "-C a b" an error just like "a b".
  for (int i = ::optind; i < argc; ++i) {
    if (folderGiven) return usageError("only one club folder can be given");
    o.folder = argv[i];
    folderGiven = true;
  }
  // True when exactly one of the two is given.
  if (o.cert.empty() != o.key.empty()) return usageError("--cert and --key go together");
  if (o.listen.empty()) o.listen.emplace_back("127.0.0.1:8080");
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  // The test is whether a status is present, not its value, so the 0 of --help ends the program
  // too.
  if (const std::optional<int> status = readOptions(argc, argv, o)) return *status;
  // Few malloc arenas: the server threads' pages are small and short-lived,
  // and an arena each would keep megabytes apiece.
  mallopt(M_ARENA_MAX, 2);
  // Declared before everything that logs through it: logLine holds a reference, and locals are
  // destroyed in reverse order.
  Log log;
  auto logLine = [&log](const std::string& text) { log.line(text); };
  std::string certificate, key;
  if (!o.cert.empty()) {
    // Pairs each path with the string its text goes to, the certificate first. An unreadable file
    // ends the program before anything listens.
    for (const auto& [path, pem] : {std::pair{&o.cert, &certificate}, std::pair{&o.key, &key}}) {
      platform::Result<std::string> read = readPem(*path);
      if (!read) {
        std::fprintf(stderr, "parweb: %s\n", read.why().c_str());
        return 1;
      }
      *pem = std::move(*read);
    }
  }
  // A folder needs the read right to be listed and the execute right for the files in it to be
  // reached.
  if (::access(o.folder.c_str(), R_OK | X_OK) != 0) {
    std::fprintf(stderr, "parweb: cannot read the club folder %s\n", o.folder.c_str());
    return 1;
  }

  // The signals that end the server are taken by the main thread alone.
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  sigaddset(&ending, SIGHUP);
  // New threads inherit the mask, so this must come before any is started. sigwait below also
  // needs the signals blocked: one left unblocked would end the process by its default action,
  // without the orderly stop.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  // A client that closes early then makes a write fail with an error instead of ending the whole
  // server.
  signal(SIGPIPE, SIG_IGN);

  parweb::ClubSource club(o.folder, logLine);
  // The folder is loaded before it is watched and before any address is opened, so a club that
  // cannot be read stops the start.
  if (const platform::Status loaded = club.load(); !loaded) {
    std::fprintf(stderr, "parweb: cannot read the club folder %s: %s\n", o.folder.c_str(), loaded.why().c_str());
    return 1;
  }
  if (const platform::Status watching = club.watch(); !watching) {
    std::fprintf(stderr, "parweb: %s\n", watching.why().c_str());
    return 1;
  }
  parweb::WebOptions web;
  web.board = o.board;
  web.tls = !certificate.empty();
  web.hostNames = o.names;
  // The app gets a function to fetch the club's state, not a copy made at the start, so newer data
  // can reach it. club must therefore outlive app.
  parweb::WebApp app(
      web, [&club] { return club.current(); }, randomToken);

  // Warnings come before the addresses: an address shown means ready.
  if (!web.tls) {
    std::fprintf(stderr,
                 "parweb: warning: no TLS (--cert and --key): card numbers and passwords of sign-ins cross the "
                 "network unencrypted\n");
  }
  // Declared after log, club and app, so it is destroyed before them. When a later address fails
  // and main returns early, the servers already running are stopped while what their threads use
  // still exists.
  std::vector<std::unique_ptr<parweb::HttpServer>> servers;
  for (const std::string& listen : o.listen) {
    parweb::ListenOptions l;
    if (!parweb::parseListen(listen, l.address, l.port)) {
      return usageError("--listen takes ADDR:PORT (or [ADDR]:PORT), not \"" + listen + "\"");
    }
    l.certificatePem = certificate;
    l.keyPem = key;
    l.perAddress = o.perAddress;
    l.idleSeconds = o.idleSeconds;
    // Kept on the heap because the daemon holds the server's address: the vector may move its
    // pointers as it grows, but the server stays in place.
    auto server = std::make_unique<parweb::HttpServer>(app, logLine);
    if (const platform::Status started = server->start(l); !started) {
      std::fprintf(stderr, "parweb: %s\n", started.why().c_str());
      return 1;
    }
    // IPv6 addresses need their brackets back to make a usable URL, since parseListen took them
    // off.
    const std::string shown = l.address.find(':') != std::string::npos ? "[" + l.address + "]" : l.address;
    std::fprintf(stderr, "parweb: serving %s on %s://%s:%d/\n", o.folder.c_str(), web.tls ? "https" : "http",
                 shown.c_str(), server->port());
    servers.push_back(std::move(server));
  }
  std::fflush(stderr);
  int signal = 0;
  // The main thread sleeps here while the library's threads serve; any of the three signals wakes
  // it.
  sigwait(&ending, &signal);
  std::fprintf(stderr, "parweb: stopping\n");
  // Each stop waits for its daemon's threads, so all requests are over before the locals are
  // destroyed.
  for (auto& server : servers) server->stop();
  return 0;
}
