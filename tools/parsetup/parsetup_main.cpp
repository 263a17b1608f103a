// parsetup: writes and shows the club settings file ITEM.003 of a club
// folder, and sets or removes the manager's PIN. Exit codes: 0 done, 1 the
// file could not be read or written, 2 the command line was wrong or held a
// value that cannot be stored.
#include <getopt.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "kiosk/data/club_settings.h"
#include "kiosk/data/manager_pin.h"
#include "platform/command_line.h"
#include "platform/cp437.h"
#include "platform/posix/posix_files.h"
#include "tools/backup/backup_command.h"
#include "tools/parsetup/web_command.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = platform::kExitUsage;

// How long each text may be and still fit where the kiosk shows it: the
// welcome line "Welcome to " and the name on one 80-column row, the second
// line on one row, and the rating after the 43-character prompt that starts
// at column 15 of its row.
constexpr std::size_t kMaxClubName = 69;
constexpr std::size_t kMaxClubLine2 = 80;
constexpr std::size_t kMaxDefaultRating = 23;

const char* const kUsage =
    "Usage: parsetup [SETTING OPTIONS] [DIR]   write DIR/ITEM.003 (DIR is . when left out)\n"
    "       (the club folder can also be given as -C DIR)\n"
    "       parsetup --show [DIR]              show the settings stored in DIR/ITEM.003\n"
    "       parsetup --demo DIR                create DIR and a demo club's settings in it\n"
    "       parsetup --manager-pin [DIR]       set the manager's PIN (asked for twice)\n"
    "       parsetup --manager-pin off [DIR]   remove it: the key combination alone opens\n"
    "                                          the manager's menu\n"
    "       parsetup --backup FILE [DIR]       copy the club files into the archive FILE, also\n"
    "                                          while kiosks run (waiting for their writes)\n"
    "       parsetup --restore FILE [DIR]      put the club files of a backup back, given the\n"
    "                                          folder's owner; refused while a kiosk runs\n"
    "       parsetup --check-locks [--hold N] [DIR]\n"
    "                                          check that record locks work in DIR (hold the\n"
    "                                          check's lock N seconds for another computer)\n"
    "       parsetup --unlist CARD [DIR]       leave the golfer of CARD off parweb's board\n"
    "       parsetup --list CARD [DIR]         put the golfer back on it\n"
    "       parsetup --web-certificate FOLDER [--web-name NAME]...\n"
    "                                          make a self-signed certificate and key for\n"
    "                                          parweb's HTTPS (parweb.crt, parweb.key)\n"
    "       parsetup -h | --help | --version\n"
    "\n"
    "Setting options (a new file needs the first three, and its club folder is\n"
    "created when missing; the others default as shown; an existing file keeps\n"
    "every setting not given):\n"
    "  --club-name TEXT       the club's name, shown as \"Welcome to \" and the name\n"
    "                         (at most 69 characters)\n"
    "  --club-line2 TEXT      a second line shown under the name (at most 80 characters)\n"
    "  --default-rating TEXT  the course rating offered when scores are entered\n"
    "                         (at most 23 characters)\n"
    "  --printer Y|N          whether a printer is attached; N refuses every print choice\n"
    "                         (default N)\n"
    "  --next1 yes|no         leaving the welcome screen starts PARNEXT1 (default no)\n"
    "  --next2 yes|no         leaving the welcome screen starts PARNEXT2, unless --next1\n"
    "                         is yes (default no); with both no PARSHOW is started\n"
    "  --holes 9|18           the course's holes, which choose the score and rating\n"
    "                         ranges (default 18)\n"
    "\n"
    "Texts are taken as UTF-8 and stored in code page 437: plain ASCII and the\n"
    "characters ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢ can be stored.\n"
    "The manager's PIN is 4 to 12 digits, typed twice on the terminal without\n"
    "being shown (or given as two lines on standard input when that is no\n"
    "terminal). Only a salted Argon2id hash of it is stored, in DIR/MANAGER.PIN,\n"
    "readable by the club folder's owner alone.\n"
    "Exit status: 0 done, 1 the file could not be read or written, 2 a wrong command\n"
    "line or a value that cannot be stored.\n";

enum class PinChange { none, set, remove };

struct Options {
  bool show = false;
  bool demo = false;
  PinChange pin = PinChange::none;
  std::optional<std::string> clubName;
  std::optional<std::string> clubLine2;
  std::optional<std::string> defaultRating;
  std::optional<char> printer;
  std::optional<bool> next1;
  std::optional<bool> next2;
  std::optional<std::string> holes;
  std::optional<std::string> folder;

