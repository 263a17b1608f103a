// The values every screen of the kiosk shares, one instance for the run.
#pragma once

#include <cstdint>

#include "kiosk/console/console.h"
#include "kiosk/navigation/club_settings.h"
#include "kiosk/navigation/special_keys.h"

namespace kiosk {

struct KioskState {
  KioskState(Console& c, const ClubSettings& s, TrapTable& t) : console(c), settings(s), traps(t) {}

  platform::Machine& machine() { return console.machine(); }
  // Closes every open file of the kiosk.
  void closeAllFiles() {}

  Console& console;
  const ClubSettings& settings;
  TrapTable& traps;

  // True while a manager's menu choice runs on the manager's behalf.
  bool managerMode = false;
  // Records in the data file.
  std::int16_t recordCount = 0;
};

}  // namespace kiosk
