// The services every screen of the kiosk shares, one instance for the run.
// What one screen finds out for another is passed and returned, never left
// here.
#pragma once

#include "kiosk/console/console.h"
#include "kiosk/console/special_keys.h"
#include "kiosk/data/club_locks.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/password_index.h"

namespace kiosk {

// On whose behalf a screen runs: a golfer's, or the manager's from the
// manager's menu, who also sees passwords and may mark and change more.
enum class Role { golfer, manager };

struct KioskState {
  KioskState(Console& c, const ClubSettings& s, TrapTable& t)
      : console(c),
        settings(s),
        traps(t),
        locks(c.machine().files),
        dataFile(c.machine().files),
        index(dataFile),
        handicap(c.machine().files) {}

  platform::Machine& machine() { return console.machine(); }
  // Closes every open file of the kiosk.
  void closeAllFiles() { dataFile.close(); }

  Console& console;
  const ClubSettings& settings;
  TrapTable& traps;

  // This kiosk's share of the club folder's locks.
  ClubLocks locks;
  // The data channel on ITEM.001 and the password index over it, which
  // also counts the golfers.
  DataFile dataFile;
  PasswordIndex index;
  // The club's handicap rules and the golfers' file of today's rules.
  HandicapReader handicap;
};

}  // namespace kiosk