  bool anySetting() const { return clubName || clubLine2 || defaultRating || printer || next1 || next2 || holes; }
};

// A refusal: the message and the exit code.
struct Refusal {
  std::string message;
  int code;
};

kiosk::ClubSettings demoSettings() {
  kiosk::ClubSettings s;
  s.clubName = "Heron Creek Golf Club";
  s.clubLine2 = "Millbrook Road, Lakeside";
  s.defaultRating = "70.5";
  s.printerAttached = 'N';
  s.runNext1 = false;
  s.runNext2 = false;
  s.nineHoleCourse = "18";
  return s;
}

std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The text as it will be stored, or why it cannot be.
std::optional<Refusal> toStoredText(const std::string& option, const std::string& utf8, std::size_t maxLength,
                                    std::string& out) {
  const std::optional<std::string> cp437 = platform::cp437::fromUtf8(utf8).bytes;
  if (!cp437) {
    return Refusal{option + " cannot be stored: it is not UTF-8 text or holds a character that code page 437 has not",
                   kExitUsage};
  }
  for (std::size_t i = 0; i < cp437->size(); ++i) {
    const int code = static_cast<unsigned char>((*cp437)[i]);
    if (code < 32 || code == 127) {
      return Refusal{option + " cannot hold control characters (character " + std::to_string(i + 1) + ")", kExitUsage};
    }
    if (code > 255 - kiosk::settingsOffset) {
      std::string message = option;
      message += " \"";
      message += utf8;
      message += "\" cannot be stored: its character ";
      message += std::to_string(i + 1);
      message += " (";
      message += platform::cp437::toUtf8(cp437->substr(i, 1));
      message += ") is not one that ITEM.003 can hold";
      return Refusal{message, kExitUsage};
    }
  }
  if (cp437->size() > maxLength) {
    return Refusal{option + " is " + std::to_string(cp437->size()) + " characters long; at most " +
                       std::to_string(maxLength) + " fit on the kiosk's screen",
                   kExitUsage};
  }
  out = *cp437;
  return std::nullopt;
}

// A stored text for the terminal: code page 437 shown as UTF-8, control
// characters as \xNN so that nothing in the file can drive the terminal.
std::string forDisplay(const std::string& plain) {
  std::string shown;
  for (char c : plain) {
    const int code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
      shown += escaped;
    } else if (code < 128) {
      shown += c;
    } else {
      platform::cp437::appendGlyph(shown, static_cast<std::uint8_t>(code));
    }
  }
  return shown;
}

void show(const kiosk::ClubSettings& s) {
  const std::string printer = forDisplay(std::string(1, s.printerAttached));
  std::printf("club-name: \"%s\"\n", forDisplay(s.clubName).c_str());
  std::printf("club-line2: \"%s\"\n", forDisplay(s.clubLine2).c_str());
  std::printf("default-rating: \"%s\"\n", forDisplay(s.defaultRating).c_str());
  std::printf("printer: %s (%s)\n", printer.c_str(),
              s.noPrinter() ? "no printer: print choices are refused" : "printing allowed");
  std::printf("next1: %s\n", s.runNext1 ? "yes" : "no");
  std::printf("next2: %s\n", s.runNext2 ? "yes" : "no");
  std::printf("holes: \"%s\" (%s)\n", forDisplay(s.nineHoleCourse).c_str(),
              s.nineHoles() ? "nine-hole score and rating ranges" : "eighteen-hole score and rating ranges");
  if (s.runNext1 || s.runNext2) {
    std::printf("Leaving the welcome screen starts %s.\n", s.runNext1 ? "PARNEXT1" : "PARNEXT2");
  } else {
    std::printf("Leaving the welcome screen starts PARSHOW.\n");
  }
}

std::optional<Refusal> parseYesNo(const std::string& option, const std::string& value, std::optional<bool>& out) {
  const std::string v = lower(value);
  if (v == "yes" || v == "y") {
    out = true;
  } else if (v == "no" || v == "n") {
    out = false;
  } else {
    return Refusal{option + " takes yes or no, not \"" + value + "\"", kExitUsage};
  }
  return std::nullopt;
}

// The option getopt_long has just refused. It has moved the folder names
// behind the options by then, so the option is the element before optind.
std::string offendingOption(char** argv) {
  if (::optopt > 0 && ::optopt < 256) return std::string("-") + static_cast<char>(::optopt);
  const std::string element = argv[::optind - 1];
  return element.substr(0, element.find('='));
}

enum OptionCode {
  kShow = 1000,
  kDemo,
  kName,
  kLine2,
  kRating,
  kPrinter,
  kNext1,
  kNext2,
  kHoles,
  kPin,
  kHelp,
  kVersion
};

