// The transient files of the purge, and what an interrupted purge leaves.
#pragma once

#include <string>

#include "platform/files.h"

namespace kiosk {

// The new golfer file while the purge builds it.
inline constexpr const char* kNewDataFileName = "ITEM.002";
// The old golfer file under its second name, left only by a purge that
// renamed the old file away before putting the new one in its place.
inline constexpr const char* kOldDataFileName = "ITEM.050";

// Clears what an interrupted purge left in the club folder; the golfer file
// must be closed. An old golfer file with no golfer file beside it, or only
// one without a whole record (the kiosk creates an empty one at start), is
// the only copy of the golfers and is put back in its place. Otherwise it is
// stale and removed, as is a new golfer file the purge did not finish.
// Fails, with the reason, when a file operation failed.
platform::Status clearPurgeLeftovers(platform::FileSystem& files);

}  // namespace kiosk
