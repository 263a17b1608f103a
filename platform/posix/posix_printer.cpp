/*
 * Delivers a print-out as bytes, either to a file or device or to the standard input of a shell
 * command run for it. begin() opens the destination, write() gathers bytes in pending_ until
 * flushSize is reached, send() pushes them out through a non-blocking descriptor, and end() sends
 * the rest, closes and reports the delivery. Once a step has failed, outcome_ holds the failure,
 * later writes return it and nothing more is sent. SIGPIPE is blocked in the calling thread from
 * begin() to end(), so both belong on the same thread. Commands that outlive their kill go to a
 * process-wide list and are reaped by later calls.
 */
#include "platform/posix/posix_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

std::string systemError(int error) { return std::strerror(error); }

// Writes a limit for a message: 1000 ms gives "1 second", 1500 ms gives "1.5 seconds", 30000 ms
// gives "30 seconds".
std::string describe(std::chrono::milliseconds limit) {
  const auto ms = limit.count();
  if (ms == 1000) return "1 second";
  char text[32];
  std::snprintf(text, sizeof text, "%g seconds", static_cast<double>(ms) / 1000.0);
  return text;
}

// Rounds up, so 0.3 ms left gives 1 and 0 means only that the deadline has passed. The cap of
// 60000 keeps the value within an int; callers loop, so a wait cut short is simply taken up again.
int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return left > 60'000 ? 60'000 : static_cast<int>(left);
}

// Waits until the child has ended, at most until the deadline; true with
// its status when it has been reaped.
bool reapBefore(pid_t child, Clock::time_point deadline, int& status) {
  // A process descriptor becomes readable when the child ends, so poll() can wait for it with a
  // time limit, which waitpid() cannot. Where the call fails, pidfd is -1 and the loop below naps
  // instead.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
  for (;;) {
    const pid_t done = waitpid(child, &status, WNOHANG);
    if (done == child) break;
    if (done < 0 && errno == ECHILD) {
      // Reaped elsewhere (SIGCHLD ignored); its status is gone.
      status = 0;
      break;
    }
    if (done < 0 && errno == EINTR) continue;
    const int wait = millisecondsUntil(deadline);
    // Tested after waitpid(), so a child that has already ended is reaped even when the deadline
    // is past.
    if (wait == 0) {
      if (pidfd >= 0) close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      pollfd ready{pidfd, POLLIN, 0};
      poll(&ready, 1, wait);
    } else {
      // Without process descriptors: look again every 10 ms.
      const timespec nap{0, 10'000'000};
      nanosleep(&nap, nullptr);
    }
  }
  if (pidfd >= 0) close(pidfd);
  return true;
}

// The first lines (up to wanted, empty ones passed over) of what the
// command wrote to its error output.
std::vector<std::string> errorLines(int fd, std::size_t wanted) {
  std::vector<std::string> lines;
  if (fd < 0 || lseek(fd, 0, SEEK_SET) < 0) return lines;
  char buffer[1024];
  // One read of at most 1024 bytes is enough for a message; a failed read gives n = -1, and the
  // loop and the last keep() then add nothing.
  const ssize_t n = read(fd, buffer, sizeof buffer);
  std::string line;
  const auto keep = [&] {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    constexpr std::size_t longest = 120;
    if (line.size() > longest) line.resize(longest);
    if (!line.empty()) lines.push_back(std::move(line));
    line.clear();
  };
  for (ssize_t i = 0; i < n && lines.size() < wanted; ++i) {
    const auto c = static_cast<unsigned char>(buffer[i]);
    if (c == '\n') {
      keep();
      continue;
    }
    // Control characters become spaces, so the text stays on one line of a message; bytes from 128
    // up pass unchanged.
    line.push_back(c < 32 || c == 127 ? ' ' : static_cast<char>(c));
  }
  // Keeps a last line that has no newline after it, as well as one cut off at the end of the
  // buffer.
  if (lines.size() < wanted) keep();
  return lines;
}

// A line without the program's name in front ("parprint: ").
std::string withoutProgramName(const std::string& line) {
  const auto colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return line;
  // "parprint: no paper" has its colon at 8 and gives "no paper". "out of paper: tray 2" stays
  // whole, because the spaces before the colon rule out a program name.
  const bool name = std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == '.';
  });
  return name ? line.substr(colon + 2) : line;
}

// The exit statuses of a command that did not fail but did not print.
constexpr int exitWaiting = 10;
constexpr int exitKept = 11;

