#include "platform/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/kitty_keys.h"
#include "platform/terminal/screen_renderer.h"

namespace platform {
namespace {

// Everything the signal handlers use lives here, set up before the handlers
// are installed; they call only functions that are safe in a handler.
termios g_saved{};
termios g_raw{};
std::atomic<bool> g_active{false};       // the terminal is in our modes
std::atomic<bool> g_kittyPushed{false};  // our kitty keyboard flags are pushed
std::atomic<bool> g_redraw{false};       // the window changed or the program continued
std::atomic<int> g_wakeFd{-1};           // write end of the self-pipe
bool g_atExitInstalled = false;

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGTSTP, SIGWINCH};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction g_previous[kSignalCount];

// Alternate screen, autowrap off (writing the last cell must not scroll),
// cursor hidden.
constexpr char kEnterModes[] = "\x1b[?1049h\x1b[?7l\x1b[?25l";
// Primary device attributes, asked after the kitty flags query: every
// terminal answers it, so a missing first answer means no kitty protocol.
constexpr char kDeviceAttributesQuery[] = "\x1b[c";
// CAN ends any sequence a signal cut short in the middle.
constexpr char kCancel[] = "\x18";
constexpr char kLeaveModes[] = "\x1b[0m\x1b[2J\x1b[H\x1b[?25h\x1b[?7h\x1b[?1049l";

// How long start() waits at most for the terminal's answer to the probe.
constexpr std::chrono::milliseconds kProbeWait{500};

std::size_t writeRaw(int fd, const char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd out{fd, POLLOUT, 0};
      if (::poll(&out, 1, 1000) <= 0) break;
    } else if (!(n < 0 && errno == EINTR)) {
      break;
    }
  }
  return done;
}

std::size_t writeLiteral(std::string_view text) { return writeRaw(STDOUT_FILENO, text.data(), text.size()); }
template <std::size_t N>
std::size_t writeLiteral(const char (&text)[N]) {
  return writeRaw(STDOUT_FILENO, text, N - 1);
}

// Puts the terminal back as it was, sending `leaving` to undo the output
// modes; only the first caller does anything.
std::size_t restoreTerminal(std::string_view leaving = kLeaveModes) {
  if (!g_active.exchange(false)) return 0;
  std::size_t written = writeLiteral(kCancel);
  if (g_kittyPushed.exchange(false)) written += writeLiteral(kitty::kPopFlags);
  written += writeRaw(STDOUT_FILENO, leaving.data(), leaving.size());
  ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved);
  return written;
}

void wake() {
  const int fd = g_wakeFd.load();
  if (fd >= 0) {
    const char byte = 'w';
    [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  }
}

void setHandler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(sig, &action, nullptr);
}

void onTerminatingSignal(int sig) {
  const int savedErrno = errno;
  restoreTerminal();
  setHandler(sig, SIG_DFL);
  // Still blocked inside the handler: the default action follows on return.
  ::raise(sig);
  errno = savedErrno;
}

void onStopSignal(int sig) {
  const int savedErrno = errno;
  const bool wasActive = g_active.load();
  const bool hadKitty = g_kittyPushed.load();
  restoreTerminal();
  setHandler(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);  // stops here until continued
  setHandler(sig, onStopSignal);
  if (wasActive) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_raw);
    writeLiteral(kEnterModes);
    if (hadKitty) {
      writeLiteral(kitty::kPushProgramFlags);
      g_kittyPushed.store(true);
    }
    g_active.store(true);
    g_redraw.store(true);
    wake();
  }
  errno = savedErrno;
}

void onWindowChange(int) {
  const int savedErrno = errno;
  g_redraw.store(true);
  wake();
  errno = savedErrno;
}

void blockSignals(sigset_t* previous) {
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  ::sigprocmask(SIG_BLOCK, &set, previous);
}

