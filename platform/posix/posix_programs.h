// Starting another program in place of the running one on a POSIX system.
//
// A program is looked for by name in the current folder, its name matched
// without regard to case as on the PC, in this order:
//   1. a file called NAME in any mix of case ("PARSHOW" finds "parshow" or
//      "ParShow"),
//   2. NAME.COM, then
//   3. NAME.EXE, each in any mix of case.
// Where several names differ only by case, the one spelled exactly as asked
// comes first, then byte order. The system's own programs (PARDESK, PARSHOW,
// PARSCREEN) are also looked for after that in the folder of the running
// program and then in the installed programs' folder, so an installed kiosk
// works from any club folder; they are started there with the club folder's
// arguments.
//
// Whoever can change a started file, a link to it or a folder on its way
// chooses what runs as the kiosk, so a candidate is walked from the root
// folder one name at a time, no link followed unchecked: every folder on
// the way and every link is owned by root or by the user the program runs
// as, and no folder is open to others' writes unless it has the sticky bit
// (as /tmp). The file itself must be a regular file with a run bit, of
// those owners, not writable by group or others, in a folder not writable
// by others, and with no second name (hard link) where the folder's group
// could have made one. Any other is passed over, and so is one the system
// cannot run (an old DOS program, ENOEXEC): the next candidate is tried.
// What was passed over goes to the journal and into the error report when
// nothing could be started. The file is checked open and that very file is
// started (fexecve), so nothing swapped in after the check runs; a script
// therefore sees its own name as /dev/fd/N. The started program replaces
// this one (no new process) and keeps the current folder; the name never
// passes through a shell.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal.h"
#include "platform/program_start.h"

namespace platform {

#ifdef PARDESK_BINDIR
inline constexpr const char* kInstalledProgramFolder = PARDESK_BINDIR;
#else
inline constexpr const char* kInstalledProgramFolder = "";
#endif

struct ProgramStartOptions {
  // Where programs are looked for first: the current folder.
  std::string folder = ".";
  // The folder of the running program; empty: taken from /proc/self/exe.
  std::optional<std::string> programFolder;
  // The folder the programs are installed in; empty: none.
  std::string installedFolder = kInstalledProgramFolder;
  // Given to the system's own programs started from the two folders above
  // (the club folder, say); others get no arguments.
  std::vector<std::string> ownProgramArguments;
  // Where passed-over candidates are noted; may be null.
  Journal* journal = nullptr;
  // Runs once the program has been found, right before it replaces this
  // one: restore the terminal here.
  std::function<void()> beforeHandOver;
  // Runs when the replacement failed after beforeHandOver had run.
  std::function<void()> handOverFailed;
};

class PosixProgramStarter : public ProgramStarter {
 public:
  explicit PosixProgramStarter(ProgramStartOptions options = {});

  Status startInPlace(const std::string& name) override;

  // The path of the first file that startInPlace would try, or the reasons
  // there is none.
  Result<std::string> find(const std::string& name) const;

  // Every file found for a name, in the order tried; usable fails with why
  // a file is not tried.
  struct Candidate {
    std::string path;
    Status usable;
    bool ownArguments = false;
  };
  struct Lookup {
    std::vector<Candidate> candidates;
    std::string folders;  // where it was looked for, for the report
  };
  // Fails when the name is no program name.
  Result<Lookup> lookUp(const std::string& name) const;

 private:
  ProgramStartOptions options_;
};

// The folder of the running program, from /proc/self/exe; empty when it
// cannot be told.
std::string runningProgramFolder();

// Between two of the system's own programs the terminal stays on a blank
// black alternate screen with the cursor hidden, so the shell's screen does
// not flash up while the next program starts; that program's frontend then
// enters the alternate screen again, which only clears it. Call
// holdScreenForHandOver after the terminal was restored (it does nothing
// when standard output is no terminal), and releaseHeldScreen when the
// hand-over failed, before reporting the error.
void holdScreenForHandOver();
void releaseHeldScreen();

}  // namespace platform
