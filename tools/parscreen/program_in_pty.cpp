/*
 * Runs a program under a pseudo-terminal and passes bytes both ways. start() forks the child, then
 * starts two threads: readOutput() gathers what the program writes in output_, and awaitEnd()
 * waits for its end and stores status_. mutex_ guards both fields; the caller hears of news
 * through wake_ and collects it with takeOutput() and exitStatus(). The threads are independent,
 * so the exit status can appear while output is still unread.
 */
#include "tools/parscreen/program_in_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/parscreen/terminal_model.h"

namespace parscreen {
namespace {

// Output not yet taken beyond this makes the reader wait, so a program that
// writes without end cannot fill the memory.
constexpr std::size_t kMostPendingOutput = 1 << 20;

}  // namespace

// The program is ended first, because reaper_ can be joined only once waitpid() has returned. The
// descriptors are closed last, because the reader uses them until it is joined.
ProgramInPty::~ProgramInPty() {
  if (pid_ > 0 && !exitStatus()) end();
  if (stopWrite_ >= 0) {
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = ::write(stopWrite_, &byte, 1);
  }
  drained_.notify_all();
  if (reader_.joinable()) reader_.join();
  if (reaper_.joinable()) reaper_.join();
  for (int fd : {master_, stopRead_, stopWrite_}) {
    if (fd >= 0) ::close(fd);
  }
}

// Success means only that the child process exists. If execv() fails, the child exits with 127,
// which arrives later through exitStatus(). argv must not be empty.
platform::Status ProgramInPty::start(const std::vector<std::string>& argv, const std::string& term) {
  using platform::Status;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0)
    return Status::failure(std::string("cannot create a pipe: ") + std::strerror(errno));
  stopRead_ = pipeFds[0];
  stopWrite_ = pipeFds[1];
  winsize size{};
  size.ws_row = TerminalModel::kRows;
  size.ws_col = TerminalModel::kColumns;
  // 720 / 80 and 400 / 25 give the program a cell of 9 x 16 pixels.
  size.ws_xpixel = 720;
  size.ws_ypixel = 400;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // The program's standard error is parscreen's (the journal under the
  // kiosk's service): what the program and its libraries report there is
  // never drawn in the window, which shows only what it writes as output.
  const int errors = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid != 0 && errors >= 0) ::close(errors);
  if (pid < 0) return Status::failure(std::string("cannot open a pseudo-terminal: ") + std::strerror(errno));
  if (pid == 0) {
    // Blocked and ignored signals stay so across execv(), so both are put back to their defaults
    // here.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGUSR1, SIGUSR2}) ::signal(sig, SIG_DFL);
    ::setenv("TERM", term.c_str(), 1);
    ::unsetenv("COLUMNS");
    ::unsetenv("LINES");
    if (errors >= 0) ::dup2(errors, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execv(args[0], args.data());
    const int why = errno;
    std::fprintf(stderr, "parscreen: cannot start %s: %s\n", args[0], std::strerror(why));
    std::printf("parscreen: cannot start %s: %s\r\n", args[0], std::strerror(why));
    std::fflush(stdout);
    std::_Exit(127);
  }
  pid_ = pid;
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  reader_ = std::thread([this] { readOutput(); });
  reaper_ = std::thread([this] { awaitEnd(); });
  return {};
}

void ProgramInPty::readOutput() {
  char buffer[65536];
  for (;;) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {stopRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    // Reads on a hang-up too: output still buffered comes first, and the error that ends the loop
    // only after it.
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n > 0) {
      std::unique_lock lock(mutex_);
      const bool wasEmpty = output_.empty();
      output_.append(buffer, static_cast<std::size_t>(n));
      // Only the step from empty to non-empty wakes the caller, who must take the output to be
      // woken again. mutex_ is held here, so wake_ must not call a method that locks it.
      if (wasEmpty) wake_();
      // The check follows the append, so output_ can pass the limit by up to one buffer. While
      // this waits the terminal is not read, and the program's own writes block in the end.
      drained_.wait(lock, [this] { return output_.size() < kMostPendingOutput || stopRequested(); });
      if (stopRequested()) return;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      // EIO: every program holding the terminal has closed it.
      return;
    }
  }
}

bool ProgramInPty::stopRequested() const {
  pollfd fd{stopRead_, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0;
}

void ProgramInPty::awaitEnd() {
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      status = 0;
      break;
    }
  }
  // An exit with 3 gives 3; an end by SIGTERM (15) gives 143.
  const int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  {
    std::lock_guard lock(mutex_);
    status_ = code;
  }
  ended_.notify_all();
  wake_();
}

std::string ProgramInPty::takeOutput() {
  std::string out;
  {
    std::lock_guard lock(mutex_);
    out.swap(output_);
  }
  drained_.notify_all();
  return out;
}

bool ProgramInPty::outputWaiting() const {
  std::lock_guard lock(mutex_);
  return !output_.empty();
}

void ProgramInPty::send(std::string_view bytes) {
  if (master_ < 0 || bytes.empty()) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (!(n < 0 && errno == EINTR)) {
      // master_ is non-blocking, so a full terminal buffer ends up here and the rest is dropped
      // instead of stalling the caller.
      return;
    }
  }
}

std::optional<int> ProgramInPty::exitStatus() const {
  std::lock_guard lock(mutex_);
  return status_;
}

int ProgramInPty::end(std::chrono::milliseconds grace) {
  if (pid_ <= 0) return 0;
  std::unique_lock lock(mutex_);
  if (!status_) {
    // The program leads the terminal's session: its process group is its pid.
    ::kill(-pid_, SIGTERM);
    ::kill(pid_, SIGTERM);
    // Waiting releases mutex_, which awaitEnd() needs to store the status.
    if (!ended_.wait_for(lock, grace, [this] { return status_.has_value(); })) {
      ::kill(-pid_, SIGKILL);
      ::kill(pid_, SIGKILL);
      ended_.wait(lock, [this] { return status_.has_value(); });
    }
  }
  return *status_;
}

}  // namespace parscreen