KeyDecoder::Time now() {
  return std::chrono::duration_cast<KeyDecoder::Time>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace

struct TerminalFrontend::Impl {
  explicit Impl(Screen& s) : screen(s), renderer(isLinuxConsole()) {}

  static bool isLinuxConsole() {
    const char* term = std::getenv("TERM");
    return term != nullptr && std::strcmp(term, "linux") == 0;
  }

  void write(std::string_view bytes) { written += writeRaw(STDOUT_FILENO, bytes.data(), bytes.size()); }

  void readWindowSize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
      rows = size.ws_row;
      columns = size.ws_col;
    } else {
      rows = Screen::kRows;
      columns = Screen::kColumns;
    }
  }

  // Takes note of a resize or a continue, and of everything the terminal sent.
  void service() {
    if (wakeRead >= 0) {
      char sink[64];
      while (::read(wakeRead, sink, sizeof sink) > 0) {
      }
    }
    if (g_redraw.exchange(false)) {
      readWindowSize();
      renderer.invalidate();
      frameDue = true;
    }
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
      if (n > 0) {
        decoder.feed(std::string_view(buffer, static_cast<std::size_t>(n)), now());
        if (static_cast<std::size_t>(n) == sizeof buffer) continue;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && errno == EIO) {
        hangUp();
      }
      break;
    }
    decoder.expire(now());
    if (protocol == KeyProtocol::Probing) {
      if (decoder.kittyFlags()) {
        write(kitty::kPushProgramFlags);
        g_kittyPushed.store(true);
        protocol = KeyProtocol::Kitty;
      } else if (decoder.deviceAttributesSeen()) {
        protocol = KeyProtocol::Legacy;
      }
    }
  }

  // The terminal has gone away: nothing can be shown or read any more, so
  // the program ends as it would on the hang-up signal.
  [[noreturn]] void hangUp() {
    restoreTerminal();
    setHandler(SIGHUP, SIG_DFL);
    ::raise(SIGHUP);
    std::_Exit(128 + SIGHUP);
  }

  // Sleeps in poll() until input, a wake-up or the time-out (-1: none).
  void sleep(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      service();
      hangUp();
    }
  }

  Screen& screen;
  ScreenRenderer renderer;
  KeyDecoder decoder;
  bool started = false;
  KeyProtocol protocol = KeyProtocol::Probing;
  int rows = Screen::kRows;
  int columns = Screen::kColumns;
  bool frameDue = true;
  std::uint64_t presentedVersion = 0;
  bool bellDue = false;
  std::uint64_t written = 0;
  int wakeRead = -1;
  int wakeWrite = -1;
};

TerminalFrontend::TerminalFrontend(Screen& screen) : impl_(std::make_unique<Impl>(screen)) {}

TerminalFrontend::~TerminalFrontend() { stop(); }

Status TerminalFrontend::start() {
  Impl& d = *impl_;
  if (d.started) return {};
  auto fail = [](std::string reason) { return Status::failure(std::move(reason)); };
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    return fail("standard input and output must be a terminal");
  }
  if (g_wakeFd.load() >= 0) return fail("the terminal is already in use by this program");
  if (::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
    return fail(std::string("cannot read the terminal settings: ") + std::strerror(errno));
  }
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return fail(std::string("cannot create a pipe: ") + std::strerror(errno));
  }
  d.wakeRead = pipeFds[0];
  d.wakeWrite = pipeFds[1];
  g_wakeFd.store(d.wakeWrite);

  g_raw = g_saved;
  g_raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  g_raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  g_raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  g_raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  g_raw.c_cflag |= CS8;
  // Reads return at once; waiting is done in poll().
  g_raw.c_cc[VMIN] = 0;
  g_raw.c_cc[VTIME] = 0;

  sigset_t previousMask;
  blockSignals(&previousMask);
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction action {};
    action.sa_handler = kSignals[i] == SIGWINCH  ? onWindowChange
                        : kSignals[i] == SIGTSTP ? onStopSignal
                                                 : onTerminatingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(kSignals[i], &action, &g_previous[i]);
  }
  if (!g_atExitInstalled) {
    std::atexit([] { restoreTerminal(); });
    g_atExitInstalled = true;
  }
  g_active.store(true);
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_raw) != 0) {
    const int savedErrno = errno;
    g_active.store(false);
    ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    d.started = true;  // so that stop() undoes the rest
    stop();
    return fail(std::string("cannot set the terminal to raw input: ") + std::strerror(savedErrno));
  }
  d.write(kEnterModes);
  d.write(kitty::kQueryFlags);
  d.write(kDeviceAttributesQuery);
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);

  d.started = true;
  d.protocol = KeyProtocol::Probing;
  d.decoder = KeyDecoder{};  // no answers from an earlier start count
  d.frameDue = true;
  d.renderer.invalidate();
  d.readWindowSize();
  // Wait for the answer to the probe, so that it is not left for whatever
  // reads the terminal next; it normally comes within milliseconds.
  const auto until = std::chrono::steady_clock::now() + kProbeWait;
  while (d.protocol == KeyProtocol::Probing) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    d.sleep(static_cast<int>(left.count()));
    d.service();
  }
  return {};
}

