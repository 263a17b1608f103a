// parsetup --check [DIR]: looks at everything a kiosk on the club folder DIR
// needs and prints one line a point, with what to do where it fails.
#pragma once

#include <optional>

namespace parsetup {

// Runs the check when argv names it (its first argument): the exit code then
// (0 only when everything the kiosk needs holds), otherwise nothing.
std::optional<int> runSetupCheck(int argc, char** argv);

}  // namespace parsetup
