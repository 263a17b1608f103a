// The screens the run loop enters afresh: the welcome screen and the two
// menus, which open the screens of the subsystems, and the shutdown screen.
#pragma once

#include "kiosk/session/kiosk_state.h"

namespace kiosk {

// Entered afresh; never return. The welcome screen rereads the golfer file
// and tells what stands in the way: writable is what start-up found of the
// club folder being written.
[[noreturn]] void welcomeScreen(KioskState& state, const platform::Status& writable);
[[noreturn]] void playerMenu(KioskState& state);
[[noreturn]] void managerMenu(KioskState& state);
void shutdownScreen(KioskState& state);

}  // namespace kiosk
