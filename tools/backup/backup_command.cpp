/*
 * Turns parsetup's folder commands into calls on the backup functions, and their results into
 * messages and exit codes. runFolderCommand picks the command by the first argument and passes the
 * rest to a handler, which checks them before any file is touched. Failures go through refuse to
 * stderr; success is told on stdout with code 0. Backup and restore are handed waitForKiosks,
 * which paces their wait for the records lock.
 */
#include "tools/backup/backup_command.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/backup/club_backup.h"

namespace kiosk {
namespace {

// 1 means the work itself failed, 2 that the arguments were wrong.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Hands the code back so that a caller can report and return in one statement.
int refuse(const std::string& message, int code) {
  std::fprintf(stderr, "parsetup: %s\n", message.c_str());
  return code;
}

// Waits a tenth of a second a time, told once after a second; gives up
// after ten minutes.
bool waitForKiosks(int attempt) {
  // Testing for equality prints the notice once, as long as attempt rises by one with each call.
  if (attempt == 10) std::fputs("parsetup: waiting for a kiosk to finish writing the golfer file\n", stderr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return attempt < 6000;
}

// parsetup --check-locks [--hold SECONDS] [DIR]
int checkLocksCommand(std::vector<std::string> rest) {
  int hold = 0;
  if (rest.size() >= 2 && rest[0] == "--hold") {
    char* end = nullptr;
    const long seconds = std::strtol(rest[1].c_str(), &end, 10);
    // Text after the number stops end short of the NUL, so "12x" is refused. Empty text reads as 0
    // and fails the lower bound, and the upper bound keeps the value within an int.
    if (*end != '\0' || seconds < 1 || seconds > 3600) return refuse("--hold takes 1 to 3600 seconds", kExitUsage);
    hold = static_cast<int>(seconds);
    // With the option removed, at most the folder may remain, so the checks below serve both
    // forms.
    rest.erase(rest.begin(), rest.begin() + 2);
  }
  if (rest.size() > 1) return refuse("--check-locks takes one club folder", kExitUsage);
  const std::string folder = rest.empty() ? "." : rest[0];
  const platform::Result<bool> held = checkLocks(folder);
  if (!held) return refuse("record locks do not work in " + folder + ": " + held.why(), kExitFailed);
  // True means the lock was already taken when the check began, so there is nothing to hold and
  // --hold is passed over. False means the whole check ran, child process included.
  if (*held) {
    std::printf("Record locks work in %s: another program holds the check's lock, and it is seen here.\n",
                folder.c_str());
    return 0;
  }
  std::printf("Record locks work in %s between the programs of this computer.\n", folder.c_str());
  if (hold > 0) {
    std::printf("Holding the check's lock for %d seconds: run parsetup --check-locks on the other computer.\n", hold);
    // holdCheckLock sleeps for the whole time, and buffered output could otherwise appear only
    // after the hold is over.
    std::fflush(stdout);
    if (const platform::Status kept = holdCheckLock(folder, hold); !kept) return refuse(kept.why(), kExitFailed);
  }
  return 0;
}

// parsetup --backup FILE [DIR] and parsetup --restore FILE [DIR]
int archiveCommand(std::string_view command, const std::vector<std::string>& rest) {
  if (rest.empty() || rest.size() > 2) {
    return refuse(std::string(command) + " takes the archive FILE and the club folder DIR (. when left out)",
                  kExitUsage);
  }
  const std::string& archive = rest[0];
  const std::string folder = rest.size() == 2 ? rest[1] : ".";
  std::vector<std::string> names;
  // The caller lets only --backup and --restore through, so whatever is not a backup is a restore.
  const bool backup = command == "--backup";
  const platform::Status done = backup ? writeBackup(folder, archive, waitForKiosks, names)
                                       : restoreBackup(folder, archive, waitForKiosks, names);
  if (!done) return refuse((backup ? "backup failed: " : "restore refused: ") + done.why(), kExitFailed);
  std::string list;
  // names was filled by the call above, one entry for each file stored or put back.
  for (const std::string& name : names) list += " " + name;
  std::printf("%s %s:%s\n", backup ? "Backed up" : "Restored", folder.c_str(), list.c_str());
  return 0;
}

}  // namespace

std::optional<int> runFolderCommand(int argc, char** argv) {
  // Nothing, rather than an error code, tells the caller that the arguments are not for these
  // commands.
  if (argc < 2) return std::nullopt;
  const std::string_view command = argv[1];
  if (command != "--backup" && command != "--restore" && command != "--check-locks") return std::nullopt;
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (command == "--check-locks") return checkLocksCommand(std::move(rest));
  return archiveCommand(command, rest);
}

}  // namespace kiosk
