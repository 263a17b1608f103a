/*
 * Drives the printer port against real files, FIFOs and shell commands and compares the outcome,
 * often down to the exact reason text. A print-out runs from begin, which opens the destination or
 * starts the command, through write, which holds bytes until a block is full, to end, which sends
 * the rest and, for a command, turns its exit into a Delivery or a failure. The fixture's tests
 * hand the port a short time limit, so a destination that takes nothing costs a fraction of a
 * second. After each of them, TearDown checks that no child process is left.
 */
#include "platform/posix/posix_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace platform {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Passed to the ports as their time limit. The expected messages spell it as "0.2 seconds", so a
// change here must be made there too.
constexpr auto stall = 200ms;
// Far above what the bounded waits need, far below a hang.
constexpr auto noHang = 5s;

class PosixPrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "printer-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder = pattern;
  }
  void TearDown() override {
    fs::remove_all(folder);
    // Every command the port started has been reaped.
    int status = 0;
    // waitpid gives 0 while a child still runs and a process id for one that ended unreaped; -1
    // with ECHILD means there is no child at all.
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
  }

  std::string path(const std::string& name) const { return (folder / name).string(); }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder;
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::chrono::steady_clock::duration elapsed() const { return std::chrono::steady_clock::now() - started; }
};

TEST_F(PosixPrinterTest, AFileReceivesEachPrintOutAppended) {
  const std::string spool = path("spool");
  { std::ofstream(spool, std::ios::binary) << "before\r\n"; }
  PosixPrinterPort port(spool, stall);
  for (const std::string& text : {std::string("first\r\n"), std::string("\x1b@\x00\xff", 4)}) {
    ASSERT_EQ(port.begin({}).why(), "");
    ASSERT_TRUE(port.write(text));
    ASSERT_EQ(port.end().why(), "");
  }
  EXPECT_EQ(contents(spool), "before\r\nfirst\r\n" + std::string("\x1b@\x00\xff", 4));
}

TEST_F(PosixPrinterTest, AMissingSpoolFileIsCreated) {
  PosixPrinterPort port(path("new-spool"), stall);
  ASSERT_EQ(port.begin({}).why(), "");
  ASSERT_TRUE(port.write("abc"));
  ASSERT_TRUE(port.end());
  EXPECT_EQ(contents(path("new-spool")), "abc");
}

TEST_F(PosixPrinterTest, DestinationsThatCannotBeOpenedGiveAPlainReason) {
  const struct {
    std::string destination;
    std::string error;
  } cases[] = {
      {"/dev/pardesk-no-such-printer",
       "The printer could not be opened: /dev/pardesk-no-such-printer: No such file or directory"},
      {path("missing/spool"),
       "The printer could not be opened: " + path("missing/spool") + ": No such file or directory"},
      {folder.string(), "The printer could not be opened: " + folder.string() + ": Is a directory"},
      {"|", "No printer command follows the \"|\" of PARDESK_PRINTER."},
  };
  for (const auto& c : cases) {
    PosixPrinterPort port(c.destination, stall);
    {
      const platform::Status failed = port.begin({});
      EXPECT_FALSE(failed);
      EXPECT_EQ(failed.why(), c.error);
    }
    EXPECT_FALSE(port.write("x"));
    EXPECT_FALSE(port.end());
    EXPECT_FALSE(fs::exists(path("missing")));
  }
  EXPECT_FALSE(fs::exists("/dev/pardesk-no-such-printer"));
}

TEST_F(PosixPrinterTest, ADeviceWithNobodyReadingIsNotThere) {
  const std::string fifo = path("lp");
  // A FIFO stands in for a printer device. Opening it for writing without blocking, while nobody
  // reads, fails with ENXIO, the "No such device or address" below; a blocking open would wait for
  // a reader.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PosixPrinterPort port(fifo, stall);
  {
    const platform::Status failed = port.begin({});
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.why(), "The printer could not be opened: " + fifo + ": No such device or address");
  }
}

TEST_F(PosixPrinterTest, ADeviceThatStopsTakingBytesFailsWithinTheLimit) {
  const std::string fifo = path("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // O_NONBLOCK lets the reading end open before there is a writer; without it this call would wait
  // forever.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // opened, never read
  ASSERT_GE(reader, 0);
  PosixPrinterPort port(fifo, stall);
  ASSERT_EQ(port.begin({}).why(), "");
  {
    // One MiB is more than a pipe holds by default (64 KiB on Linux), so the write fills the FIFO
    // and then waits out the limit.
    const platform::Status failed = port.write(std::string(1 << 20, 'x'));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.why(), "The printer took no bytes for 0.2 seconds: " + fifo);
  }
  EXPECT_FALSE(port.write("more"));
  EXPECT_FALSE(port.end());
  close(reader);
  EXPECT_LT(elapsed(), noHang);
}