// The program's environment with what the print-out is, for the command.
std::vector<std::string> commandEnvironment(const PrintOutLabel& label) {
  std::vector<std::string> entries;
  const std::string kindPrefix = std::string(printKindSetting) + "=";
  const std::string clubPrefix = std::string(printClubSetting) + "=";
  // Inherited values of the two settings are left out, so the command never sees the label of some
  // other print-out: an unnamed kind or an empty club leaves its setting absent.
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    if (text.rfind(kindPrefix, 0) == 0 || text.rfind(clubPrefix, 0) == 0) continue;
    entries.emplace_back(text);
  }
  const char* kind = nullptr;
  switch (label.kind) {
    case PrintOutKind::golferList: kind = "golfer-list"; break;
    case PrintOutKind::handicapCards: kind = "handicap-cards"; break;
    case PrintOutKind::golferRecord: kind = "golfer-record"; break;
    case PrintOutKind::unnamed: break;
  }
  if (kind != nullptr) entries.push_back(kindPrefix + kind);
  std::string club;
  for (const char c : label.club) {
    if (static_cast<unsigned char>(c) >= 32) club.push_back(c);
  }
  if (!club.empty()) entries.push_back(clubPrefix + club);
  return entries;
}

// Shared by every port in the process, so a child left behind by one port can be reaped through
// another, after the first is gone.
std::vector<pid_t>& strays() {
  static std::vector<pid_t> pids;
  return pids;
}

// Commands killed that had not yet ended are reaped here later on.
void reapStrays() {
  auto& pids = strays();
  std::erase_if(pids, [](pid_t pid) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    return done == pid || (done < 0 && errno == ECHILD);
  });
}

}  // namespace

// A setting that is empty counts the same as one that is not set.
std::string printerDestination() {
  const char* setting = std::getenv(printerSetting);
  return setting != nullptr && *setting != '\0' ? setting : defaultPrinter;
}

// Limits are made usable here: a stall limit of 0 or less becomes 1 ms, and a finish limit below
// the stall limit is raised to it. finishLimit_ reads stallLimit_, so stallLimit_ must be declared
// before it in the class.
PosixPrinterPort::PosixPrinterPort(std::string destination, std::chrono::milliseconds stallLimit,
                                   std::chrono::milliseconds finishLimit)
    : destination_(destination.empty() ? defaultPrinter : std::move(destination)),
      stallLimit_(stallLimit.count() > 0 ? stallLimit : std::chrono::milliseconds(1)),
      finishLimit_(std::max(finishLimit, stallLimit_)) {}

PosixPrinterPort::~PosixPrinterPort() {
  if (fd_ >= 0 || child_ >= 0 || sigpipeHeld_) (void)end();
  reapStrays();
}

std::string PosixPrinterPort::name() const { return isCommand() ? destination_.substr(1) : destination_; }

Status PosixPrinterPort::fail(std::string reason) {
  outcome_ = Status::failure(std::move(reason));
  return outcome_;
}

// A print-out still open is ended first and its result dropped. The label is stored before the
// opening because startCommand() puts it in the environment, and SIGPIPE is held only after the
// opening succeeds, so a failed begin() leaves the signal mask as it was.
Status PosixPrinterPort::begin(const PrintOutLabel& label) {
  if (fd_ >= 0 || child_ >= 0 || sigpipeHeld_) (void)end();
  reapStrays();
  outcome_ = {};
  pending_.clear();
  label_ = label;
  delivery_ = {};
  if (Status opened = isCommand() ? startCommand() : openFile(); !opened) return opened;
  holdSigpipe();
  pending_.reserve(flushSize);
  return Status();
}

// With SIGPIPE blocked, writing to a command that has gone gives EPIPE, which failedWrite() can
// report, instead of ending the program. A SIGPIPE already pending is noted, since it is not ours
// to swallow.
void PosixPrinterPort::holdSigpipe() {
  sigemptyset(&sigpipe_);
  sigaddset(&sigpipe_, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &sigpipe_, &maskBefore_);
  sigset_t pending;
  sigpending(&pending);
  sigpipePendingBefore_ = sigismember(&pending, SIGPIPE) == 1;
  sigpipeHeld_ = true;
}

