// PARDESK: the golf handicap kiosk.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <optional>
#include <vector>

#include "kiosk/data/club_files.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/manager_pin.h"
#include "kiosk/data/purge_recovery.h"
#include "kiosk/data/removed_records.h"
#include "kiosk/data/shared_writes.h"
#include "kiosk/navigation/kiosk_run.h"
#include "platform/command_line.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_printer.h"
#include "platform/posix/posix_programs.h"
#include "platform/posix/syslog_journal.h"
#include "platform/posix/system_clock.h"
#include "platform/sdl_audio/sdl_audio.h"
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
    "  PARDESK_ACCESS_KEY    the letter of the manager's combination Ctrl+Alt+letter\n"
    "  PARDESK_PRINTER       where print-outs go: a device or file path, or |command\n"
    "  PARDESK_IDLE_MINUTES  minutes without a key after which any screen goes back\n"
    "                        to the welcome screen (default 0: never)\n"
    "  PARDESK_SOUND         audio, bell or off (default: audio, or the terminal's\n"
    "                        bell in an SSH session or where no sound device opens)\n";

platform::SyslogJournal journal("pardesk");

std::string userName();

// The club folder as given, then by its whole name once entered: named in
// every start-up error.
std::string reportedFolder = ".";

bool sameTerminal(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return ::isatty(a) && ::isatty(b) && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev;
}

// A start-up error, naming the club folder and the user: on a cleared
// screen when the kiosk's output is a terminal (the console may still show
// an earlier run's last screen), on standard error where that is another
// place (the journal under the kiosk's service, a file), and in the journal.
int report(const std::string& message) {
  const std::string line = "pardesk: " + message + " (club folder " + reportedFolder + ", user " + userName() + ")\n";
  if (::isatty(STDOUT_FILENO)) {
    std::fputs("\033[0m\033[H\033[2J\033[?25h", stdout);
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  }
  if (!sameTerminal(STDOUT_FILENO, STDERR_FILENO)) std::fputs(line.c_str(), stderr);
  journal.write(platform::Journal::Level::error,
                message + " (club folder " + reportedFolder + ", user " + userName() + ")");
  return 1;
}

// The letters whose Ctrl+Alt combination a terminal without the kitty
// keyboard protocol sends exactly as Alt with another key.
const char* sharedCombination(char letter) {
  switch (letter) {
    case 'H': return "Alt+Backspace";
    case 'I': return "Alt+Tab";
    case 'M': return "Alt+Enter";
    default: return nullptr;
  }
}

std::string userName() {
  if (const passwd* user = ::getpwuid(::geteuid())) return user->pw_name;
  return "with id " + std::to_string(::geteuid());
}

// Two files whose names differ only in case: the kiosk cannot tell which
// one holds the club's data.
platform::Status noNameClash(const platform::PosixFileSystem& files) {
  for (const kiosk::ClubFile& file : kiosk::kClubFiles) {
    const char* name = file.name;
    const std::vector<std::string> found = files.spellingsOf(name);
    if (found.size() < 2) continue;
    std::string names;
    for (std::size_t i = 0; i < found.size(); ++i) {
      names += (i == 0 ? "" : i + 1 == found.size() ? " and " : ", ") + found[i];
    }
    return platform::Status::failure("the club folder holds " + names +
                                     ", which differ only in case; keep the right one as " + name +
                                     " and move the other away");
  }
  return {};
}

// Whether the kiosk can write all it needs; a failure names the file and
// the user.
platform::Status writable(const platform::PosixFileSystem& files) {
  if (!files.mayWrite(kiosk::kDataFileName)) {
    return platform::Status::failure(std::string("The golfer file ") + kiosk::kDataFileName +
                                     " cannot be written by the user " + userName());
  }
  if (!files.mayWrite(""))
    return platform::Status::failure("The club folder cannot be written by the user " + userName());
  return {};
}

// The value of PARDESK_IDLE_MINUTES; empty when it is no whole number of
// minutes from 0 to a day.
std::optional<int> idleMinutes() {
  const char* setting = std::getenv("PARDESK_IDLE_MINUTES");
  if (!setting || !*setting) return 0;
  char* end = nullptr;
  errno = 0;
  const long minutes = std::strtol(setting, &end, 10);
  if (errno != 0 || *end != '\0' || minutes < 0 || minutes > 24L * 60) return std::nullopt;
  return static_cast<int>(minutes);
}

