/*
 * Checks whether the kiosk can run from a club folder and prints one line for each finding, with
 * the command that would mend it where there is one. runSetupCheck recognises the option and hands
 * over to check, which runs the single checks in order and passes one Report through them. The
 * checks inside the folder run only when the folder exists; printer, sound, display, service and
 * backup are checked either way. The settings loaded from the folder go on to the printer check,
 * which needs them to judge a missing printer. Only failures are counted, and their number decides
 * between exit status 0 and 1.
 */
#include "tools/parsetup/setup_check.h"

#include <fcntl.h>
#include <glob.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kiosk/data/club_files.h"
#include "kiosk/data/golfer_record.h"
#include "platform/posix/posix_files.h"

// POSIX leaves this declaration to the program. runQuietly passes it on, so that the programs it
// starts see the same PATH and other variables.
extern char** environ;

namespace parsetup {
namespace {

// Read unless PARDESK_DEFAULTS names another file.
constexpr const char* kDefaultsFile = "/etc/default/pardesk";
// Searched unless PARDESK_BACKUP_DIR names another folder.
constexpr const char* kBackupFolder = "/var/backups/pardesk";
constexpr const char* kService = "pardesk-kiosk.service";
// Days after which the last backup counts as old (the timer makes one a day).
constexpr int kBackupDays = 2;

// The lines printed and whether the kiosk can run: a failed point is one
// it needs, a warning one it runs without.
class Report {
 public:
  // The three words are padded to six columns so that the findings line up.
  void ok(const std::string& what) { std::printf("ok    %s\n", what.c_str()); }
  void warn(const std::string& what) { std::printf("warn  %s\n", what.c_str()); }
  void fail(const std::string& what) {
    std::printf("FAIL  %s\n", what.c_str());
    ++failed_;
  }
  int failed() const { return failed_; }

 private:
  // Raised by fail alone; warnings leave the exit status at 0.
  int failed_ = 0;
};

// The kiosk's settings from the environment (as the service has them),
// else from the service's settings file.
class Environment {
 public:
  Environment() {
    const char* file = std::getenv("PARDESK_DEFAULTS");
    // A file that does not open makes the first getline fail, which leaves file_ empty and the
    // environment as the only source.
    std::ifstream in(file && *file ? file : kDefaultsFile);
    std::string line;
    while (std::getline(in, line)) {
      const std::size_t equals = line.find('=');
      // Only a # in the first column marks a comment, and blanks around names and values are kept,
      // since nothing is trimmed.
      if (line.empty() || line[0] == '#' || equals == std::string::npos) continue;
      std::string value = line.substr(equals + 1);
      // The size test keeps a lone quote from counting as both the opening and the closing one.
      // With its quotes "/dev/lp0" has 10 characters, and the 8 between them are kept.
      if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
      }
      // When a name occurs twice, the later line wins.
      file_[line.substr(0, equals)] = value;
    }
  }
  std::string operator[](const std::string& name) const {
    // A variable that is set but empty still counts as set and hides the value in the file.
    if (const char* set = std::getenv(name.c_str())) return set;
    const auto it = file_.find(name);
    // A name found nowhere gives an empty string, so callers treat unset and empty alike.
    return it == file_.end() ? std::string() : it->second;
  }

