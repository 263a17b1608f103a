// The command line the three programs share: -h or --help, --version and
// -C DIR, the club folder the program runs in. A usage error exits with
// status 2, after a message that names what is wrong.
#pragma once

#include <optional>
#include <string>

#include "platform/result.h"

namespace platform {

inline constexpr int kExitUsage = 2;

struct CommandLine {
  enum class Action { run, help, version, refused };
  Action action = Action::run;
  // The club folder given with -C DIR (or -CDIR).
  std::optional<std::string> folder;
  // Why the command line was refused.
  std::string refusal;
};

// Reads -h, --help, --version and -C DIR; anything else is refused.
CommandLine readCommandLine(int argc, char** argv);

// Answers help, version and refusals on the standard streams, naming the
// program; the exit status then, or nothing when the program is to run.
std::optional<int> answerCommandLine(const CommandLine& line, const char* program, const char* usage);

// Makes the club folder given with -C the current folder, which the
// programs started in this one's place keep. Nothing to do without -C.
Status enterClubFolder(const std::optional<std::string>& folder);

}  // namespace platform
