// The purge: every golfer marked for deletion is moved from the golfer file
// ITEM.001 to the removed-records file ITEM.099, and the golfers kept are
// written afresh in password order. What an interrupted purge leaves is
// cleared by clearPurgeLeftovers (purge_recovery.h).
#pragma once

#include <functional>
#include <vector>

#include "kiosk/data/password_index.h"
#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

// How far the purge has come, for the screen that shows it.
struct PurgeProgress {
  int checked = 0;           // golfers looked at, in password order
  int removed = 0;           // of them, the marked ones
  bool lastRemoved = false;  // whether the last one looked at was marked
  bool operator==(const PurgeProgress&) const = default;
};
// Told as the golfers start to be looked at (none checked yet), after each
// block of them, and after the last.
using PurgeProgressFn = std::function<void(const PurgeProgress&)>;

// What a purge that replaced ITEM.001 did.
struct PurgeDone {
  // The index positions of the kept golfers, in the order of the new file:
  // its record k is the golfer at keptPositions[k - 1] of the index the
  // purge built, so PasswordIndex::rebuildIndexKeeping indexes the new file
  // without reading it.
  std::vector<int> keptPositions;
  int removed = 0;

  int kept() const { return static_cast<int>(keptPositions.size()); }
};

// Purges the club folder's golfer file, building index afresh from it
// first; the caller holds the purge's locks (club_locks.h). Runs up to and
// including the replacement of ITEM.001, after which the data file of index
// is closed. A failure before it comes back with the reason, ITEM.001
// still holding every golfer it held and the unfinished new file removed;
// when it leaves the data file of index closed, the caller indexes the
// golfer file afresh.
platform::Result<PurgeDone> purgeMarkedGolfers(platform::FileSystem& files, PasswordIndex& index,
                                               const PurgeProgressFn& progress);

}  // namespace kiosk