 private:
  std::map<std::string, std::string> file_;
};

// Runs a program without a shell, its output discarded; its exit status,
// or -1 when it cannot be started.
int runQuietly(const std::vector<std::string>& words) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With an empty input, a program that asks a question gets end of file instead of waiting for
  // the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  // The pointers lead into words, which outlives the call. The cast is there because posix_spawnp
  // takes char* although it does not change the strings.
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  // The list of arguments must end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Searches PATH for the program. It returns the error number itself rather than setting errno.
  const int started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return -1;
  int status = 0;
  // A signal can interrupt the wait before the program has ended, so the wait is repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // 127 is the status by which a child reports that the program could not be executed, for systems
  // where posix_spawnp itself already returned success.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return -1;
  // A program ended by a signal has no exit status of its own; 128 makes it count as failed, yet
  // keeps it apart from one that did not start.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The paths that fit a shell pattern. No match and a failed search both give an empty list.
std::vector<std::string> matching(const char* pattern) {
  std::vector<std::string> found;
  // Zeroed so that globfree has a valid structure to work on even when nothing was found.
  glob_t g{};
  if (::glob(pattern, 0, nullptr, &g) == 0) {
    for (std::size_t i = 0; i < g.gl_pathc; ++i) found.emplace_back(g.gl_pathv[i]);
  }
  ::globfree(&g);
  return found;
}

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky: a
// folder's 040750 becomes "0750".
std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The name is meant for messages: when the id has no account it reads "with id 1234", which is not
// a name to look up.
struct KioskUser {
  uid_t uid = 0;
  std::string name;
};

// The user the kiosk runs as: the one PARDESK_USER names, else whoever runs
// the check, or pardesk when that is root and the user pardesk exists.
KioskUser kioskUser() {
  // Starts from the effective user, which stays in force when one of the lookups below finds no
  // account.
  KioskUser user{::geteuid(), ""};
  const char* named = std::getenv("PARDESK_USER");
  if (named && *named) {
    if (const passwd* p = ::getpwnam(named)) user.uid = p->pw_uid;
  } else if (user.uid == 0) {
    if (const passwd* p = ::getpwnam("pardesk")) user.uid = p->pw_uid;
  }
  // Looked up only once the id is settled, so that name and id belong together.
  if (const passwd* p = ::getpwuid(user.uid)) user.name = p->pw_name;
  if (user.name.empty()) user.name = "with id " + std::to_string(user.uid);
  return user;
}

// The club folder: there, the kiosk user's, open to nobody else.
bool checkFolder(Report& report, const std::string& folder, const KioskUser& user) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    report.fail("club folder " + folder + ": missing; make it with: parsetup -C " + folder +
                " --club-name NAME --club-line2 LINE --default-rating RATING (as the user " + user.name + ")");
    return false;
  }
  if (st.st_uid != user.uid) {
    // Only the first of owner, user bits and open bits that is wrong gets reported, so a second
    // problem may show up after the first is mended.
    report.fail("club folder " + folder + ": not the kiosk user " + user.name + "'s; give it with: chown -R " +
                user.name + ": " + folder);
  } else if ((st.st_mode & S_IRWXU) != S_IRWXU) {
    report.fail("club folder " + folder + ": mode " + octal(st.st_mode) + ", the user cannot use it; chmod 0750 " +
                folder);
  } else if ((st.st_mode & S_IRWXO) != 0) {
    report.fail("club folder " + folder + ": mode " + octal(st.st_mode) +
                ", open to every user of the PC; chmod 0750 " + folder);
  } else {
    report.ok("club folder " + folder + ": " + user.name + "'s, mode " + octal(st.st_mode));
  }
  platform::PosixFileSystem files(folder);
  // Owner and mode can be right and writing still be refused, for instance on a read-only mount,
  // so this is asked separately and may add a second failure.
  if (!files.mayWrite("")) {
    report.fail("club folder " + folder +
                ": cannot be written here; where the kiosk's service runs, add it "
                "with: systemctl edit " +
                std::string(kService) + " (ReadWritePaths=" + folder + ")");
  }
  return true;
}