void TerminalFrontend::stop() { stopSending(kLeaveModes); }

bool TerminalFrontend::stopLeavingScreen() {
  Impl& d = *impl_;
  if (!d.started) return false;
  // Back on the normal screen, the whole screen drawn again there; then the
  // cursor goes to the start of the line below it (scrolling the terminal
  // if the screen fills the window).
  std::string leaving = "\x1b[0m\x1b[?1049l";
  d.renderer.invalidate();
  leaving += d.renderer.render(d.screen, d.rows, d.columns);
  const int bottom = std::max(d.rows - Screen::kRows, 0) / 2 + std::min(d.rows, Screen::kRows);
  const bool roomBelow = d.rows > Screen::kRows;
  leaving += "\x1b[0m\x1b[" + std::to_string(bottom) + "H";
  leaving += roomBelow ? "\r\n\x1b[?25h\x1b[?7h" : "\x1b[?7h";
  stopSending(leaving);
  return roomBelow;
}

void TerminalFrontend::stopSending(std::string_view leaving) {
  Impl& d = *impl_;
  if (!d.started) return;
  sigset_t previousMask;
  blockSignals(&previousMask);
  d.written += restoreTerminal(leaving);
  for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  g_wakeFd.store(-1);
  g_redraw.store(false);
  ::close(d.wakeRead);
  ::close(d.wakeWrite);
  d.wakeRead = -1;
  d.wakeWrite = -1;
  d.started = false;
  d.protocol = KeyProtocol::Probing;
  d.bellDue = false;
  ::sigprocmask(SIG_SETMASK, &previousMask, nullptr);
}

void TerminalFrontend::reportError(std::string_view message) {
  stop();
  std::string line(message);
  line += '\n';
  writeRaw(STDERR_FILENO, line.data(), line.size());
}

std::optional<KeyEvent> TerminalFrontend::poll() {
  Impl& d = *impl_;
  if (!d.started) return std::nullopt;
  d.service();
  return d.decoder.next();
}

void TerminalFrontend::waitForInput(std::optional<std::chrono::milliseconds> limit) {
  Impl& d = *impl_;
  if (!d.started) {
    // Nothing to wait on: sleep the time, so a polling caller does not spin.
    std::this_thread::sleep_for(limit.value_or(std::chrono::milliseconds(100)));
    return;
  }
  // What came in first (a resize included), then the frame: a resize noted
  // after the frame leaves a byte on the self-pipe, which ends the sleep.
  d.service();
  present();
  if (d.decoder.hasKeys()) return;
  long long timeout = limit ? std::max<long long>(0, limit->count()) : -1;
  if (const auto deadline = d.decoder.deadline()) {
    const long long untilSettled = std::max<long long>(0, (*deadline - now()).count());
    timeout = timeout < 0 ? untilSettled : std::min(timeout, untilSettled);
  }
  d.sleep(static_cast<int>(std::min<long long>(timeout, INT_MAX)));
  d.service();
}

void TerminalFrontend::present() {
  Impl& d = *impl_;
  if (!d.started) return;
  if (g_redraw.exchange(false)) {
    d.readWindowSize();
    d.renderer.invalidate();
    d.frameDue = true;
  }
  std::string out;
  if (d.frameDue || d.screen.version() != d.presentedVersion) {
    out = d.renderer.render(d.screen, d.rows, d.columns);
    d.presentedVersion = d.screen.version();
    d.frameDue = false;
  }
  if (d.bellDue) {
    out += '\a';
    d.bellDue = false;
  }
  if (!out.empty()) d.write(out);
}

void TerminalFrontend::ringBell() {
  if (impl_->started) impl_->bellDue = true;
}

TerminalFrontend::KeyProtocol TerminalFrontend::keyProtocol() const { return impl_->protocol; }

std::uint64_t TerminalFrontend::bytesWritten() const { return impl_->written; }

void TerminalSound::beep() { frontend_.ringBell(); }

void TerminalSound::play(const Tune& tune) {
  if (std::any_of(tune.tones.begin(), tune.tones.end(), [](const Tone& t) { return t.frequencyHz > 0; })) {
    frontend_.ringBell();
  }
}

}  // namespace platform
