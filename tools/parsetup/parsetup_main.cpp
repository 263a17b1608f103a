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
#include "tools/parsetup/handicap_commands.h"
#include "tools/parsetup/setup_check.h"
#include "tools/parsetup/setting_options.h"
#include "tools/parsetup/web_command.h"

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = platform::kExitUsage;

// The first of the pieces that usage() joins. The other usage texts begin with seven blanks to
// line up under "Usage: ".
const char* const kUsageHead =
    "Usage: parsetup [SETTING OPTIONS] [DIR]   write DIR/ITEM.003 (DIR is . when left out)\n"
    "       (the club folder can also be given as -C DIR)\n";
const char* const kUsageTail =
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
    "       parsetup --check [DIR]             check everything a kiosk on DIR needs, one line\n"
    "                                          a point (exit status 0: all that is needed holds)\n"
    "       parsetup --unlist CARD [DIR]       leave the golfer of CARD off parweb's board\n"
    "       parsetup --list CARD [DIR]         put the golfer back on it\n"
    "       parsetup --web-certificate FOLDER [--web-name NAME]...\n"
    "                                          make a self-signed certificate and key for\n"
    "                                          parweb's HTTPS (parweb.crt, parweb.key)\n"
    "       parsetup -h | --help | --version\n"
    "\n"
    "Setting options (a new file needs those without a default, and its club\n"
    "folder is created when missing; an existing file keeps every setting not\n"
    "given):\n";
const char* const kUsageNotes =
    "\n"
    "Texts are taken as UTF-8 and stored in code page 437: plain ASCII and the\n"
    "characters ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢ can be stored.\n"
    "The manager's PIN is 4 to 12 digits, typed twice on the terminal without\n"
    "being shown (or given as two lines on standard input when that is no\n"
    "terminal). Only a salted Argon2id hash of it is stored, in DIR/MANAGER.PIN,\n"
    "readable by the club folder's owner alone.\n"
    "Exit status: 0 done, 1 the file could not be read or written, 2 a wrong command\n"
    "line or a value that cannot be stored.\n";

// Setting and removing exclude each other, so one value holds the wish; when --manager-pin is
// given twice, the later one counts.
enum class PinChange { none, set, remove };

// A command that runs alone on the club folder. To add one: a row in
// kCommands, its run function (in a file of its own when it is more than a
// few lines: every tools/parsetup/*.cpp is built into parsetup) and its
// lines of usage.
struct Command {
  // Without the dashes, as getopt_long wants it; messages put "--" in front.
  const char* option;
  int argument;  // no_argument or required_argument, as getopt_long takes them
  const char* usage;
  // Why the command needs the folder given; null when it is . by default.
  const char* folderNeeded;
  // Gets the folder as given, or "." when none was, and the option's value, empty when it takes
  // none. Returns parsetup's exit code and prints its own messages.
  int (*run)(const std::string& folder, const std::string& argument);
};

// Declared here because the table below takes their addresses, while their bodies need helpers
// that come later.
int runShow(const std::string& folder, const std::string& argument);
int runDemo(const std::string& folder, const std::string& argument);

// A row's place is also its option code: show is kCommandCode + 0 = 1100, demo 1101. Setting codes
// begin at 1200, so the table has room for 100 rows before the two ranges meet.
constexpr Command kCommands[] = {
    {"show", no_argument, "       parsetup --show [DIR]              show the settings stored in DIR/ITEM.003\n",
     nullptr, runShow},
    {"demo", no_argument, "       parsetup --demo DIR                create DIR and a demo club's settings in it\n",
     "the club folder to create", runDemo},
};

// What the command line asks for, collected by parse() before anything is carried out. Once
// checkCombination has passed it, there is either a command alone, or setting options, a PIN
// change or both.
struct Options {
  // Points into kCommands; takeCommand compares addresses, so it must not point to a copy of a
  // row.
  const Command* command = nullptr;
  std::string commandArgument;
  PinChange pin = PinChange::none;
  parsetup::SettingChanges settings;
  // Empty means not given, which differs from ".": a second folder can be refused, and a command
  // can insist on having one.
  std::optional<std::string> folder;
};

// A refusal: the message and the exit code.
struct Refusal {
  std::string message;
  int code;
};

// Put together at run time so that the rows of kCommands and the settings bring their own lines; a
// command added to the table appears in the help by itself.
std::string usage() {
  std::string text = kUsageHead;
  for (const Command& command : kCommands) text += command.usage;
  text += kiosk::kHandicapUsage;
  return text + kUsageTail + parsetup::settingsUsage() + kUsageNotes;
}