void PosixPrinterPort::releaseSigpipe() {
  if (!sigpipeHeld_) return;
  sigset_t pending;
  // A SIGPIPE raised by our own writes must be taken off before the old mask returns, or it would
  // be delivered at that moment. The zero timeout means this never waits.
  if (!sigpipePendingBefore_ && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
    const timespec none{0, 0};
    while (sigtimedwait(&sigpipe_, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &maskBefore_, nullptr);
  sigpipeHeld_ = false;
}

Status PosixPrinterPort::openFile() {
  // O_NONBLOCK lets send() apply its stall limit instead of hanging in write(), O_APPEND adds to
  // what a file already holds, and O_NOCTTY keeps a terminal device from becoming the controlling
  // terminal.
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // A device that is not there is a missing printer, never a new file.
  if (destination_.rfind("/dev/", 0) != 0) flags |= O_CREAT;
  fd_ = open(destination_.c_str(), flags, 0644);
  if (fd_ < 0) return fail("The printer could not be opened: " + destination_ + ": " + systemError(errno));
  return {};
}

Status PosixPrinterPort::startCommand() {
  const std::string command = name();
  if (command.find_first_not_of(" \t") == std::string::npos) {
    return fail(std::string("No printer command follows the \"|\" of ") + printerSetting + ".");
  }
  int input[2];
  // Close-on-exec keeps the write end out of other programs started meanwhile; a copy held there
  // would keep the command from ever seeing the end of its input.
  if (pipe2(input, O_CLOEXEC) != 0) {
    return fail("The printer command could not be started: " + systemError(errno));
  }
  // A small pipe makes the wait for progress follow the command's reading.
  (void)fcntl(input[1], F_SETPIPE_SZ, 4096);
  // A memory file takes any error output without a reader, where a pipe could fill and block the
  // command. Without one, errors go to /dev/null and messages name the command instead.
  errorsFd_ = memfd_create("pardesk-printer-errors", MFD_CLOEXEC);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  if (errorsFd_ >= 0) {
    posix_spawn_file_actions_adddup2(&actions, errorsFd_, 2);
  } else {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // Must stay the last action: the earlier ones still need input[0] and errorsFd_, which this
  // closes in the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  // Blocked and ignored signals survive an exec, so the command is given an empty mask and the
  // default SIGPIPE, whatever this program has set.
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  // Its own process group, so that a hung command goes with its children.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Each attribute set above takes effect only because its flag is named here. The group number
  // equals the child's pid, which is why finishCommand() can kill -child_.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::string shell = "sh";
  std::string option = "-c";
  std::string text = command;
  char* argv[] = {shell.data(), option.data(), text.data(), nullptr};
  std::vector<std::string> environment = commandEnvironment(label_);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  // envp points into the strings of environment, which must stay unchanged until posix_spawn()
  // returns.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  // The error comes back as the return value, not in errno. A misspelled command still starts the
  // shell, so it shows up only later, as an exit status in finishCommand().
  const int started = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // While this program kept a read end open, a command that had ended would never cause EPIPE,
  // only a full pipe and a stall.
  close(input[0]);
  if (started != 0) {
    close(input[1]);
    closeAll();
    return fail("The printer command could not be started: " + systemError(started));
  }
  child_ = pid;
  // Only the write end is made non-blocking; the command's end is a separate open file description
  // and keeps its ordinary blocking reads.
  fd_ = input[1];
  (void)fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  return {};
}

Status PosixPrinterPort::write(std::string_view bytes) {
  if (outcome_.ok() && fd_ >= 0 && pending_.size() + bytes.size() < flushSize) {
    pending_.append(bytes);  // the usual case, kept short
    return {};
  }
  return hold(bytes);
}

Status PosixPrinterPort::flush() { return sendHeld(); }

Status PosixPrinterPort::hold(std::string_view bytes) {
  if (!outcome_) return outcome_;
  if (fd_ < 0) return fail("The printer was not opened.");
  pending_.append(bytes);
  if (pending_.size() < flushSize) return {};
  return sendHeld();
}

Status PosixPrinterPort::sendHeld() {
  if (!outcome_) return outcome_;
  if (pending_.empty()) return {};
  // The buffer is emptied even after a failure, as outcome_ then stops all further sending.
  Status sent = send(pending_);
  pending_.clear();
  return sent;
}

Status PosixPrinterPort::send(std::string_view bytes) {
  // The limit is on time without progress, not on the whole print-out: every accepted byte starts
  // it anew, so with a limit of 30 seconds a slow printer may still take many minutes.
  auto deadline = Clock::now() + stallLimit_;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      deadline = Clock::now() + stallLimit_;
      continue;
    }
    // A write that takes nothing is treated as a full printer, so the loop waits for room instead
    // of spinning.
    const int error = n < 0 ? errno : EAGAIN;
    if (error == EINTR) continue;
    if (error != EAGAIN && error != EWOULDBLOCK) return failedWrite(error);
    if (Status room = waitForRoom(deadline); !room) return room;
  }
  return {};
}

Status PosixPrinterPort::waitForRoom(Clock::time_point deadline) {
  const int wait = millisecondsUntil(deadline);
  if (wait == 0) {
    return fail((isCommand() ? "The printer command took no bytes for " : "The printer took no bytes for ") +
                describe(stallLimit_) + ": " + name());
  }
  pollfd ready{fd_, POLLOUT, 0};
  // A poll that times out or is interrupted is no failure here: send() tries the write again, and
  // the next call finds the deadline past if there is still no room.
  if (poll(&ready, 1, wait) < 0 && errno != EINTR) {
    return fail("The printer stopped taking bytes: " + name() + ": " + systemError(errno));
  }
  return {};
}

Status PosixPrinterPort::failedWrite(int error) {
  if (isCommand() && error == EPIPE) {
    // The command has stopped reading; how it ended tells why.
    if (Status finished = finishCommand(false); !finished) return finished;
    return fail("The printer command stopped reading before the end: " + name());
  }
  return fail("The printer stopped taking bytes: " + name() + ": " + systemError(error));
}

// Closes the command's input, waits for it to end and turns its exit into outcome_ or delivery_.
// With abandon set, after an earlier failure, the whole group is killed at once and that failure
// remains the result.
Status PosixPrinterPort::finishCommand(bool abandon) {
  // Closing comes before waiting, since a command that reads to the end of its input would
  // otherwise never finish.
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (child_ < 0) {
    closeAll();
    return outcome_;
  }
  if (abandon) kill(-child_, SIGKILL);
  int status = 0;
  bool timedOut = false;
  if (!reapBefore(child_, Clock::now() + (abandon ? stallLimit_ : finishLimit_), status)) {
    timedOut = true;
    // The child has not been reaped yet, so its number still belongs to it. It gets one more
    // second to go, then is left to reapStrays().
    kill(-child_, SIGKILL);
    if (!reapBefore(child_, Clock::now() + std::chrono::seconds(1), status)) strays().push_back(child_);
  }
  child_ = -1;
  // Read once the wait is over, so the command's last words are included, and before closeAll()
  // closes the descriptor.
  const std::vector<std::string> lines = errorLines(errorsFd_, 2);
  const std::string errors = lines.empty() ? std::string() : lines.front();
  closeAll();
  if (abandon) return outcome_;
  const std::string detail = ": " + (errors.empty() ? name() : errors);
  if (timedOut) return fail("The printer command did not finish within " + describe(finishLimit_) + ": " + name());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status) && (WEXITSTATUS(status) == exitWaiting || WEXITSTATUS(status) == exitKept)) {
    // Not printed now, but not lost either: the command says why (and
    // where it keeps the print-out).
    delivery_.state = WEXITSTATUS(status) == exitWaiting ? Delivery::State::waiting : Delivery::State::kept;
    delivery_.reason = errors.empty() ? name() : withoutProgramName(errors);
    if (delivery_.state == Delivery::State::kept) {
      // With status 11 and the error lines "parprint: printer off" and "parprint: tray file 7",
      // reason is "printer off" and keptAs is "tray file 7".
      delivery_.keptAs = lines.size() > 1 ? withoutProgramName(lines[1]) : std::string();
    }
    return {};
  }
  if (WIFEXITED(status)) {
    return fail("The printer command failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")" + detail);
  }
  if (WIFSIGNALED(status)) {
    return fail("The printer command was stopped by signal " + std::to_string(WTERMSIG(status)) + detail);
  }
  return fail("The printer command failed" + detail);
}