TEST_F(PosixPrinterTest, BytesGoOutInBlocksAtAFlushAndAtTheEnd) {
  const std::string spool = path("spool");
  PosixPrinterPort port(spool, stall);
  ASSERT_EQ(port.begin({}).why(), "");
  // SIGPIPE stays blocked for the whole print-out, and only for it.
  sigset_t blocked;
  pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
  EXPECT_EQ(sigismember(&blocked, SIGPIPE), 1);

  // One byte short of a block, so it is held; the two bytes after it make flushSize + 1, and the
  // surplus byte goes out with the block.
  const std::string block(PosixPrinterPort::flushSize - 1, 'x');
  ASSERT_TRUE(port.write(block));
  EXPECT_EQ(contents(spool), "");
  ASSERT_TRUE(port.write("yz"));  // fills the block: all of it goes
  EXPECT_EQ(contents(spool), block + "yz");
  ASSERT_TRUE(port.write("held"));
  EXPECT_EQ(contents(spool).size(), block.size() + 2);
  ASSERT_TRUE(port.flush());
  EXPECT_EQ(contents(spool), block + "yzheld");
  ASSERT_TRUE(port.write("last"));
  ASSERT_EQ(port.end().why(), "");
  EXPECT_EQ(contents(spool), block + "yzheldlast");
  pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
  EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
  EXPECT_TRUE(port.flush());  // nothing held, nothing open
}

TEST_F(PosixPrinterTest, HeldBytesThatCannotGoOutFailTheFlushAndTheEnd) {
  const std::string fifo = path("lp");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);  // opened, never read
  ASSERT_GE(reader, 0);
  // Shrinks the FIFO well below the 20000 bytes that follow. At its default size it would swallow
  // them, and the flush would succeed.
  ASSERT_GT(fcntl(reader, F_SETPIPE_SZ, 4096), 0);
  const std::string failure = "The printer took no bytes for 0.2 seconds: " + fifo;
  PosixPrinterPort port(fifo, stall);
  ASSERT_EQ(port.begin({}).why(), "");
  EXPECT_TRUE(port.write(std::string(20000, 'x')));  // held
  // write only held the bytes, so the stall first shows here. The same reason then comes back from
  // write and end, which keeps a caller that checks end alone from missing it.
  EXPECT_EQ(port.flush().why(), failure);
  EXPECT_EQ(port.write("more").why(), failure);
  EXPECT_EQ(port.end().why(), failure);
  close(reader);
  EXPECT_LT(elapsed(), noHang);
}

TEST_F(PosixPrinterTest, ACommandReceivesTheBytesOnItsInput) {
  const std::string out = path("out");
  PosixPrinterPort port("|cat > '" + out + "'", stall);
  // More than the pipe holds, so the writes wait for the command to read.
  std::string text;
  // Comes to 228890 bytes: 7 fixed bytes a line and 88890 digits in all.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\r\n";
  ASSERT_EQ(port.begin({}).why(), "");
  ASSERT_EQ(port.write(text).why(), "");
  ASSERT_TRUE(port.write("\x1b@"));
  ASSERT_EQ(port.end().why(), "");
  EXPECT_EQ(contents(out), text + "\x1b@");
}

TEST_F(PosixPrinterTest, ACommandsOutputStaysOffTheScreen) {
  // The command's standard output and error output go nowhere near ours.
  PosixPrinterPort port("|cat; echo to-the-screen; echo to-the-screen >&2", stall);
  // gtest redirects descriptors 1 and 2 themselves, so the output of a child that inherited them
  // would be caught as well. This must come before begin starts the command.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(port.begin({}));
  ASSERT_TRUE(port.write("abc"));
  // Kept and judged only after both captures are fetched, so that a failure message is not itself
  // captured.
  const platform::Status ended = port.end().status();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ended) << ended.why();
}

