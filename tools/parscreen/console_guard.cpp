/*
 * Holds a virtual console by putting its switching under this process's control and turning the
 * kernel's keyboard handling off. engage() saves both modes before it changes them, and
 * restoreConsole() puts them back from the destructor, from a failed engage() or at normal exit.
 * The state is global because signal and exit handlers can be passed no object, so it serves one
 * console at a time.
 */
#include "tools/parscreen/console_guard.h"

#include <linux/kd.h>
#include <linux/vt.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace parscreen {
namespace {

std::atomic<int> g_consoleFd{-1};
std::atomic<long> g_savedKeyboardMode{-1};
vt_mode g_savedVtMode{};
bool g_atExitInstalled = false;

// The kernel asks before switching away: the answer is no.
void refuseRelease(int) {
  // The signal may arrive between a system call and the reading of its errno, so the handler
  // leaves errno as it found it.
  const int saved = errno;
  const int fd = g_consoleFd.load();
  if (fd >= 0) ::ioctl(fd, VT_RELDISP, 0);
  errno = saved;
}

void acknowledgeAcquire(int) {
  const int saved = errno;
  const int fd = g_consoleFd.load();
  if (fd >= 0) ::ioctl(fd, VT_RELDISP, VT_ACKACQ);
  errno = saved;
}

void restoreConsole() {
  // The exchange lets only the first caller restore; later calls see -1 and do nothing.
  const int fd = g_consoleFd.exchange(-1);
  if (fd < 0) return;
  ::ioctl(fd, VT_SETMODE, &g_savedVtMode);
  const long mode = g_savedKeyboardMode.exchange(-1);
  if (mode >= 0) ::ioctl(fd, KDSKBMODE, mode);
}

}  // namespace

platform::Result<std::unique_ptr<ConsoleGuard>> ConsoleGuard::engage(int fd) {
  using platform::Status;
  vt_stat state{};
  if (fd < 0 || ::ioctl(fd, VT_GETSTATE, &state) != 0) {
    return Status::failure("not on a virtual console");
  }
  std::unique_ptr<ConsoleGuard> guard(new ConsoleGuard);
  guard->fd_ = fd;
  long mode = 0;
  if (::ioctl(fd, KDGKBMODE, &mode) != 0 || ::ioctl(fd, VT_GETMODE, &g_savedVtMode) != 0) {
    return Status::failure(std::string("cannot read the console's modes: ") + std::strerror(errno));
  }
  g_savedKeyboardMode.store(mode);
  // Set before any mode changes, since restoreConsole() and the handlers do nothing without it.
  g_consoleFd.store(fd);
  if (!g_atExitInstalled) {
    std::atexit(restoreConsole);
    g_atExitInstalled = true;
  }
  guard->modeSet_ = true;
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = refuseRelease;
  ::sigaction(SIGUSR1, &action, nullptr);
  action.sa_handler = acknowledgeAcquire;
  ::sigaction(SIGUSR2, &action, nullptr);
  // The handlers must be in place by now: the default action of both signals ends the process.
  vt_mode process{};
  process.mode = VT_PROCESS;
  process.relsig = SIGUSR1;
  process.acqsig = SIGUSR2;
  if (::ioctl(fd, VT_SETMODE, &process) != 0) {
    restoreConsole();
    return Status::failure(std::string("cannot hold the console against switching: ") + std::strerror(errno));
  }
  // With the kernel's keyboard off, its keymap acts on no key: neither the
  // reboot on Ctrl+Alt+Del nor the console switch keys.
  if (::ioctl(fd, KDSKBMODE, K_OFF) != 0) {
    restoreConsole();
    return Status::failure(std::string("cannot take the console's keyboard: ") + std::strerror(errno));
  }
  return guard;
}

ConsoleGuard::~ConsoleGuard() {
  if (modeSet_) restoreConsole();
}

}  // namespace parscreen