// Each club file there: the kiosk user's, and no more open than it is made.
void checkFiles(Report& report, platform::PosixFileSystem& files, const KioskUser& user) {
  for (const kiosk::ClubFile& file : kiosk::kClubFiles) {
    // A club file that is not there is no failure at this point; the checks that need one report
    // it themselves.
    if (!files.exists(file.name)) continue;
    const std::string path = files.path(file.name);
    // A file refused here is not examined further, so its owner and mode go unreported until this
    // is mended.
    if (const platform::Status plain = files.checkClubFile(file.name); !plain) {
      report.fail(path + ": " + plain.why());
      continue;
    }
    struct stat st {};
    // The file may have vanished since the test above.
    if (::stat(path.c_str(), &st) != 0) continue;
    // Others are kept out of the golfers' files by the folder's mode; no
    // file may be written by them, the PIN's hash not even read.
    const mode_t tooOpen = file.access == platform::FileAccess::ownerOnly       ? S_IRWXO
                           : file.access == platform::FileAccess::readableByAll ? (S_IWGRP | S_IWOTH)
                                                                                : S_IWOTH;
    // Must be kept in step with tooOpen: each mode advised here has none of the bits refused
    // above, otherwise following the advice would lead to the same failure again.
    const char* const wanted = file.access == platform::FileAccess::ownerOnly       ? "0600"
                               : file.access == platform::FileAccess::readableByAll ? "0644"
                                                                                    : "0660";
    std::string problem;
    if (st.st_uid != user.uid) {
      // Each problem text ends in an unfinished command; the path added below completes it.
      problem = "not the kiosk user " + user.name + "'s; chown " + user.name + ": ";
    } else if ((st.st_mode & (S_IRUSR | S_IWUSR)) != (S_IRUSR | S_IWUSR)) {
      problem = "mode " + octal(st.st_mode) + ", the user cannot write it; chmod " + wanted + " ";
    } else if ((st.st_mode & tooOpen) != 0) {
      problem = "mode " + octal(st.st_mode) + ", open to others; chmod " + wanted + " ";
    }
    if (!problem.empty()) {
      std::string line = path;
      line.append(": ").append(problem).append(path);
      report.fail(line);
    }
  }
  report.ok("club files: the kiosk user's, with their modes");
}

// Tells a record that decoded to usable numbers from one that did not: no count or score below
// zero, and no handicap or rating that is infinite or not a number.
bool plausible(const kiosk::GolferRecord& r) {
  if (r.totalScores < 0 || !std::isfinite(r.handicap.value()) || !std::isfinite(r.newRating.value())) return false;
  // Score slots are numbered from 1, so the last one is included.
  for (int k = 1; k <= kiosk::kScoreSlots; ++k) {
    if (r.score(k) < 0 || !std::isfinite(r.rating(k).value())) return false;
  }
  return true;
}

void checkGolferFile(Report& report, platform::PosixFileSystem& files) {
  const std::string path = files.path(kiosk::kDataFileName);
  // A new club has no such file yet, so its absence is reported as ok.
  if (!files.exists(kiosk::kDataFileName)) {
    report.ok(path + ": no golfers yet (the kiosk makes the file)");
    return;
  }
  const platform::Result<std::string> bytes = files.readAll(kiosk::kDataFileName);
  if (!bytes) {
    report.fail(path + ": cannot be read: " + bytes.why());
    return;
  }
  const std::size_t size = bytes->size();
  const std::size_t count = size / kiosk::kRecordSize;
  // With a part of a record left over, the file is refused before anything is decoded. An empty
  // file passes and is reported with 0 records.
  if (size % kiosk::kRecordSize != 0) {
    report.fail(path + ": " + std::to_string(size) + " bytes, not whole records of " +
                std::to_string(kiosk::kRecordSize) +
                " (a copy cut short?); restore it from a backup: parsetup "
                "--restore FILE");
    return;
  }
  std::size_t bad = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // A view of one record inside bytes, without a copy. It stays within the data because i is
    // below count and the size is an exact multiple of the record size.
    const kiosk::GolferRecord record = kiosk::decodeRecord(
        std::span<const char, kiosk::kRecordSize>(bytes->data() + i * kiosk::kRecordSize, kiosk::kRecordSize));
    if (!plausible(record)) {
      // The old value of bad is compared, so first is set just once, as a number counted from 1.
      // If the records at i = 4 and i = 7 are bad, the message says 2 records, the first being
      // record 5.
      if (bad++ == 0) first = i + 1;
    }
  }
  if (bad > 0) {
    report.fail(path + ": " + std::to_string(bad) + " of " + std::to_string(count) +
                " records do not decode (the first is record " + std::to_string(first) +
                "); restore the file from a backup: parsetup --restore FILE");
  } else {
    report.ok(path + ": " + std::to_string(count) + " golfer record(s), all whole");
  }
}

