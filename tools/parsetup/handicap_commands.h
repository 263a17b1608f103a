// parsetup's commands of the handicap rules:
//   --handicap-rules world|classic [DIR]
//   --add-tee NAME --par N --rating CR --slope S
//             [--front-rating CR --front-slope S --back-rating CR --back-slope S] [DIR]
//   --remove-tee NAME [DIR]      --pcc DATE VALUE [DIR]
//   --import-scores FILE [DIR]   --export-golfers FILE|- [DIR]   --export-scores FILE|- [DIR]
#pragma once

#include <optional>

#include "platform/files.h"

namespace kiosk {

// Runs the command when argv names one (its first argument); the exit code
// then, otherwise nothing.
std::optional<int> runHandicapCommand(int argc, char** argv);

// The lines of --show for the handicap rules, the tees and the PCC.
void showHandicapSettings(platform::FileSystem& files);

// The usage lines of these commands.
extern const char* const kHandicapUsage;

}  // namespace kiosk