// Built from the defaults of a new file plus fixed texts, with nothing that changes from run to
// run. runDemo compares a stored file with this result to recognise a demo club it made before.
kiosk::ClubSettings demoSettings() {
  kiosk::ClubSettings s = parsetup::newFileSettings();
  s.clubName = "Heron Creek Golf Club";
  s.clubLine2 = "Millbrook Road, Lakeside";
  s.defaultRating = "70.5";
  return s;
}

// The option getopt_long has just refused. It has moved the folder names
// behind the options by then, so the option is the element before optind.
std::string offendingOption(char** argv) {
  // For a short option, optopt holds the character itself. For a long one it is 0 when the name is
  // unknown, or the option's code, which is 1000 or more, so neither falls in this range. The name
  // is then cut from the command line without its value: "--colour=red" is reported as "--colour".
  if (::optopt > 0 && ::optopt < 256) return std::string("-") + static_cast<char>(::optopt);
  const std::string element = argv[::optind - 1];
  return element.substr(0, element.find('='));
}

// The codes getopt_long gives: the commands from kCommandCode on, the
// settings (in the order of kiosk::kSettingFields) from kSettingCode on.
enum OptionCode { kPin = 1000, kHelp, kVersion, kCommandCode = 1100, kSettingCode = 1200 };

// Refuses options that cannot go together, and a command line that asks
// for nothing.
std::optional<Refusal> checkCombination(const Options& o) {
  if (o.command) {
    const std::string command = std::string("--") + o.command->option;
    if (o.pin != PinChange::none) return Refusal{command + " cannot be used with --manager-pin", kExitUsage};
    if (o.settings.any()) return Refusal{command + " takes no setting options", kExitUsage};
    // Without this test main would pass "." to the command, and --demo would write its settings
    // into the working directory.
    if (o.command->folderNeeded && !o.folder) {
      return Refusal{command + " needs " + o.command->folderNeeded, kExitUsage};
    }
  } else if (!o.settings.any() && o.pin == PinChange::none) {
    std::string commands;
    // The list of commands in the message is taken from the table, so it follows when a row is
    // added.
    for (const Command& command : kCommands) commands += std::string(", --") + command.option;
    return Refusal{"nothing to do: give setting options" + commands + " or --manager-pin (see parsetup --help)",
                   kExitUsage};
  }
  return std::nullopt;
}

// The options getopt_long knows.
std::vector<option> longOptions() {
  // The names are pointers into constant tables, not copies. --manager-pin has an optional value,
  // which getopt_long accepts only when joined with "=".
  std::vector<option> options = {
      {"manager-pin", optional_argument, nullptr, kPin},
      {"help", no_argument, nullptr, kHelp},
      {"version", no_argument, nullptr, kVersion},
  };
  for (std::size_t i = 0; i < std::size(kCommands); ++i) {
    options.push_back({kCommands[i].option, kCommands[i].argument, nullptr, kCommandCode + static_cast<int>(i)});
  }
  // The code carries the row: row 3 becomes 1203, and takeOption subtracts kSettingCode to get
  // back to 3. Every setting requires a value.
  for (std::size_t row = 0; row < kiosk::kSettingCount; ++row) {
    options.push_back(
        {kiosk::kSettingFields[row].option, required_argument, nullptr, kSettingCode + static_cast<int>(row)});
  }
  // getopt_long is not told the length of the array; this row of zeros is where it stops.
  options.push_back({nullptr, 0, nullptr, 0});
  return options;
}

// Giving the same command twice is accepted, with the last value kept; two different commands are
// refused with both names.
std::optional<Refusal> takeCommand(const Command& command, const std::string& arg, Options& o) {
  if (o.command && o.command != &command) {
    return Refusal{std::string("--") + o.command->option + " and --" + command.option + " cannot be used together",
                   kExitUsage};
  }
  o.command = &command;
  o.commandArgument = arg;
  return std::nullopt;
}