// Tries a real lock, because whether locking works depends on the file system and cannot be read
// from owner or mode.
void checkLock(Report& report, platform::PosixFileSystem& files, const KioskUser& user) {
  // A lock file made by another user would keep the kiosk out.
  if (::geteuid() != user.uid && !files.exists(kiosk::kLockFileName)) {
    report.warn("locks: not tried, the lock file would not be the kiosk user's; run the check as " + user.name +
                ": runuser -u " + user.name + " -- parsetup --check DIR");
    return;
  }
  kiosk::ClubLocks locks(files);
  if (const platform::Status opened = locks.open(); !opened) {
    report.fail(files.path(kiosk::kLockFileName) + ": " + opened.why());
    return;
  }
  // A shared lock is asked for, so holders of the same shared lock do not stand in the way.
  const platform::Result<kiosk::LockState> taken = locks.tryTake(kiosk::ClubLock::kiosks, platform::LockMode::shared);
  // Only an error means that locks do not work. A lock that is held by someone else is an orderly
  // answer and leads to ok below.
  if (!taken) {
    report.fail(files.path(kiosk::kLockFileName) + ": locks do not work here (" + taken.why() +
                "); on a network share, mount it with locking on");
    return;
  }
  // Released only when it was really taken here.
  if (*taken == kiosk::LockState::taken) locks.release(kiosk::ClubLock::kiosks);
  report.ok(files.path(kiosk::kLockFileName) + ": locks work");
}

// A missing PIN is just a warning, because the kiosk runs without one; a PIN file that is there
// but gives no PIN is a failure.
void checkPin(Report& report, platform::PosixFileSystem& files) {
  const kiosk::PinFile pin = kiosk::loadManagerPin(files);
  if (pin.missing) {
    report.warn(
        "manager's PIN: not set, the key combination alone opens the manager's menu; set one with: "
        "parsetup --manager-pin DIR");
  } else if (!pin.pin) {
    report.fail(files.path(kiosk::kManagerPinFileName) + ": " + pin.error +
                "; set the PIN again with: parsetup --manager-pin DIR");
  } else {
    report.ok("manager's PIN: set");
  }
}

// The queue named by a print command "|parprint ... --queue NAME".
std::string queueOf(const std::string& command) {
  const std::size_t at = command.find("--queue");
  if (at == std::string::npos) return "";
  // Skips the 7 characters of "--queue". In "parprint --queue=lp1 -x" the option is found at 9,
  // from goes to 16 and past the = to 17, and to stops at 20, which gives "lp1".
  std::size_t from = at + 7;
  if (from < command.size() && command[from] == '=') ++from;
  while (from < command.size() && command[from] == ' ') ++from;
  std::size_t to = from;
  while (to < command.size() && command[to] != ' ') ++to;
  return command.substr(from, to - from);
}