std::optional<Refusal> parsePrinter(const std::string& arg, std::optional<char>& out) {
  const std::string v = lower(arg);
  if (v == "y" || v == "yes") {
    out = 'Y';
  } else if (v == "n" || v == "no") {
    out = 'N';
  } else {
    return Refusal{"--printer takes Y or N, not \"" + arg + "\"", kExitUsage};
  }
  return std::nullopt;
}

// One of the options that change a club setting.
std::optional<Refusal> parseSetting(int c, const std::string& arg, Options& o) {
  std::optional<Refusal> refusal;
  std::string text;
  switch (c) {
    case kName:
      refusal = toStoredText("--club-name", arg, kMaxClubName, text);
      o.clubName = text;
      break;
    case kLine2:
      refusal = toStoredText("--club-line2", arg, kMaxClubLine2, text);
      o.clubLine2 = text;
      break;
    case kRating:
      refusal = toStoredText("--default-rating", arg, kMaxDefaultRating, text);
      o.defaultRating = text;
      break;
    case kPrinter: refusal = parsePrinter(arg, o.printer); break;
    case kNext1: refusal = parseYesNo("--next1", arg, o.next1); break;
    case kNext2: refusal = parseYesNo("--next2", arg, o.next2); break;
    case kHoles:
      if (arg != "9" && arg != "18") refusal = Refusal{"--holes takes 9 or 18, not \"" + arg + "\"", kExitUsage};
      o.holes = arg;
      break;
    default: break;
  }
  return refusal;
}

// Refuses options that cannot go together, and a command line that asks
// for nothing.
std::optional<Refusal> checkCombination(const Options& o) {
  if (o.show && o.demo) return Refusal{"--show and --demo cannot be used together", kExitUsage};
  if (o.pin != PinChange::none && (o.show || o.demo)) {
    return Refusal{std::string(o.show ? "--show" : "--demo") + " cannot be used with --manager-pin", kExitUsage};
  }
  if ((o.show || o.demo) && o.anySetting()) {
    return Refusal{std::string(o.show ? "--show" : "--demo") + " takes no setting options", kExitUsage};
  }
  if (o.demo && !o.folder) return Refusal{"--demo needs the club folder to create", kExitUsage};
  if (!o.show && !o.demo && !o.anySetting() && o.pin == PinChange::none) {
    return Refusal{"nothing to do: give setting options, --show, --demo or --manager-pin (see parsetup --help)",
                   kExitUsage};
  }
  return std::nullopt;
}

std::optional<Refusal> parse(int argc, char** argv, Options& o) {
  static const option longOptions[] = {
      {"show", no_argument, nullptr, kShow},
      {"manager-pin", optional_argument, nullptr, kPin},
      {"demo", no_argument, nullptr, kDemo},
      {"club-name", required_argument, nullptr, kName},
      {"club-line2", required_argument, nullptr, kLine2},
      {"default-rating", required_argument, nullptr, kRating},
      {"printer", required_argument, nullptr, kPrinter},
      {"next1", required_argument, nullptr, kNext1},
      {"next2", required_argument, nullptr, kNext2},
      {"holes", required_argument, nullptr, kHoles},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
      {nullptr, 0, nullptr, 0},
  };
  ::opterr = 0;
  for (;;) {
    const int c = ::getopt_long(argc, argv, ":C:h", longOptions, nullptr);
    if (c == -1) break;
    const std::string arg = ::optarg ? ::optarg : "";
    std::optional<Refusal> refusal;
    switch (c) {
      case 'C':
        if (o.folder) return Refusal{"only one club folder can be given", kExitUsage};
        o.folder = arg;
        break;
      case kShow: o.show = true; break;
      case kPin:
        if (::optarg && arg != "off")
          return Refusal{"--manager-pin takes off or nothing, not \"" + arg + "\"", kExitUsage};
        o.pin = ::optarg ? PinChange::remove : PinChange::set;
        break;
      case kDemo: o.demo = true; break;
      case kName:
      case kLine2:
      case kRating:
      case kPrinter:
      case kNext1:
      case kNext2:
      case kHoles: refusal = parseSetting(c, arg, o); break;
      case 'h':
      case kHelp: std::fputs(kUsage, stdout); return Refusal{"", 0};
      case kVersion: std::printf("parsetup %s\n", PARDESK_VERSION); return Refusal{"", 0};
      case ':':
        if (::optopt == 'C') return Refusal{"-C needs a folder", kExitUsage};
        return Refusal{offendingOption(argv) + " needs a value", kExitUsage};
      default: return Refusal{"unknown option " + offendingOption(argv), kExitUsage};
    }
    if (refusal) return refusal;
  }
  for (int i = ::optind; i < argc; ++i) {
    if (o.folder) return Refusal{"only one club folder can be given", kExitUsage};
    o.folder = argv[i];
  }
  return checkCombination(o);
}

