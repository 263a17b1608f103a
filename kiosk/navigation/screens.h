// The screens the welcome screen and the menus open. Each returns to the
// menu that opened it, unless it leaves to another screen afresh.
#pragma once

#include "kiosk/navigation/kiosk_state.h"

namespace kiosk {

// Entered afresh; never return.
[[noreturn]] void welcomeScreen(KioskState& state);
[[noreturn]] void playerMenu(KioskState& state);
[[noreturn]] void managerMenu(KioskState& state);
void shutdownScreen(KioskState& state);

// Opens the data file, rebuilds the password index and sets the record
// count.
void refreshIndex(KioskState& state);

// Returns only after a confirmed registration.
void registerGolfer(KioskState& state);
void viewRecord(KioskState& state);
void changeRecord(KioskState& state);
void browseRecords(KioskState& state);
void correctRecords(KioskState& state);
void printGolferList(KioskState& state);
void printHandicapCards(KioskState& state);
void purgeMarkedRecords(KioskState& state);
// Prints the golfer in the record buffer.
void printGolferRecord(KioskState& state);

}  // namespace kiosk
