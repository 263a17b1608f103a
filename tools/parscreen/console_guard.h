// On the bare Linux console (no desktop), the kernel's own keyboard actions
// would reboot the machine on Ctrl+Alt+Del and switch consoles on Alt+Fn.
// While a guard lives, the console's keyboard is off for the kernel (the
// window reads the keys from the input devices) and switching away from the
// console is refused; both are put back when it ends.
#pragma once

#include <memory>

#include "platform/result.h"

namespace parscreen {

class ConsoleGuard {
 public:
  // Takes hold of the virtual console on the terminal fd (normally the
  // controlling terminal). Fails, with the reason, when fd is no virtual
  // console or the console cannot be changed.
  static platform::Result<std::unique_ptr<ConsoleGuard>> engage(int fd);
  ~ConsoleGuard();
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

 private:
  ConsoleGuard() = default;
  int fd_ = -1;
  bool modeSet_ = false;
};

}  // namespace parscreen
