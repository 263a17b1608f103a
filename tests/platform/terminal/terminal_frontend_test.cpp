// The frontend on a real pseudo-terminal: a child process runs it, the test
// plays the terminal on the other side.
#include "platform/terminal/terminal_frontend.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/terminal/kitty_keys.h"

namespace platform {
namespace {

// The reply to the device attributes request "\x1b[c", which terminals commonly answer whether or
// not they know the kitty protocol.
constexpr char kLegacyAnswer[] = "\x1b[?62;22c";
// The flags reply "\x1b[?0u" comes before the device attributes, in the order the two were asked;
// its presence is what tells a kitty terminal from a legacy one.
constexpr char kKittyAnswer[] = "\x1b[?0u\x1b[?62;22c";
// Clears the screen. Steps that wait for it send their key or signal only once the child is
// drawing, after the probe.
constexpr char kFirstFrame[] = "\x1b[2J";

// The parent keeps the slave open as well as the master. On Linux that lets it read the remaining
// output and the terminal settings after the child has gone.
struct Pty {
  int master = -1;
  int slave = -1;
  pid_t child = -1;
};

// When the output (from where the last step matched) contains the text, the
// action runs.
struct Step {
  std::string waitFor;
  std::function<void(Pty&)> action;
};

// before and after are the terminal's settings around the run. bytesWritten is the child's own
// count and stays 0 when it dies before reporting it.
struct ChildRun {
  std::string output;
  int status = 0;
  termios before{};
  termios after{};
  std::uint64_t bytesWritten = 0;
  bool timedOut = false;
};

// The master is non-blocking by the time steps run, so a write that is only partly taken fails the
// test.
void send(Pty& pty, std::string_view bytes) {
  ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Keeps only the pointer, so the answer must outlive the step, as the string constants above do.
Step answerProbe(const char* answer) {
  return {"\x1b[c", [answer](Pty& pty) { send(pty, answer); }};
}

// Runs body with a started frontend in a child on a new terminal of the given
// size; the child ends with body's result.
ChildRun runOnTerminal(const std::function<int(TerminalFrontend&, Screen&)>& body, std::vector<Step> steps,
                       int rows = 25, int columns = 80) {
  ChildRun run;
  Pty pty;
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&pty.master, &pty.slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << std::strerror(errno);
    return run;
  }
  ::tcgetattr(pty.slave, &run.before);
  int report[2];
  if (::pipe(report) != 0) {
    ADD_FAILURE() << "pipe failed";
    return run;
  }
  // From here body runs in a copy of the process: what it changes through captured references is
  // lost, and only the exit status, the terminal and the pipe carry results back.
  pty.child = ::fork();
  if (pty.child == 0) {
    ::setsid();
    ::ioctl(pty.slave, TIOCSCTTY, 0);
    ::dup2(pty.slave, STDIN_FILENO);
    ::dup2(pty.slave, STDOUT_FILENO);
    ::dup2(pty.slave, STDERR_FILENO);
    ::close(pty.master);
    ::close(report[0]);
    // Reported when start() fails, so that it stands apart from the small results the bodies
    // return.
    int code = 100;
    {
      // The inner block destroys the frontend and the screen before _exit, which runs no
      // destructors. _exit in turn keeps the child from running the test program's own exit
      // handlers and flushing its copied buffers.
      Screen screen;
      TerminalFrontend frontend(screen);
      if (frontend.start()) {
        code = body(frontend, screen);
        frontend.stop();
        frontend.stop();  // a second stop does nothing
        // Taken after stop, so that the sequences for leaving are part of the count.
        const std::uint64_t written = frontend.bytesWritten();
        [[maybe_unused]] ssize_t n = ::write(report[1], &written, sizeof written);
      }
    }
    ::_exit(code);
  }
  ::close(report[1]);
  ::fcntl(pty.master, F_SETFL, O_NONBLOCK);
  // One limit for the whole run, not for each step.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  std::size_t stepIndex = 0;
  std::size_t searchFrom = 0;
  bool ended = false;
  while (!ended) {
    // The 20 ms limit brings the loop back to waitpid even when the child ends without writing
    // anything.
    pollfd fd{pty.master, POLLIN, 0};
    ::poll(&fd, 1, 20);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pty.master, buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
    // Takes as many steps as the output already allows. A text that has arrived only in part
    // breaks the loop with searchFrom unchanged, so it is found once the rest is there; after a
    // match the search moves behind it, and no text serves two steps.
    while (stepIndex < steps.size()) {
      const std::size_t at = run.output.find(steps[stepIndex].waitFor, searchFrom);
      if (at == std::string::npos) break;
      searchFrom = at + steps[stepIndex].waitFor.size();
      steps[stepIndex++].action(pty);
    }
    ended = ::waitpid(pty.child, &run.status, WNOHANG) == pty.child;
    if (!ended && std::chrono::steady_clock::now() > deadline) {
      run.timedOut = true;
      ::kill(pty.child, SIGKILL);
      ::waitpid(pty.child, &run.status, 0);
      ended = true;
    }
  }
  // The child may have written more between the last read and its end, and the sequences for
  // leaving come just then.
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pty.master, buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<std::size_t>(n));
  ::tcgetattr(pty.slave, &run.after);
  // With the child gone and the parent's write end closed, this read cannot hang: it returns the
  // count or end of file.
  if (::read(report[0], &run.bytesWritten, sizeof run.bytesWritten) != sizeof run.bytesWritten) run.bytesWritten = 0;
  ::close(report[0]);
  ::close(pty.master);
  ::close(pty.slave);
  EXPECT_FALSE(run.timedOut) << "the child did not end; output so far: " << testing::PrintToString(run.output);
  return run;
}

// Compares the settings and requires the output to end by showing the cursor, turning autowrap on
// and leaving the alternate screen. Nothing may follow, so it does not suit a run that prints an
// error report.
void expectRestored(const ChildRun& run) {
  EXPECT_EQ(run.after.c_lflag, run.before.c_lflag);
  EXPECT_EQ(run.after.c_iflag, run.before.c_iflag);
  EXPECT_EQ(run.after.c_oflag, run.before.c_oflag);
  EXPECT_EQ(run.after.c_cc[VMIN], run.before.c_cc[VMIN]);
  const std::string leave = "\x1b[?25h\x1b[?7h\x1b[?1049l";
  ASSERT_GE(run.output.size(), leave.size());
  EXPECT_EQ(run.output.substr(run.output.size() - leave.size()), leave);
}

// Waits for keys and ends with the first one's key code, or its character.
int firstKey(TerminalFrontend& frontend, bool wantCharacter) {
  // Waking up does not mean a whole key is there, so the wait is repeated until poll has one. The
  // result becomes an exit status, which holds only 8 bits.
  for (;;) {
    frontend.waitForInput(std::nullopt);
    if (auto key = frontend.poll()) return wantCharacter ? key->character : key->keyCode;
  }
}

TEST(TerminalFrontend, KittyAnswerSwitchesTheProtocolOnAndStopSwitchesItOff) {
  const ChildRun run = runOnTerminal(
      [](TerminalFrontend& frontend, Screen& screen) {
        screen.write("hello");
        frontend.present();
        return frontend.keyProtocol() == TerminalFrontend::KeyProtocol::Kitty ? 0 : 1;
      },
      {answerProbe(kKittyAnswer)});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // The start-up order: alternate screen, autowrap off, cursor hidden, then the flags query and
  // the device attributes request.
  EXPECT_EQ(run.output.rfind("\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?u\x1b[c", 0), 0u);
  const std::size_t push = run.output.find(kitty::kPushProgramFlags);
  const std::size_t pop = run.output.find(kitty::kPopFlags);
  ASSERT_NE(push, std::string::npos);
  ASSERT_NE(pop, std::string::npos);
  EXPECT_LT(push, pop);
  // The protocol keeps separate flags for the main and the alternate screen, so they must be
  // popped before the switch back.
  EXPECT_LT(pop, run.output.find("\x1b[?1049l"));
  EXPECT_NE(run.output.find("hello"), std::string::npos);
  EXPECT_EQ(run.bytesWritten, run.output.size());
  expectRestored(run);
}

TEST(TerminalFrontend, TerminalWithoutTheKittyProtocolIsLegacy) {
  const ChildRun run =
      runOnTerminal([](TerminalFrontend& frontend,
                       Screen&) { return frontend.keyProtocol() == TerminalFrontend::KeyProtocol::Legacy ? 0 : 1; },
                    {answerProbe(kLegacyAnswer)});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // The push sequence starts this way, and a terminal that did not answer the query must never get
  // one.
  EXPECT_EQ(run.output.find("\x1b[>"), std::string::npos);
  EXPECT_EQ(run.output.find(kitty::kPopFlags), std::string::npos);
  expectRestored(run);
}

TEST(TerminalFrontend, SignalsRestoreTheTerminalAndThenTakeTheirDefaultAction) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    const ChildRun run =
        runOnTerminal([](TerminalFrontend& frontend, Screen&) { return firstKey(frontend, false); },
                      {answerProbe(kKittyAnswer), {kFirstFrame, [sig](Pty& pty) { ::kill(pty.child, sig); }}});
    // No key is ever sent, so body cannot return and runOnTerminal's stop is not reached: the
    // restoring has to come from the signal's handling. Ending by the signal itself shows that its
    // default action still followed.
    ASSERT_TRUE(WIFSIGNALED(run.status));
    EXPECT_EQ(WTERMSIG(run.status), sig);
    EXPECT_NE(run.output.find(kitty::kPopFlags), std::string::npos);
    expectRestored(run);
  }
}