TEST_F(PosixPrinterTest, ACommandThatFailsFailsTheEnd) {
  // The reason ends with the command's error output, or with the command itself when it wrote
  // none. $$ is the shell's own process id, so the last case kills the shell that runs the
  // command.
  const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"|cat > /dev/null; echo 'lp: The printer or class does not exist.' >&2; exit 3",
       "The printer command failed (exit status 3): lp: The printer or class does not exist."},
      {"|cat > /dev/null; exit 1", "The printer command failed (exit status 1): cat > /dev/null; exit 1"},
      {"|cat > /dev/null; kill -TERM $$",
       "The printer command was stopped by signal 15: cat > /dev/null; kill -TERM $$"},
  };
  for (const auto& c : cases) {
    PosixPrinterPort port(c.command, stall);
    ASSERT_EQ(port.begin({}).why(), "");
    EXPECT_TRUE(port.write("abc"));
    {
      const platform::Status failed = port.end().status();
      EXPECT_FALSE(failed);
      EXPECT_EQ(failed.why(), c.error);
    }
  }
}

// The command learns what it prints from its environment, where a value
// left over from the kiosk's own is replaced; statuses 10 and 11 are a
// print-out waiting at the printer and one kept to be sent later, with the
// command's words (its name in front left off).
TEST_F(PosixPrinterTest, ACommandIsToldThePrintOutAndTellsHowItLeft) {
  ASSERT_EQ(setenv(printKindSetting, "stale", 1), 0);
  const std::string seen = path("seen");
  PosixPrinterPort port("|cat > /dev/null; printf '%s|%s' \"$PARDESK_PRINT_KIND\" \"$PARDESK_PRINT_CLUB\" > " + seen,
                        stall);
  ASSERT_EQ(port.begin({PrintOutKind::handicapCards, std::string("Hill \x01Top")}).why(), "");
  ASSERT_TRUE(port.end());
  EXPECT_EQ(contents(seen), "handicap-cards|Hill Top");
  // The second print-out on the same port names no kind or club and must see neither the values of
  // the first nor the "stale" one.
  ASSERT_EQ(port.begin({}).why(), "");
  ASSERT_TRUE(port.end());
  EXPECT_EQ(contents(seen), "|");
  unsetenv(printKindSetting);

  // In the second case the empty line is skipped, "parprint: " is cut off, the first words become
  // the reason and the "kept as" line goes to keptAs. In the third, "the reason:" stays, so not
  // everything before a colon counts as the command's name.
  const struct {
    std::string command;
    Delivery::State state;
    std::string reason;
    std::string keptAs;
  } cases[] = {
      {"|cat > /dev/null; echo 'parprint: paper jam (queue office is stopped)' >&2; exit 10", Delivery::State::waiting,
       "paper jam (queue office is stopped)", ""},
      {"|cat > /dev/null; printf '\\nparprint: queue office: refused\\nparprint: kept as /x/a.pdf\\n' >&2; exit 11",
       Delivery::State::kept, "queue office: refused", "kept as /x/a.pdf"},
      {"|cat > /dev/null; echo 'the reason: as it is' >&2; exit 10", Delivery::State::waiting, "the reason: as it is",
       ""},
      {"|cat > /dev/null; exit 0", Delivery::State::sent, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    PosixPrinterPort told(c.command, stall);
    ASSERT_EQ(told.begin({}).why(), "");
    EXPECT_TRUE(told.write("abc"));
    const Result<Delivery> ended = told.end();
    // Waiting and kept count as success, told apart by state; other non-zero statuses, such as 1
    // and 3 above, fail the end.
    ASSERT_TRUE(ended) << ended.why();
    EXPECT_EQ(ended->state, c.state);
    EXPECT_EQ(ended->reason, c.reason);
    EXPECT_EQ(ended->keptAs, c.keptAs);
  }
}

TEST_F(PosixPrinterTest, ACommandThatDoesNotExistFails) {
  PosixPrinterPort port("|pardesk-no-such-command", stall);
  // This succeeds, because what is started is the shell; only the shell finds the name missing,
  // and exits with 127. The failure therefore shows at the end at the latest.
  ASSERT_EQ(port.begin({}).why(), "");
  (void)port.write(std::string(100000, 'x'));
  const platform::Status ended = port.end().status();
  EXPECT_FALSE(ended);
  EXPECT_NE(ended.why().find("exit status 127"), std::string::npos) << ended.why();
  EXPECT_NE(ended.why().find("not found"), std::string::npos) << ended.why();
}

TEST_F(PosixPrinterTest, ACommandThatStopsReadingFailsWithoutSigpipe) {
  // The test program keeps the usual SIGPIPE action, which would end it.
  struct sigaction usual {};
  usual.sa_handler = SIG_DFL;
  struct sigaction previous {};
  sigaction(SIGPIPE, &usual, &previous);

  // head exits with 0 after its 10 bytes, so only the broken pipe tells that something was lost.
  // The second command has a status and words of its own, and these are reported instead.
  const struct {
    std::string command;
    std::string error;
  } cases[] = {
      {"|head -c 10 > /dev/null", "The printer command stopped reading before the end: head -c 10 > /dev/null"},
      {"|exec 0<&-; echo 'out of paper' >&2; exit 2", "The printer command failed (exit status 2): out of paper"},
  };
  for (const auto& c : cases) {
    PosixPrinterPort port(c.command, stall);
    ASSERT_EQ(port.begin({}).why(), "");
    platform::Status delivered;
    // The first writes may succeed, being held or taken by the pipe before the command is gone, so
    // up to 1000000 bytes are sent until one fails.
    for (int i = 0; i < 100 && delivered; ++i) delivered = port.write(std::string(10000, 'x'));
    EXPECT_FALSE(delivered);
    EXPECT_EQ(delivered.why(), c.error);
    {
      const platform::Status failed = port.end().status();
      EXPECT_FALSE(failed);
      EXPECT_EQ(failed.why(), c.error);
    }
  }
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE raised while blocked stays pending and would strike once it is unblocked, so the
  // port has to take it away before it restores the mask.
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
  sigset_t blocked;
  pthread_sigmask(SIG_SETMASK, nullptr, &blocked);
  EXPECT_EQ(sigismember(&blocked, SIGPIPE), 0);
  sigaction(SIGPIPE, &previous, nullptr);
}

TEST_F(PosixPrinterTest, ACommandThatNeverReadsIsStoppedWithinTheLimit) {
  PosixPrinterPort port("|sleep 30", stall);
  ASSERT_EQ(port.begin({}).why(), "");
  {
    const platform::Status failed = port.write(std::string(1 << 20, 'x'));
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.why(), "The printer command took no bytes for 0.2 seconds: sleep 30");
  }
  EXPECT_FALSE(port.end());
  EXPECT_LT(elapsed(), noHang);
}