// Sends the held bytes before closing, and lets SIGPIPE go only after the last write. A delivery
// that is waiting or kept is returned as a success; only outcome_ makes it a failure.
Result<Delivery> PosixPrinterPort::end() {
  if (fd_ >= 0) (void)sendHeld();  // a failure is kept in outcome_
  Status ended = finish();
  pending_.clear();
  releaseSigpipe();
  if (!ended) return ended;
  return delivery_;
}

Status PosixPrinterPort::finish() {
  if (child_ >= 0 || (isCommand() && fd_ >= 0)) {
    // Every failure is kept in outcome_, the command's own included.
    (void)finishCommand(!outcome_.ok());
    return outcome_;
  }
  // Reached with nothing open: end() without a begin() is an error, while a failure already
  // recorded is passed on.
  if (fd_ < 0) return outcome_.ok() ? fail("The printer was not opened.") : outcome_;
  const int closed = close(fd_);
  fd_ = -1;
  // close() may be the first to report a failed write. EINTR is passed over, and an earlier
  // failure is not replaced.
  if (closed != 0 && errno != EINTR && outcome_.ok()) {
    return fail("The printer could not finish the print-out: " + destination_ + ": " + systemError(errno));
  }
  return outcome_;
}

// Resetting both descriptors to -1 lets this run again without closing a number that has since
// been reused.
void PosixPrinterPort::closeAll() {
  if (fd_ >= 0) close(fd_);
  if (errorsFd_ >= 0) close(errorsFd_);
  fd_ = -1;
  errorsFd_ = -1;
}

}  // namespace platform