// The terminal is restored before any program is started in the kiosk's
// place. Between the system's own programs the screen is held blank, so
// the shell does not flash up; an outside program gets the terminal as the
// shell left it.
class HandOver : public platform::ProgramStarter {
 public:
  HandOver(platform::TerminalFrontend& terminal, const std::string& clubFolder)
      : starter_(options(terminal, clubFolder)) {}

  platform::Status startInPlace(const std::string& name) override {
    name_ = name;
    return starter_.startInPlace(name);
  }

 private:
  platform::ProgramStartOptions options(platform::TerminalFrontend& terminal, const std::string& clubFolder) {
    platform::ProgramStartOptions o;
    o.ownProgramArguments = {"-C", clubFolder};
    o.journal = &journal;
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
  if (line.folder) reportedFolder = *line.folder;
  if (const platform::Status entered = platform::enterClubFolder(line.folder); !entered) {
    return report(entered.why());
  }

  std::uint8_t accessKey = 0;
  char accessLetter = kiosk::kDefaultAccessKey;
  {
    const char* setting = std::getenv("PARDESK_ACCESS_KEY");
    const std::string fallback(1, kiosk::kDefaultAccessKey);
    const auto code = kiosk::accessKeyScanCode(setting ? setting : fallback.c_str());
    if (!code) return report("PARDESK_ACCESS_KEY must be one letter, A to Z");
    accessKey = *code;
    accessLetter = static_cast<char>(std::toupper(static_cast<unsigned char>(setting ? *setting : fallback[0])));
  }
  const std::optional<int> minutes = idleMinutes();
  if (!minutes) return report("PARDESK_IDLE_MINUTES must be a whole number of minutes from 0 to 1440");

  // The folder by its whole name, so that every message names it plainly.
  std::error_code unknown;
  const std::string clubFolder = std::filesystem::current_path(unknown).string();
  if (!unknown) reportedFolder = clubFolder;
  platform::PosixFileSystem files(unknown ? std::string(".") : clubFolder);
  if (const platform::Status clear = noNameClash(files); !clear) return report(clear.why());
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
  platform::Result<std::unique_ptr<platform::Sound>> sound = platform::openSound(terminal);
  if (!sound) return report(sound.why());
  if (const platform::Status started = terminal.start(); !started) return report(started.why());
  if (const char* shared = sharedCombination(accessLetter);
      shared && terminal.keyProtocol() != platform::TerminalFrontend::KeyProtocol::Kitty) {
    terminal.stop();
    return report(std::string("PARDESK_ACCESS_KEY=") + accessLetter +
                  " cannot open the manager's menu in this terminal: without the kitty keyboard protocol "
                  "Ctrl+Alt+" +
                  accessLetter + " arrives exactly like " + shared + "; choose another letter");
  }
  const platform::Status folderWritable = writable(files);
  if (!folderWritable) journal.write(platform::Journal::Level::warning, folderWritable.why());

  platform::SystemClock clock;
  platform::PosixPrinterPort printer;
  HandOver programs(terminal, unknown ? std::string(".") : clubFolder);
  platform::Machine machine{screen, terminal, clock, **sound, files, printer, programs};

  kiosk::Console console(machine);
  kiosk::TrapTable traps(accessKey);
  console.setSpecialKeys(&traps);
  console.setIdleReturn(std::chrono::minutes(*minutes), [] { throw kiosk::EnterWelcomeScreen{}; });
  kiosk::KioskState state(console, *loaded, traps);

  platform::Status ran;
  try {
    ran = kiosk::runKiosk(state, folderWritable);
  } catch (const std::exception& failure) {
    terminal.reportError(std::string("pardesk: ") + failure.what());
    journal.write(platform::Journal::Level::error, failure.what());
    return 1;
  }
  if (ran) {
    const char* const done = "PARDESK shut down: all data has been written to disk and all files are closed.";
    if (terminal.stopLeavingScreen()) std::puts(done);
    journal.write(platform::Journal::Level::notice, done);
    return 0;
  }
  terminal.stop();
  return report(ran.why());
}