// The settings file as it is spelled in the folder (item.003 from a DOS disk).
std::string filePath(const platform::PosixFileSystem& files) { return files.path(kiosk::settingsFileName); }

bool isFolder(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

int fail(const std::string& message, int code) {
  std::fprintf(stderr, "parsetup: %s\n", message.c_str());
  return code;
}

int writeSettings(platform::PosixFileSystem& files, const std::string& folder, const kiosk::ClubSettings& settings) {
  const std::string error = kiosk::saveSettings(files, settings).why();
  if (!error.empty()) return fail(error + " in " + folder, kExitFailed);
  // The settings hold nothing secret, and any user a kiosk runs as must
  // read them, whoever ran this tool.
  if (::chmod(filePath(files).c_str(), 0644) != 0) {
    return fail("cannot make " + filePath(files) + " readable: " + std::strerror(errno), kExitFailed);
  }
  std::printf("Wrote %s:\n", filePath(files).c_str());
  show(settings);
  return 0;
}

// Reads one line: from the terminal, with the prompt and without showing
// what is typed, when standard input is one; else from standard input.
// Empty at the end of the input.
std::optional<std::string> readSecretLine(const char* prompt) {
  std::FILE* in = stdin;
  std::FILE* tty = nullptr;
  termios saved{};
  if (::isatty(STDIN_FILENO)) {
    tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    in = tty;
    std::fputs(prompt, tty);
    std::fflush(tty);
    if (::tcgetattr(::fileno(tty), &saved) != 0) {
      std::fclose(tty);
      return std::nullopt;
    }
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(::fileno(tty), TCSAFLUSH, &quiet);
  }
  std::string line;
  bool ended = false;
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c == '\n') {
      ended = true;
      break;
    }
    if (line.size() < 256) line += static_cast<char>(c);
  }
  if (tty) {
    ::tcsetattr(::fileno(tty), TCSAFLUSH, &saved);
    std::fclose(tty);
  }
  if (!ended && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Gives the PIN file to the owner of the club folder when run as root, so
// the kiosk's user can read it.
std::string giveToFolderOwner(const std::string& folder) {
  if (::geteuid() != 0) return "";
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) return std::string("cannot examine the club folder: ") + std::strerror(errno);
  const std::string path = folder + "/" + kiosk::kManagerPinFileName;
  if (::chown(path.c_str(), st.st_uid, st.st_gid) != 0) {
    return "cannot give " + path + " to the club folder's owner: " + std::strerror(errno);
  }
  return "";
}

int runPin(const Options& o) {
  const std::string folder = o.folder.value_or(".");
  if (!isFolder(folder)) return fail("no club folder " + folder, kExitFailed);
  platform::PosixFileSystem files(folder);
  const std::string path = folder + "/" + kiosk::kManagerPinFileName;
  if (o.pin == PinChange::remove) {
    if (!files.exists(kiosk::kManagerPinFileName)) {
      std::printf("No manager's PIN is set in %s.\n", folder.c_str());
      return 0;
    }
    if (const platform::Status removed = files.remove(kiosk::kManagerPinFileName); !removed) {
      return fail(removed.why(), kExitFailed);
    }
    std::printf("Removed %s: the key combination alone opens the manager's menu.\n", path.c_str());
    return 0;
  }
  const auto first = readSecretLine("New manager's PIN (4 to 12 digits): ");
  if (!first) return fail("no PIN was given", kExitUsage);
  if (!kiosk::isValidPin(*first)) return fail("the manager's PIN must be 4 to 12 digits", kExitUsage);
  const auto second = readSecretLine("The same PIN again: ");
  if (!second || *second != *first) return fail("the two PINs differ; nothing was changed", kExitUsage);
  const auto hash = kiosk::hashPin(*first);
  if (!hash) return fail("the PIN could not be hashed (out of memory?)", kExitFailed);
  if (const platform::Status saved = kiosk::saveManagerPin(files, kiosk::ManagerPin{*hash, {}}); !saved) {
    return fail(saved.why() + " in " + folder, kExitFailed);
  }
  if (const std::string error = giveToFolderOwner(folder); !error.empty()) return fail(error, kExitFailed);
  std::printf("Wrote the manager's PIN to %s: the manager's menu now asks for it.\n", path.c_str());
  return 0;
}

