// The screens the run loop enters afresh: the welcome screen and the two
// menus, which open the screens of the subsystems, and the shutdown screen.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Entered afresh; never return.
[[noreturn]] void welcomeScreen(KioskState& state);
[[noreturn]] void playerMenu(KioskState& state);
[[noreturn]] void managerMenu(KioskState& state);
void shutdownScreen(KioskState& state);

}  // namespace kiosk
