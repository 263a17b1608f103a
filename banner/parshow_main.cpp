// PARSHOW: the attract banner of the kiosk. It scrolls its marquee until a
// key is pressed, then PARDESK takes its place.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "banner/banner.h"
#include "platform/posix/posix_programs.h"
#include "platform/posix/syslog_journal.h"
#include "platform/posix/system_clock.h"
#include "platform/screen.h"
#include "platform/terminal/terminal_frontend.h"

namespace {

constexpr const char* kUsage =
    "Usage: parshow [-C DIR] [--help | --version]\n"
    "Shows the PARLOG banner until a key is pressed, then starts PARDESK in its\n"
    "place on the club folder DIR (default: the current folder). PARDESK is\n"
    "looked for in the club folder, then beside parshow, then in " PARDESK_BINDIR ".\n"
    "\n"
    "Environment:\n"
    "  PARSHOW_STATS=FILE  on leaving, write the bytes sent to the terminal and\n"
    "                      the marquee steps shown to FILE\n";

// Writes "bytes N" and "steps M" lines; false when the file cannot be written.
bool writeStats(const char* path, unsigned long long bytes, unsigned long long steps) {
  std::FILE* file = std::fopen(path, "w");
  if (!file) return false;
  const bool written = std::fprintf(file, "bytes %llu\nsteps %llu\n", bytes, steps) > 0;
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("parshow %s\n", PARDESK_VERSION);
      return 0;
    }
    if (arg == "-C" && i + 1 < argc) {
      folder = argv[++i];
      continue;
    }
    if (arg.rfind("-C", 0) == 0 && arg.size() > 2) {
      folder = std::string(arg.substr(2));
      continue;
    }
    std::fprintf(stderr, "parshow: unknown argument '%s'\nTry 'parshow --help'.\n", argv[i]);
    return 2;
  }
  platform::SyslogJournal journal("parshow");
  if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
    const std::string message = "cannot use the club folder " + folder + ": " + std::strerror(errno);
    std::fprintf(stderr, "parshow: %s\n", message.c_str());
    journal.write(platform::Journal::Level::error, message);
    return 1;
  }
  std::string clubFolder = ".";
  if (char* real = ::realpath(".", nullptr)) {
    clubFolder = real;
    std::free(real);
  }

  platform::Screen screen;
  platform::TerminalFrontend terminal(screen);
  std::string error;
  if (!terminal.start(&error)) {
    std::fprintf(stderr, "parshow: %s\n", error.c_str());
    journal.write(platform::Journal::Level::error, error);
    return 1;
  }

  const char* statsPath = std::getenv("PARSHOW_STATS");
  bool statsDone = false;
  banner::Banner* running = nullptr;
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
  options.beforeHandOver = [&] {
    finish();
    platform::holdScreenForHandOver();
  };
  options.handOverFailed = platform::releaseHeldScreen;
  platform::PosixProgramStarter programs(std::move(options));

  try {
    banner::Banner show({screen, terminal, clock, programs});
    running = &show;
    const std::string failure = show.run();
    finish();
    std::fprintf(stderr, "parshow: cannot start %s: %s\n", banner::kNextProgram, failure.c_str());
    journal.write(platform::Journal::Level::error, std::string("cannot start ") + banner::kNextProgram + ": " + failure);
  } catch (const std::exception& e) {
    running = nullptr;
    finish();
    std::fprintf(stderr, "parshow: %s\n", e.what());
  }
  return 1;
}
