// Leaving the welcome screen: the next program is started in the kiosk's
// place.
#pragma once

#include <string>

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Thrown when the next program cannot be started; the kiosk ends with an
// error report.
struct HandOverFailed {
  std::string program;
  std::string reason;
};

// The program that follows the kiosk, by the settings.
std::string nextProgram(const ClubSettings& settings);
// Starts it in place of the kiosk; returns only by throwing.
[[noreturn]] void handOver(KioskState& state);

}  // namespace kiosk