// settings is null when none could be loaded; a missing printer is then not counted as a failure,
// because nothing says that it is needed.
void checkPrinter(Report& report, const Environment& env, const kiosk::ClubSettings* settings) {
  const std::string printer = env["PARDESK_PRINTER"];
  const bool needed = settings != nullptr && !settings->noPrinter();
  if (printer.empty()) {
    const std::string what = "printer: none set (PARDESK_PRINTER in /etc/default/pardesk)";
    if (needed) {
      report.fail(what + ", but the settings allow printing; set it, or: parsetup --printer N DIR");
    } else {
      report.ok(what + "; the settings allow no printing");
    }
    return;
  }
  // A leading | marks a command that takes the print-out; anything else is the path of a device or
  // file.
  if (printer[0] == '|') {
    const std::string command = printer.substr(1);
    // Without a blank find gives npos, and the whole command is the program.
    const std::string program = command.substr(0, command.find(' '));
    // The lookup is built into the shell, hence sh. The program is handed over as $1 instead of
    // being pasted into the script, so special characters in it are not run as shell code; the
    // second "sh" only fills $0.
    if (runQuietly({"sh", "-c", "command -v \"$1\"", "sh", program}) != 0) {
      report.fail("printer: the command " + program + " is not installed");
      return;
    }
    const std::string queue = queueOf(command);
    if (queue.empty()) {
      report.ok("printer: the command " + command);
      return;
    }
    // Below zero means that lpstat itself did not run, which says nothing about the queue and so
    // is only a warning.
    const int accepting = runQuietly({"lpstat", "-a", queue});
    if (accepting < 0) {
      report.warn("printer: queue " + queue + " not checked, lpstat is not installed (apt install cups-client)");
    } else if (accepting != 0) {
      report.fail("printer: the queue " + queue +
                  " does not exist or accepts no jobs; see: lpstat -a; "
                  "cupsaccept " +
                  queue);
    } else {
      report.ok("printer: the queue " + queue + " accepts jobs");
    }
    return;
  }
  struct stat st {};
  if (::stat(printer.c_str(), &st) != 0) {
    // Searching backwards from position 0 can match only at the start, so this tests the prefix. A
    // missing device is a failure, since nobody but the system makes it, while an ordinary file
    // may still come.
    if (printer.rfind("/dev/", 0) == 0) {
      report.fail("printer: the device " + printer + " is not there; is the printer plugged in and on?");
    } else {
      report.ok("printer: the file " + printer + " (made at the first print-out)");
    }
    return;
  }
  // Opens without writing. O_NONBLOCK keeps a device that is not ready from holding up the check,
  // O_NOCTTY keeps a serial line from becoming the controlling terminal, and without O_TRUNC an
  // existing file keeps its contents.
  const int fd = ::open(printer.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    report.fail("printer: " + printer + " does not open: " + std::strerror(errno) +
                (errno == EACCES ? "; the kiosk user must be in its group (lp)" : ""));
    return;
  }
  ::close(fd);
  report.ok("printer: " + printer + " opens");
}

void checkSound(Report& report, const Environment& env) {
  const std::string sound = env["PARDESK_SOUND"];
  // Neither setting needs a sound device, so none is looked for.
  if (sound == "off" || sound == "bell") {
    report.ok("sound: " + sound);
    return;
  }
  // ALSA names its playback devices with a final p, such as pcmC0D0p, and those for recording with
  // a c; a machine that can only record therefore counts as having no sound.
  if (matching("/dev/snd/pcmC*p").empty()) {
    report.warn("sound: no sound device (/dev/snd); the kiosk rings the terminal's bell");
  } else {
    report.ok("sound: a sound device");
  }
}

void checkDisplay(Report& report, const Environment& env) {
  const std::string screen = env["PARDESK_SCREEN"];
  // The text console needs no display device, so this comes before the search.
  if (screen == "text") {
    report.ok("display: the text console (PARDESK_SCREEN=text)");
    return;
  }
  if (!matching("/dev/dri/card*").empty()) {
    report.ok("display: a display device for the window");
  } else if (screen == "window") {
    report.fail(
        "display: PARDESK_SCREEN=window, but there is no display device (/dev/dri/card*); set "
        "PARDESK_SCREEN=text or install the graphics driver");
  } else {
    report.warn("display: no display device (/dev/dri/card*); the kiosk runs in the text console");
  }
}