// The option getopt_long has just read, as code c.
std::optional<Refusal> takeOption(int c, char** argv, Options& o) {
  // optarg is null for an option without a value, and a string cannot be made from null.
  const std::string arg = ::optarg ? ::optarg : "";
  // The two ranges of table codes are tested before the switch, because their size depends on the
  // tables and they cannot be written as case labels.
  if (c >= kSettingCode && c < kSettingCode + static_cast<int>(kiosk::kSettingCount)) {
    const platform::Status taken = parsetup::takeSetting(static_cast<std::size_t>(c - kSettingCode), arg, o.settings);
    if (!taken) return Refusal{taken.why(), kExitUsage};
    return std::nullopt;
  }
  if (c >= kCommandCode && c < kCommandCode + static_cast<int>(std::size(kCommands))) {
    return takeCommand(kCommands[c - kCommandCode], arg, o);
  }
  switch (c) {
    case 'C':
      if (o.folder) return Refusal{"only one club folder can be given", kExitUsage};
      o.folder = arg;
      return std::nullopt;
    case kPin:
      // optarg itself is tested as well as the text: "--manager-pin" alone sets a PIN, while
      // "--manager-pin=" has an empty value and is refused.
      if (::optarg && arg != "off")
        return Refusal{"--manager-pin takes off or nothing, not \"" + arg + "\"", kExitUsage};
      o.pin = ::optarg ? PinChange::remove : PinChange::set;
      return std::nullopt;
    case 'h':
    // Returning a refusal stops the parse at once, so nothing after --help is checked and nothing
    // else is done.
    case kHelp: std::fputs(usage().c_str(), stdout); return Refusal{"", 0};
    case kVersion: std::printf("parsetup %s\n", PARDESK_VERSION); return Refusal{"", 0};
    case ':':
      // The short option is named directly. Other missing values belong to long options, whose
      // names offendingOption finds on the command line.
      if (::optopt == 'C') return Refusal{"-C needs a folder", kExitUsage};
      return Refusal{offendingOption(argv) + " needs a value", kExitUsage};
    default: return Refusal{"unknown option " + offendingOption(argv), kExitUsage};
  }
}

