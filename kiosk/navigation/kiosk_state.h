// The values every screen of the kiosk shares, one instance for the run.
#pragma once

#include <cstdint>
#include <string>

#include "kiosk/console/console.h"
#include "kiosk/navigation/club_settings.h"
#include "kiosk/navigation/special_keys.h"
#include "kiosk/records/data_file.h"
#include "kiosk/records/golfer_record.h"
#include "kiosk/records/password_index.h"

namespace kiosk {

struct KioskState {
  KioskState(Console& c, const ClubSettings& s, TrapTable& t)
      : console(c), settings(s), traps(t), dataFile(c.machine().files), index(dataFile) {}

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

  // The data channel on ITEM.001 and the password index over it.
  DataFile dataFile;
  PasswordIndex index;
  // The one golfer record in memory that every screen works on.
  GolferRecord recordBuffer;
  // The score slots of the golfer being edited.
  ScoreTable scoreTable;
  // The working count of scores of the golfer being edited, loaded from
  // the record before use.
  std::int16_t scoreCount = 0;
  // The next index rebuild shows its progress lines.
  bool showIndexMessages = false;
  // Index rebuilds from the screens so far: a screen that opens another can
  // tell whether the other saved a change (and so rebuilt the index).
  unsigned long indexRebuilds = 0;
  // Why the golfer file could not be read at the last rebuild; empty when
  // it could.
  std::string fileProblem;
  // What the kiosk found at start that it cannot write; empty when nothing.
  std::string writeProblem;
};

}  // namespace kiosk