void checkService(Report& report) {
  struct stat st {};
  // This folder exists only where systemd runs as the init system, so a container without it gets
  // a warning instead of a misleading answer from systemctl.
  if (::stat("/run/systemd/system", &st) != 0) {
    report.warn("service: systemd does not run here; " + std::string(kService) + " not checked");
    return;
  }
  // Asks whether the service starts with the PC, not whether it is running now.
  if (runQuietly({"systemctl", "--quiet", "is-enabled", kService}) == 0) {
    report.ok("service: " + std::string(kService) + " enabled");
  } else {
    report.warn("service: " + std::string(kService) +
                " is not enabled; the kiosk does not start with the "
                "PC: systemctl enable --now " +
                kService);
  }
}

// Judges backups by the modification time of the archives, not by their names. Nothing here counts
// as a failure, since the kiosk runs without a backup.
void checkBackup(Report& report) {
  const char* set = std::getenv("PARDESK_BACKUP_DIR");
  const std::string folder = set && *set ? set : kBackupFolder;
  // Zero stands for no archive found.
  std::time_t newest = 0;
  for (const std::string& archive : matching((folder + "/club-*.tar").c_str())) {
    struct stat st {};
    if (::stat(archive.c_str(), &st) == 0 && st.st_mtime > newest) newest = st.st_mtime;
  }
  if (newest == 0) {
    report.warn("backup: none in " + folder +
                "; the daily one starts with: systemctl enable --now "
                "pardesk-backup.timer");
    return;
  }
  // The cast drops the fraction: 47 hours give 1 and are still ok, 48 hours give 2 and bring the
  // warning.
  const long days = static_cast<long>(std::difftime(std::time(nullptr), newest) / 86400);
  if (days >= kBackupDays) {
    report.warn("backup: the last one in " + folder + " is " + std::to_string(days) +
                " days old; see: systemctl status pardesk-backup.timer");
  } else {
    report.ok("backup: the last one in " + folder + " is less than " + std::to_string(kBackupDays) + " days old");
  }
}

int check(const std::string& folder) {
  Report report;
  const Environment env;
  const KioskUser user = kioskUser();
  // Stays empty when the folder is missing or its settings do not load.
  std::optional<kiosk::ClubSettings> settings;
  if (checkFolder(report, folder, user)) {
    platform::PosixFileSystem files(folder);
    checkFiles(report, files, user);
    const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
    if (loaded) {
      // Copied out because loaded ends with this block, while the printer check further down still
      // needs the settings.
      settings = *loaded;
      report.ok(files.path(kiosk::settingsFileName) + ": the settings of " + loaded->clubName);
    } else {
      // Goes on after this failure, so that one run shows as many problems as possible.
      report.fail(loaded.why() + "; write them with: parsetup -C " + folder +
                  " --club-name NAME --club-line2 LINE --default-rating RATING");
    }
    checkGolferFile(report, files);
    checkLock(report, files, user);
    checkPin(report, files);
  }
  checkPrinter(report, env, settings ? &*settings : nullptr);
  checkSound(report, env);
  checkDisplay(report, env);
  checkService(report);
  checkBackup(report);
  if (report.failed() == 0) {
    std::printf("The kiosk has all it needs in %s.\n", folder.c_str());
    return 0;
  }
  std::printf("%d problem(s) stop the kiosk in %s: see the FAIL lines.\n", report.failed(), folder.c_str());
  return 1;
}

}  // namespace

// Returns nothing when the command line does not ask for the check, so that the caller can go on
// with its other options; otherwise the exit status, with 2 for wrong use.
std::optional<int> runSetupCheck(int argc, char** argv) {
  // The option counts only as the first argument.
  if (argc < 2 || std::strcmp(argv[1], "--check") != 0) return std::nullopt;
  if (argc > 3) {
    std::fprintf(stderr, "parsetup: --check takes one club folder DIR (. when left out)\n");
    return 2;
  }
  return check(argc == 3 ? argv[2] : ".");
}

}  // namespace parsetup
