// Every file of the club folder, in one list: who may read a new one, and
// whether a backup holds it. A file the folder gains joins here, and the
// backup, the restore and the start-up's check of names take it from here.
#pragma once

#include <array>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/club_locks.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/manager_pin.h"
#include "kiosk/data/purge_recovery.h"
#include "kiosk/data/removed_records.h"
#include "kiosk/data/unlisted_golfers.h"
#include "platform/files.h"

namespace kiosk {

struct ClubFile {
  const char* name;
  platform::FileAccess access;
  // Held by a backup: the files with the club's data, and the only copy of
  // the golfers that an interrupted purge may have left under a second
  // name. The purge's new file and the lock file carry nothing to keep.
  bool backedUp;
};

inline constexpr std::array kClubFiles{
    ClubFile{kDataFileName, platform::FileAccess::ownerAndGroup, true},
    ClubFile{settingsFileName, platform::FileAccess::readableByAll, true},
    ClubFile{kRemovedRecordsFileName, platform::FileAccess::ownerAndGroup, true},
    ClubFile{kOldDataFileName, platform::FileAccess::ownerAndGroup, true},
    ClubFile{kManagerPinFileName, platform::FileAccess::ownerOnly, true},
    ClubFile{kHandicapFileName, platform::FileAccess::ownerAndGroup, true},
    ClubFile{kClubHandicapFileName, platform::FileAccess::readableByAll, true},
    ClubFile{kUnlistedFileName, platform::FileAccess::ownerAndGroup, true},
    ClubFile{kNewDataFileName, platform::FileAccess::ownerAndGroup, false},
    ClubFile{kLockFileName, platform::FileAccess::ownerAndGroup, false},
};

}  // namespace kiosk
