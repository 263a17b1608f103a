// Starting another program in place of the running one on a POSIX system.
//
// A program is looked for by name in the current folder, its name matched
// without regard to case as on the PC: the first of these that is an
// executable regular file is started.
//   1. a file called NAME in any mix of case ("PARSHOW" finds "parshow" or
//      "ParShow"),
//   2. NAME.COM, then
//   3. NAME.EXE, each in any mix of case.
// Where several names differ only by case, the one spelled exactly as asked
// wins, then the first in byte order. PARSHOW and PARDESK are also looked
// for, after the current folder, in the folder of the running program, so an
// installed kiosk works from any club folder. The started program replaces
// this one (no new process), keeps the current folder and gets no
// arguments; the name never passes through a shell.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/program_start.h"

namespace platform {

struct ProgramStartOptions {
  // Where programs are looked for first: the current folder.
  std::string folder = ".";
  // The folder of the running program; empty: taken from /proc/self/exe.
  std::optional<std::string> programFolder;
  // Runs once the program has been found, right before it replaces this
  // one: restore the terminal here.
  std::function<void()> beforeHandOver;
  // Runs when the replacement failed after beforeHandOver had run.
  std::function<void()> handOverFailed;
};

class PosixProgramStarter : public ProgramStarter {
 public:
  explicit PosixProgramStarter(ProgramStartOptions options = {});

  std::string startInPlace(const std::string& name) override;

  // The file that startInPlace would start, or the reason there is none.
  struct Found {
    std::string path;
    std::string error;
  };
  Found find(const std::string& name) const;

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