void showPin(platform::PosixFileSystem& files) {
  const kiosk::PinFile pin = kiosk::loadManagerPin(files);
  if (pin.missing) {
    std::printf("manager-pin: none (the key combination alone opens the manager's menu)\n");
  } else if (!pin.pin) {
    std::printf("manager-pin: %s %s\n", kiosk::kManagerPinFileName, pin.error.c_str());
  } else {
    std::printf("manager-pin: set (%d wrong PIN(s) in a row)\n", pin.pin->lockout.wrongInARow);
  }
}

int runShow(const std::string& folder) {
  if (!isFolder(folder)) return fail("no club folder " + folder, kExitFailed);
  platform::PosixFileSystem files(folder);
  const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
  if (!loaded) return fail(loaded.why() + " (in " + folder + ")", kExitFailed);
  std::printf("Settings in %s:\n", filePath(files).c_str());
  show(*loaded);
  showPin(files);
  return 0;
}

int runDemo(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !isFolder(folder)) {
    return fail("cannot create the club folder " + folder + (ec ? ": " + ec.message() : std::string()), kExitFailed);
  }
  platform::PosixFileSystem files(folder);
  if (files.exists(kiosk::settingsFileName)) {
    const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
    if (loaded && *loaded == demoSettings()) {
      std::printf("%s already holds the demo settings.\n", filePath(files).c_str());
      return 0;
    }
    return fail(filePath(files) +
                    " already exists; --demo does not replace a club's settings (change them with the setting "
                    "options, or remove the file first)",
                kExitFailed);
  }
  return writeSettings(files, folder, demoSettings());
}

int runWrite(const Options& o) {
  const std::string folder = o.folder.value_or(".");
  if (!isFolder(folder)) {
    // A new settings file makes its club folder, parents too.
    if (!(o.clubName && o.clubLine2 && o.defaultRating)) return fail("no club folder " + folder, kExitFailed);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !isFolder(folder)) {
      return fail("cannot create the club folder " + folder + (ec ? ": " + ec.message() : std::string()), kExitFailed);
    }
  }
  platform::PosixFileSystem files(folder);
  kiosk::ClubSettings settings;
  settings.nineHoleCourse = "18";
  bool fromFile = false;
  if (files.exists(kiosk::settingsFileName)) {
    const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
    if (loaded) {
      settings = *loaded;
      fromFile = true;
    } else if (o.clubName && o.clubLine2 && o.defaultRating) {
      std::fprintf(stderr, "parsetup: replacing the unreadable %s: %s\n", filePath(files).c_str(),
                   loaded.why().c_str());
    } else {
      return fail(loaded.why() + " (in " + folder +
                      "); give --club-name, --club-line2 and --default-rating to replace it",
                  kExitFailed);
    }
  }
  if (!fromFile && !(o.clubName && o.clubLine2 && o.defaultRating)) {
    return fail("a new " + std::string(kiosk::settingsFileName) +
                    " needs --club-name, --club-line2 and --default-rating",
                kExitUsage);
  }
  if (o.clubName) settings.clubName = *o.clubName;
  if (o.clubLine2) settings.clubLine2 = *o.clubLine2;
  if (o.defaultRating) settings.defaultRating = *o.defaultRating;
  if (o.printer) settings.printerAttached = *o.printer;
  if (o.next1) settings.runNext1 = *o.next1;
  if (o.next2) settings.runNext2 = *o.next2;
  if (o.holes) settings.nineHoleCourse = *o.holes;
  return writeSettings(files, folder, settings);
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto code = kiosk::runFolderCommand(argc, argv)) return *code;
  if (const auto code = kiosk::runWebCommand(argc, argv)) return *code;
  // "--manager-pin off" is read as "--manager-pin=off".
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--manager-pin") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "off") == 0) {
      words.emplace_back("--manager-pin=off");
      ++i;
    } else {
      words.emplace_back(argv[i]);
    }
  }
  std::vector<char*> args;
  args.reserve(words.size() + 1);
  for (std::string& w : words) args.push_back(w.data());
  args.push_back(nullptr);

  Options options;
  if (const auto refusal = parse(static_cast<int>(words.size()), args.data(), options)) {
    if (refusal->code == 0) return 0;
    if (refusal->code == kExitUsage) {
      std::fprintf(stderr, "parsetup: %s\nTry 'parsetup --help'.\n", refusal->message.c_str());
      return kExitUsage;
    }
    return fail(refusal->message, refusal->code);
  }
  if (options.show) return runShow(options.folder.value_or("."));
  if (options.demo) return runDemo(*options.folder);
  if (options.anySetting()) {
    if (const int status = runWrite(options); status != 0 || options.pin == PinChange::none) return status;
  }
  return runPin(options);
}