// In xterm's form 21 stands for F10, and the modifier 2 is 1 plus Shift's bit 1.
TEST(TerminalFrontend, KeysArriveThroughPoll) {
  const ChildRun run =
      runOnTerminal([](TerminalFrontend& frontend, Screen&) { return firstKey(frontend, false); },
                    {answerProbe(kLegacyAnswer), {kFirstFrame, [](Pty& pty) { send(pty, "\x1b[21;2~"); }}});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 93);  // Shift+F10
}

// An escape byte may also begin a longer sequence. If the frontend waited for the rest without a
// limit, the child would hang until the deadline kills it.
TEST(TerminalFrontend, LoneEscArrivesWithoutATimeLimitOnTheWait) {
  const ChildRun run = runOnTerminal([](TerminalFrontend& frontend, Screen&) { return firstKey(frontend, true); },
                                     {answerProbe(kLegacyAnswer), {kFirstFrame, [](Pty& pty) { send(pty, "\x1b"); }}});
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 27);
}

TEST(TerminalFrontend, BellComesOnlyFromTheSoundNeverFromTheScreen) {
  const ChildRun run = runOnTerminal(
      [](TerminalFrontend& frontend, Screen& screen) {
        // As cell contents these are bullets; only beep() may put a real bell byte into the
        // output.
        screen.write("\x07\x07");
        frontend.present();
        TerminalSound sound(frontend);
        sound.beep();
        frontend.present();
        return 0;
      },
      {answerProbe(kLegacyAnswer)});
  EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\a'), 1);
  const std::size_t glyph = run.output.find("\u2022");
  ASSERT_NE(glyph, std::string::npos);
  EXPECT_NE(run.output.find("\u2022", glyph + 1), std::string::npos);
}

