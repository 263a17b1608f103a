// PARSHOW: the attract banner of the kiosk. It scrolls its marquee until a
// key is pressed, then PARDESK takes its place.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>

#include "banner/banner.h"
#include "platform/command_line.h"
#include "platform/posix/posix_programs.h"
#include "platform/posix/syslog_journal.h"
#include "platform/posix/system_clock.h"
#include "platform/screen.h"
#include "platform/terminal/terminal_frontend.h"

namespace {

// PARDESK_BINDIR must be a string literal, because it is joined to its neighbours at compile time.
constexpr const char* kUsage =
    "Usage: parshow [-C DIR]\n"
    "Shows the PARLOG banner until a key is pressed, then starts PARDESK in its\n"
    "place, on the same club folder. PARDESK is looked for in the club folder,\n"
    "then beside parshow, then in " PARDESK_BINDIR
    ".\n"
    "\n"
    "  -C DIR      run on the club folder DIR (default: the current folder)\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "\n"
    "Environment:\n"
    "  PARSHOW_STATS=FILE  on leaving, write the bytes sent to the terminal and\n"
    "                      the marquee steps shown to FILE\n";

// Writes "bytes N" and "steps M" lines; false when the file cannot be written.
bool writeStats(const char* path, unsigned long long bytes, unsigned long long steps) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  const bool written = std::fprintf(file, "bytes %llu\nsteps %llu\n", bytes, steps) > 0;
  // Output is buffered, so a full disk may show only when the file is closed. fclose stands first
  // so that the file is closed even when fprintf failed.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  const platform::CommandLine line = platform::readCommandLine(argc, argv);
  if (const auto exit = platform::answerCommandLine(line, "parshow", kUsage)) return *exit;
  platform::SyslogJournal journal("parshow");
  if (const platform::Status entered = platform::enterClubFolder(line.folder); !entered) {
    std::fprintf(stderr, "parshow: %s\n", entered.why().c_str());
    journal.write(platform::Journal::Level::error, entered.why());
    return 1;
  }
  // Resolved only after the club folder was entered, so "." is that folder. If realpath fails, "."
  // stays and still names it.
  std::string clubFolder = ".";
  if (char* real = ::realpath(".", nullptr)) {
    clubFolder = real;
    std::free(real);
  }

  platform::Screen screen;
  platform::TerminalFrontend terminal(screen);
  if (const platform::Status started = terminal.start(); !started) {
    std::fprintf(stderr, "parshow: %s\n", started.why().c_str());
    journal.write(platform::Journal::Level::error, started.why());
    return 1;
  }

  const char* statsPath = std::getenv("PARSHOW_STATS");
  bool statsDone = false;
  banner::Banner* running = nullptr;
  // May run twice: before the hand-over, and again when run() comes back with a failure. statsDone
  // keeps the statistics to one writing. The byte count is taken before the terminal is stopped,
  // and the steps count as 0 while no banner exists.
  auto finish = [&] {
    const unsigned long long bytes = terminal.bytesWritten();
    terminal.stop();
    if (statsPath && !statsDone) {
      statsDone = true;
      if (!writeStats(statsPath, bytes, running ? running->steps() : 0)) {
        std::fprintf(stderr, "parshow: cannot write the statistics to %s\n", statsPath);
      }
    }
  };

  platform::SystemClock clock;
  platform::ProgramStartOptions options;
  options.ownProgramArguments = {"-C", clubFolder};
  options.journal = &journal;
  // A successful start in place never returns to main, so the terminal and the statistics must be
  // finished here. The lambdas refer to locals of main, which therefore have to be declared before
  // programs.
  options.beforeHandOver = [&] {
    finish();
    platform::holdScreenForHandOver();
  };
  options.handOverFailed = platform::releaseHeldScreen;
  platform::PosixProgramStarter programs(std::move(options));

  try {
    banner::Banner show({screen, terminal, clock, programs});
    // Lets finish() read the step count while show is alive.
    running = &show;
    const platform::Status started = show.run();
    finish();
    std::fprintf(stderr, "parshow: cannot start %s: %s\n", banner::kNextProgram, started.why().c_str());
    journal.write(platform::Journal::Level::error,
                  std::string("cannot start ") + banner::kNextProgram + ": " + started.why());
  } catch (const std::exception& e) {
    // show was destroyed when the exception left the try block, so the pointer must be cleared
    // before finish() would use it; the statistics then give 0 steps.
    running = nullptr;
    finish();
    std::fprintf(stderr, "parshow: %s\n", e.what());
  }
  // Reached only when PARDESK did not take over, hence the failure status.
  return 1;
}