TEST_F(PosixPrinterTest, ACommandThatDoesNotFinishIsStoppedWithinTheLimit) {
  // The bytes fit in the pipe, but the command never ends; its children go
  // with it.
  PosixPrinterPort port("|sleep 30 & sleep 30", stall, stall);
  ASSERT_EQ(port.begin({}).why(), "");
  EXPECT_TRUE(port.write("abc"));
  {
    // sleep pays no heed to its input being closed, so end cannot just wait but has to stop the
    // command.
    const platform::Status failed = port.end().status();
    EXPECT_FALSE(failed);
    EXPECT_EQ(failed.why(), "The printer command did not finish within 0.2 seconds: sleep 30 & sleep 30");
  }
  EXPECT_LT(elapsed(), noHang);
}

TEST_F(PosixPrinterTest, AnOpenPrintOutIsEndedWhenThePortGoes) {
  const std::string out = path("out");
  {
    PosixPrinterPort port("|cat > '" + out + "'", stall);
    ASSERT_TRUE(port.begin({}));
    ASSERT_TRUE(port.write("abc"));
  }
  // The port's destructor has sent the held bytes and waited for cat; without the wait the file
  // could still be empty here.
  EXPECT_EQ(contents(out), "abc");
}

TEST(PrinterDestination, ComesFromTheSettingOrTheDefault) {
  const char* saved = std::getenv("PARDESK_PRINTER");
  // A copy, because setenv and unsetenv may invalidate what getenv returned.
  const std::string keep = saved != nullptr ? saved : "";
  unsetenv("PARDESK_PRINTER");
  EXPECT_EQ(printerDestination(), "/dev/usb/lp0");
  setenv("PARDESK_PRINTER", "", 1);
  EXPECT_EQ(printerDestination(), "/dev/usb/lp0");
  setenv("PARDESK_PRINTER", "|lp -d kiosk -o raw", 1);
  EXPECT_EQ(printerDestination(), "|lp -d kiosk -o raw");
  EXPECT_EQ(PosixPrinterPort().destination(), "|lp -d kiosk -o raw");
  if (saved != nullptr) {
    setenv("PARDESK_PRINTER", keep.c_str(), 1);
  } else {
    unsetenv("PARDESK_PRINTER");
  }
}

}  // namespace
}  // namespace platform
