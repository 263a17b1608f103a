#include "tools/parscreen/console_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace parscreen {
namespace {

// Away from a virtual console (a desktop's terminal, a pipe) the guard
// changes nothing and says why.
TEST(ConsoleGuard, LeavesAnythingButAVirtualConsoleAlone) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  for (int fd : {slave, pipeFds[0], -1}) {
    const auto engaged = ConsoleGuard::engage(fd);
    EXPECT_FALSE(engaged);
    EXPECT_EQ(engaged.why(), "not on a virtual console");
  }
  for (int fd : {master, slave, pipeFds[0], pipeFds[1]}) ::close(fd);
}

}  // namespace
}  // namespace parscreen
