/*
 * Runs real shell commands inside a pseudo-terminal and checks what they print, what they read and
 * how they end. Collector stands in for the window: the program's wake-up callback counts under a
 * mutex, and until() sleeps on that count and gathers the output. The tests wait for a known text
 * before they send input or end the program, so that the shell has got as far as the test needs.
 */
#include "tools/parscreen/program_in_pty.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace parscreen {
namespace {

using namespace std::chrono_literals;

// Collects a program's output, sleeping on the wake-ups as the window does.
class Collector {
 public:
  ProgramInPty program{[this] {
    std::lock_guard lock(mutex_);
    ++wakeUps_;
    woken_.notify_all();
  }};

  // Waits (up to 10 s) until the output holds the text.
  std::string until(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (output_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
      std::unique_lock lock(mutex_);
      woken_.wait_for(lock, 100ms, [this] { return wakeUps_ > 0; });
      // The count is cleared before the output is taken. Output that arrives in between raises it
      // again and the next wait returns at once; cleared afterwards, that wake-up would be lost.
      wakeUps_ = 0;
      lock.unlock();
      output_ += program.takeOutput();
    }
    return output_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable woken_;
  int wakeUps_ = 0;
  std::string output_;
};

TEST(ProgramInPty, RunsTheProgramOnAnEightyByTwentyFiveTerminal) {
  Collector c;
  const platform::Status started =
      c.program.start({"/bin/sh", "-c", "stty size; echo \"$TERM\"; read line; echo \"got $line\"; exit 3"},
                      "xterm-256color");
  ASSERT_TRUE(started) << started.why();
  // stty prints rows before columns, and its line comes before the terminal's name, so it is
  // already there once the name is.
  EXPECT_NE(c.until("xterm-256color").find("25 80"), std::string::npos);
  c.program.send("typed\r");
  // The terminal echoes "typed" by itself; "got typed" can come only from the shell having read
  // the line.
  EXPECT_NE(c.until("got typed").find("got typed"), std::string::npos);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!c.program.exitStatus() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  // An exit status still missing at the deadline is an empty optional, which does not equal 3, so
  // a hang fails here.
  EXPECT_EQ(c.program.exitStatus(), 3);
}

TEST(ProgramInPty, EndingAsksFirstAndKillsAProgramThatWillNotGo) {
  {
    Collector c;
    const platform::Status started = c.program.start({"/bin/sh", "-c", "echo ready; exec sleep 60"}, "xterm");
    ASSERT_TRUE(started) << started.why();
    c.until("ready");
    // 128 plus the signal's number, 15 for SIGTERM. The exec puts sleep in the shell's place, so
    // the signal meets a program that does not ignore it.
    EXPECT_EQ(c.program.end(), 128 + 15);
  }
  {
    Collector c;
    const platform::Status started =
        c.program.start({"/bin/sh", "-c", "trap '' TERM; echo ready; while :; do sleep 1; done"}, "xterm");
    ASSERT_TRUE(started) << started.why();
    // The shell prints this after setting its trap; ending it sooner could catch it while SIGTERM
    // still works.
    c.until("ready");
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(c.program.end(300ms), 128 + 9);
    EXPECT_GE(std::chrono::steady_clock::now() - before, 300ms);
  }
}

TEST(ProgramInPty, AProgramThatCannotBeStartedSaysSoOnItsScreen) {
  Collector c;
  const platform::Status started = c.program.start({"/nonexistent/pardesk"}, "xterm");
  // The start itself succeeds: the failure shows up as text on the program's terminal and as exit
  // status 127, the one shells use for a command not found.
  ASSERT_TRUE(started) << started.why();
  EXPECT_NE(c.until("No such file").find("parscreen: cannot start /nonexistent/pardesk"), std::string::npos);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!c.program.exitStatus() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(c.program.exitStatus(), 127);
}

}  // namespace
}  // namespace parscreen
