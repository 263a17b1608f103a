// PARDESK: the golf handicap kiosk.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "kiosk/data/club_settings.h"
#include "kiosk/data/shared_writes.h"
#include "kiosk/navigation/kiosk_run.h"
#include "platform/command_line.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_printer.h"
#include "platform/posix/posix_programs.h"
#include "platform/posix/system_clock.h"
#include "platform/terminal/terminal_frontend.h"

namespace {

constexpr const char* kUsage =
    "Usage: pardesk [-C DIR]\n"
    "The golf handicap kiosk, run on the club folder DIR (default: the current folder),\n"
    "which holds ITEM.003 (the club settings, written with parsetup) and the golfer files.\n"
    "The banner and the kiosk hand over to each other in the club folder.\n"
    "\n"
    "  -C DIR      run on the club folder DIR\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "\n"
    "Environment:\n"
    "  PARDESK_ACCESS_KEY  the letter of the manager's combination Ctrl+Alt+letter\n"
    "  PARDESK_PRINTER     where print-outs go: a device or file path, or |command\n";

int report(const std::string& message) {
  std::fprintf(stderr, "pardesk: %s\n", message.c_str());
  return 1;
}

// The terminal is restored before any program is started in the kiosk's
// place. Between the system's own programs the screen is held blank, so
// the shell does not flash up; an outside program gets the terminal as the
// shell left it.
class HandOver : public platform::ProgramStarter {
 public:
  explicit HandOver(platform::TerminalFrontend& terminal) : starter_(options(terminal)) {}

  std::string startInPlace(const std::string& name) override {
    name_ = name;
    return starter_.startInPlace(name);
  }

 private:
  platform::ProgramStartOptions options(platform::TerminalFrontend& terminal) {
    platform::ProgramStartOptions o;
    o.beforeHandOver = [this, &terminal] {
      terminal.stop();
      if (name_ == "PARSHOW") platform::holdScreenForHandOver();
    };
    o.handOverFailed = [this] {
      if (name_ == "PARSHOW") platform::releaseHeldScreen();
    };
    return o;
  }

  std::string name_;
  platform::PosixProgramStarter starter_;
};

}  // namespace

int main(int argc, char** argv) {
  const platform::CommandLine line = platform::readCommandLine(argc, argv);
  if (const auto exit = platform::answerCommandLine(line, "pardesk", kUsage)) return *exit;
  if (const platform::Status entered = platform::enterClubFolder(line.folder); !entered) {
    return report(entered.why());
  }

  std::uint8_t accessKey = 0;
  {
    const char* setting = std::getenv("PARDESK_ACCESS_KEY");
    const std::string fallback(1, kiosk::kDefaultAccessKey);
    const auto code = kiosk::accessKeyScanCode(setting ? setting : fallback.c_str());
    if (!code) return report("PARDESK_ACCESS_KEY must be one letter, A to Z");
    accessKey = *code;
  }

  // The folder by its whole name, so that every message names it plainly.
  std::error_code unknown;
  const std::string clubFolder = std::filesystem::current_path(unknown).string();
  platform::PosixFileSystem files(unknown ? std::string(".") : clubFolder);
  const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
  if (!loaded) return report(loaded.why());
  // Other kiosks may run on the folder. A purge cut short by a crash or a
  // power cut may have left the golfers under another name; they are put
  // back before the golfer file is opened.
  kiosk::ClubLocks folderLocks(files);
  const auto wait = [](int attempt) {
    if (attempt == 10) std::fputs("pardesk: waiting for another program to finish with the golfer file\n", stderr);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return attempt < 600;
  };
  if (const platform::Status joined = kiosk::joinClubFolder(folderLocks, files, wait); !joined) {
    return report("cannot join the club folder " + clubFolder + ": " + joined.why());
  }

  platform::Screen screen;
  platform::TerminalFrontend terminal(screen);
  std::string error;
  if (!terminal.start(&error)) return report(error);

  platform::TerminalSound sound(terminal);
  platform::SystemClock clock;
  platform::PosixPrinterPort printer;
  HandOver programs(terminal);
  platform::Machine machine{screen, terminal, clock, sound, files, printer, programs};

  kiosk::Console console(machine);
  kiosk::TrapTable traps(accessKey);
  console.setSpecialKeys(&traps);
  kiosk::KioskState state(console, *loaded, traps);

  kiosk::RunEnd end;
  try {
    end = kiosk::runKiosk(state);
  } catch (const std::exception& failure) {
    terminal.reportError(std::string("pardesk: ") + failure.what());
    return 1;
  }
  if (end.shutdown) {
    terminal.stopLeavingScreen();
    std::puts("PARDESK shut down: all data has been written to disk and all files are closed.");
    return 0;
  }
  terminal.stop();
  return report(end.error);
}