// At 24 rows the window is one short. Changing the size on the master signals the child, for which
// this is the controlling terminal. The last step is searched for behind the message, so q goes
// out only when HELLO is drawn after the resize.
TEST(TerminalFrontend, SmallWindowIsAskedToGrowAndTheScreenReturnsWhenItHas) {
  const ChildRun run = runOnTerminal(
      [](TerminalFrontend& frontend, Screen& screen) {
        screen.write("HELLO");
        return firstKey(frontend, true);
      },
      {answerProbe(kLegacyAnswer),
       {"Please enlarge this window",
        [](Pty& pty) {
          winsize size{};
          size.ws_row = 30;
          size.ws_col = 90;
          ::ioctl(pty.master, TIOCSWINSZ, &size);
        }},
       {"HELLO", [](Pty& pty) { send(pty, "q"); }}},
      24, 100);
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 'q');
  // Centred in 30 x 90: row 3, column 6.
  EXPECT_NE(run.output.find("\x1b[3;6HHELLO"), std::string::npos);
}

TEST(TerminalFrontend, ErrorReportIsWrittenAfterTheTerminalIsRestored) {
  const ChildRun run = runOnTerminal(
      [](TerminalFrontend& frontend, Screen&) {
        // Called while the frontend is still running, yet the text must come after the switch back
        // to the main screen, because text on the alternate screen disappears with it.
        frontend.reportError("ITEM.003 cannot be opened");
        return 3;
      },
      {answerProbe(kLegacyAnswer)});
  const std::size_t leave = run.output.find("\x1b[?1049l");
  const std::size_t report = run.output.find("ITEM.003 cannot be opened");
  ASSERT_NE(report, std::string::npos);
  EXPECT_LT(leave, report);
}

TEST(TerminalFrontend, StartFailsWithoutATerminal) {
  Screen screen;
  TerminalFrontend frontend(screen);
  // Runs in the test process itself. With a real terminal on both streams start() could succeed
  // and take it over, so the test is skipped there.
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) GTEST_SKIP() << "the tests run on a terminal";
  const Status started = frontend.start();
  EXPECT_FALSE(started);
  EXPECT_FALSE(started.why().empty());
  // Stopping after a failed start must send nothing, as there is no terminal to restore.
  frontend.stop();
  EXPECT_EQ(frontend.bytesWritten(), 0u);
}

}  // namespace
}  // namespace platform
