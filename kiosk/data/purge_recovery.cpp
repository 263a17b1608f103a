#include "kiosk/data/purge_recovery.h"

#include <cstdint>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"

namespace kiosk {
namespace {

// The length of a file, 0 when it is missing; empty when it cannot be found.
std::optional<std::uint64_t> lengthOf(platform::FileSystem& files, const std::string& name) {
  if (!files.exists(name)) return 0;
  auto file = files.openRandom(name);
  if (!file) return std::nullopt;
  return file->size();
}

bool failed(platform::FileSystem& files, std::string& why, const std::string& what) {
  const std::string cause = files.lastError();
  why = cause.empty() ? what : what + ": " + cause;
  return false;
}

}  // namespace

bool clearPurgeLeftovers(platform::FileSystem& files, std::string& why) {
  if (files.exists(kOldDataFileName)) {
    const auto current = lengthOf(files, kDataFileName);
    const auto old = lengthOf(files, kOldDataFileName);
    if (!current || !old) return failed(files, why, "cannot find the length of the golfer files");
    if (*current < kRecordSize && *old >= kRecordSize) {
      if (!files.rename(kOldDataFileName, kDataFileName)) {
        return failed(files, why, std::string("cannot put ") + kOldDataFileName + " back as " + kDataFileName);
      }
    } else if (!files.remove(kOldDataFileName)) {
      return failed(files, why, std::string("cannot remove ") + kOldDataFileName);
    }
  }
  if (files.exists(kNewDataFileName) && !files.remove(kNewDataFileName)) {
    return failed(files, why, std::string("cannot remove ") + kNewDataFileName);
  }
  return true;
}

}  // namespace kiosk