// Fills o from the command line, or returns the first thing that is wrong. The elements of argv
// are reordered on the way, and getopt_long keeps its position in global variables, so this is
// meant for one run over the line.
std::optional<Refusal> parse(int argc, char** argv, Options& o) {
  // Must live as long as the loop below, since each call of getopt_long reads this array.
  const std::vector<option> options = longOptions();
  ::opterr = 0;
  // The leading colon in ":C:h" makes a missing value come back as ':' and not as '?', so that it
  // gets a message of its own. The result is an int because the end is -1 and the codes go beyond
  // a char.
  for (int c; (c = ::getopt_long(argc, argv, ":C:h", options.data(), nullptr)) != -1;) {
    if (auto refusal = takeOption(c, argv, o)) return refusal;
  }
  // What is left behind optind is no option. One such word is the folder; a second one, or one in
  // addition to -C, is refused.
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

// Gives the code back, so a caller can report and return in one statement. The hint about --help
// is not printed here but by main, for refusals of the parse.
int fail(const std::string& message, int code) {
  std::fprintf(stderr, "parsetup: %s\n", message.c_str());
  return code;
}

// The common end of a normal write and of --demo. A failure to set the access is reported as a
// failure although the file is already saved, because a kiosk under another user might not be able
// to read it.
int writeSettings(platform::PosixFileSystem& files, const std::string& folder, const kiosk::ClubSettings& settings) {
  if (const platform::Status saved = kiosk::saveSettings(files, settings); !saved) {
    return fail(saved.why() + " in " + folder, kExitFailed);
  }
  // The settings hold nothing secret, and any user a kiosk runs as must
  // read them, whoever ran this tool.
  if (const platform::Status set = files.setAccess(kiosk::settingsFileName, platform::FileAccess::readableByAll);
      !set) {
    return fail("cannot make " + filePath(files) + " readable: " + set.why(), kExitFailed);
  }
  // Shows the complete settings, including those kept or defaulted, and not just the ones given on
  // this command line.
  std::printf("Wrote %s:\n", filePath(files).c_str());
  parsetup::showSettings(settings);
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
    // Opened for reading and writing, so the prompt goes to the terminal itself even when standard
    // output is redirected.
    tty = std::fopen("/dev/tty", "r+");
    if (!tty) return std::nullopt;
    in = tty;
    std::fputs(prompt, tty);
    // Brings the prompt out before the wait for input; C also requires a flush between writing to
    // and reading from the same stream.
    std::fflush(tty);
    // The present state must be known before it is changed, as it is put back after the line. When
    // it cannot be read, nothing is asked, since the typing would be visible.
    if (::tcgetattr(::fileno(tty), &saved) != 0) {
      std::fclose(tty);
      return std::nullopt;
    }
    // A copy, so that saved stays as it was for restoring. ECHO off hides the digits, while ECHONL
    // still shows the newline, so the next output starts on a line of its own.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    ::tcsetattr(::fileno(tty), TCSAFLUSH, &quiet);
  }
  std::string line;
  bool ended = false;
  // An int, because EOF lies outside the range of characters.
  for (int c; (c = std::fgetc(in)) != EOF;) {
    if (c == '\n') {
      ended = true;
      break;
    }
    // Characters past the 256th are read and dropped, not left for the next call, where they would
    // be taken for the second PIN. A line that long is no valid PIN anyway.
    if (line.size() < 256) line += static_cast<char>(c);
  }
  if (tty) {
    ::tcsetattr(::fileno(tty), TCSAFLUSH, &saved);
    std::fclose(tty);
  }
  // Only an end of input before any character counts as nothing. A last line without its newline
  // is still returned, and a bare newline gives an empty line, which isValidPin then judges.
  if (!ended && line.empty()) return std::nullopt;
  // Input piped from a text with CR LF line ends would otherwise carry the carriage return into
  // the PIN.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Sets or removes the PIN file of an existing folder; unlike runWrite it never creates the folder.
// When setting, nothing is stored until both entries are read, checked and hashed, so a failure
// before that leaves the old PIN in force.
int runPin(const Options& o) {
  const std::string folder = o.folder.value_or(".");
  if (!isFolder(folder)) return fail("no club folder " + folder, kExitFailed);
  platform::PosixFileSystem files(folder);
  const std::string path = folder + "/" + kiosk::kManagerPinFileName;
  if (o.pin == PinChange::remove) {
    // Removing a PIN that is not there is a success: the state asked for already holds, and a
    // script may repeat the command.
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
  // Checked before the second prompt, so a PIN that cannot be used is not asked for again.
  if (!kiosk::isValidPin(*first)) return fail("the manager's PIN must be 4 to 12 digits", kExitUsage);
  const auto second = readSecretLine("The same PIN again: ");
  if (!second || *second != *first) return fail("the two PINs differ; nothing was changed", kExitUsage);
  const auto hash = kiosk::hashPin(*first);
  if (!hash) return fail("the PIN could not be hashed (out of memory?)", kExitFailed);
  if (const platform::Status saved = kiosk::saveManagerPin(files, kiosk::ManagerPin{*hash, {}}); !saved) {
    return fail(saved.why() + " in " + folder, kExitFailed);
  }
  std::printf("Wrote the manager's PIN to %s: the manager's menu now asks for it.\n", path.c_str());
  return 0;
}

// Tells three states apart: no file, a file that holds no usable PIN (with the reason), and a PIN
// that is set. It has no result, so a bad PIN file does not change the exit code of --show.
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

int runShow(const std::string& folder, const std::string& /*argument*/) {
  if (!isFolder(folder)) return fail("no club folder " + folder, kExitFailed);
  platform::PosixFileSystem files(folder);
  const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
  // Only unreadable settings make --show fail; trouble with the PIN file or the handicap file is
  // printed as a line of the output.
  if (!loaded) return fail(loaded.why() + " (in " + folder + ")", kExitFailed);
  std::printf("Settings in %s:\n", filePath(files).c_str());
  parsetup::showSettings(*loaded);
  showPin(files);
  kiosk::showHandicapSettings(files);
  return 0;
}

// Makes a missing club folder, parents too: the folder itself 0750 (the
// kiosk's user and its group only, for the golfers' records), the parents
// as the umask has them. Empty when the folder is there.
platform::Status makeClubFolder(const std::string& folder) {
  if (isFolder(folder)) return {};
  std::error_code ec;
  // Normalising keeps a trailing slash, and then the last part of the path is empty. Without the
  // next line the parent of "club/" would be "club" itself, created with the parents' access and
  // not with 0750.
  std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
  if (!path.has_filename()) path = path.parent_path();  // "club/"
  const std::filesystem::path parent = path.parent_path();
  // A bare name such as "club" has an empty parent, for which there is nothing to create. Parents
  // that exist already are no error.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  // EEXIST is let through because something else may have made the folder in the meantime; the
  // isFolder test below decides whether what stands there is really a folder. errno is turned into
  // ec so that both steps share one message.
  if (!ec && ::mkdir(path.c_str(), 0750) != 0 && errno != EEXIST) {
    ec = std::error_code(errno, std::generic_category());
  }
  if (ec || !isFolder(folder)) {
    return platform::Status::failure("cannot create the club folder " + folder +
                                     (ec ? ": " + ec.message() : std::string()));
  }
  return {};
}

// Can be repeated: a folder that already holds exactly the demo settings is a success, and any
// other settings file, even an unreadable one, is left alone and reported as a failure.
int runDemo(const std::string& folder, const std::string& /*argument*/) {
  if (const platform::Status made = makeClubFolder(folder); !made) return fail(made.why(), kExitFailed);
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

// Starts from the stored settings, or from the defaults of a new file, and lays the given options
// over them. Whether the options would be enough for a new file decides three cases: a missing
// folder, a missing file and an unreadable file.
int runWrite(const Options& o) {
  const std::string folder = o.folder.value_or(".");
  const bool wholeFile = o.settings.enoughForANewFile();
  if (!isFolder(folder)) {
    // A new settings file makes its club folder, parents too.
    if (!wholeFile) return fail("no club folder " + folder, kExitFailed);
    if (const platform::Status made = makeClubFolder(folder); !made) return fail(made.why(), kExitFailed);
  }
  platform::PosixFileSystem files(folder);
  kiosk::ClubSettings settings = parsetup::newFileSettings();
  bool fromFile = false;
  if (files.exists(kiosk::settingsFileName)) {
    // A readable file is always the base, even when the options would be enough for a new one, so
    // settings not given survive. An unreadable file is replaced only when nothing from it is
    // needed, and the reason is printed first.
    const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
    if (loaded) {
      settings = *loaded;
      fromFile = true;
    } else if (wholeFile) {
      std::fprintf(stderr, "parsetup: replacing the unreadable %s: %s\n", filePath(files).c_str(),
                   loaded.why().c_str());
    } else {
      return fail(loaded.why() + " (in " + folder + "); give " + parsetup::neededForANewFile() + " to replace it",
                  kExitFailed);
    }
  }
  // Reached without a loaded file only when none exists or when the options are enough, so this
  // refuses the missing file. It is a matter of the command line, hence the usage code, while the
  // unreadable file above is a failure.
  if (!fromFile && !wholeFile) {
    return fail("a new " + std::string(kiosk::settingsFileName) + " needs " + parsetup::neededForANewFile(),
                kExitUsage);
  }
  o.settings.applyTo(settings);
  return writeSettings(files, folder, settings);
}

}  // namespace

int main(int argc, char** argv) {
  // The runners look at the original argv and return nothing when the command is not theirs; the
  // first one with an answer ends the program. They must come before the parse, which does not
  // know their options and would refuse them.
  if (const auto code = kiosk::runFolderCommand(argc, argv)) return *code;
  if (const auto code = parsetup::runSetupCheck(argc, argv)) return *code;
  if (const auto code = kiosk::runHandicapCommand(argc, argv)) return *code;
  if (const auto code = kiosk::runWebCommand(argc, argv)) return *code;
  // "--manager-pin off" is read as "--manager-pin=off".
  std::vector<std::string> words;
  for (int i = 0; i < argc; ++i) {
    // getopt_long would take a separate "off" for the folder, as an optional value has to be
    // joined. A folder really named off can still be given as "./off" or with -C.
    if (std::strcmp(argv[i], "--manager-pin") == 0 && i + 1 < argc && std::strcmp(argv[i + 1], "off") == 0) {
      words.emplace_back("--manager-pin=off");
      ++i;
    } else {
      words.emplace_back(argv[i]);
    }
  }
  // getopt_long wants an array of changeable pointers, which it reorders. They point into the
  // strings of words, so words must not grow or change from here on.
  std::vector<char*> args;
  args.reserve(words.size() + 1);
  for (std::string& w : words) args.push_back(w.data());
  // Ends the array with null, as argv itself ends; the count passed to parse leaves it out.
  args.push_back(nullptr);

  Options options;
  if (const auto refusal = parse(static_cast<int>(words.size()), args.data(), options)) {
    // After --help or --version the output is complete and no message follows.
    if (refusal->code == 0) return 0;
    if (refusal->code == kExitUsage) {
      std::fprintf(stderr, "parsetup: %s\nTry 'parsetup --help'.\n", refusal->message.c_str());
      return kExitUsage;
    }
    return fail(refusal->message, refusal->code);
  }
  if (options.command) return options.command->run(options.folder.value_or("."), options.commandArgument);
  if (options.settings.any()) {
    // The settings are written before the PIN is asked for, and a failed write ends the run with
    // the PIN unchanged.
    if (const int status = runWrite(options); status != 0 || options.pin == PinChange::none) return status;
  }
  // Reached only with a PIN change to make: checkCombination has refused a line that asks for
  // nothing, and the branch above returns when there were only settings.
  return runPin(options);
}
