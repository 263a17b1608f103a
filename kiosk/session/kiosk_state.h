// The values every screen of the kiosk shares, one instance for the run.
#pragma once

#include <cstdint>
#include <string>

#include "kiosk/console/console.h"
#include "kiosk/data/club_locks.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/console/special_keys.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/password_index.h"

namespace kiosk {

struct KioskState {
  KioskState(Console& c, const ClubSettings& s, TrapTable& t)
      : console(c), settings(s), traps(t), locks(c.machine().files), dataFile(c.machine().files), index(dataFile) {}

  platform::Machine& machine() { return console.machine(); }
  // Closes every open file of the kiosk.
  void closeAllFiles() { dataFile.close(); }
  std::int16_t indexPosition() const { return index.indexPosition(); }

  Console& console;
  const ClubSettings& settings;
  TrapTable& traps;

  // True while a manager's menu choice runs on the manager's behalf.
  bool managerMode = false;
  // Records in the data file.
  std::int16_t recordCount = 0;

  // This kiosk's share of the club folder's locks.
  ClubLocks locks;
  // The data channel on ITEM.001 and the password index over it.
  DataFile dataFile;
  PasswordIndex index;
  // The one golfer record in memory that every screen works on.
  GolferRecord recordBuffer;
  // Why the golfer file could not be read at the last rebuild; empty when
  // it could.
  std::string fileProblem;
  // What the kiosk found at start that it cannot write; empty when nothing.
  std::string writeProblem;
};

}  // namespace kiosk
