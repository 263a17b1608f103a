// parsetup's commands on the club folder's files as a whole:
//   --backup FILE [DIR]    --restore FILE [DIR]    --check-locks [--hold N] [DIR]
#pragma once

#include <optional>

namespace kiosk {

// Runs the command when argv names one (its first argument); the exit code
// then, otherwise nothing.
std::optional<int> runFolderCommand(int argc, char** argv);

}  // namespace kiosk
