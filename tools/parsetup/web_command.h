// parsetup's commands for the web server parweb:
//   --unlist CARD [DIR]        leave the golfer of CARD off the web board
//   --list CARD [DIR]          put the golfer back on it
//   --web-certificate FOLDER [--web-name NAME]...
//                              make a self-signed certificate and key for
//                              parweb's HTTPS in FOLDER
#pragma once

#include <optional>

namespace kiosk {

// Runs the command when argv names one (its first argument); the exit code
// then, otherwise nothing.
std::optional<int> runWebCommand(int argc, char** argv);

}  // namespace kiosk
