/*
 * Settles which golfer file survives a stopped purge by existence and length alone, never reading
 * a record. The old file is dealt with before the unfinished new one, and the first step that
 * fails ends the work, leaving the remaining files for a later call.
 */
#include "kiosk/data/purge_recovery.h"

#include <cstdint>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"

namespace kiosk {
namespace {

// The length of a file, 0 when it is missing.
platform::Result<std::uint64_t> lengthOf(platform::FileSystem& files, const std::string& name) {
  if (!files.exists(name)) return std::uint64_t{0};
  auto file = files.openRandom(name);
  if (!file) return file.status();
  return (*file)->size();
}

// What was being done, with the file system's reason after it.
platform::Status failed(const std::string& what, const platform::Status& cause) {
  return platform::Status::failure(cause.why().empty() ? what : what + ": " + cause.why());
}

}  // namespace

platform::Status clearPurgeLeftovers(platform::FileSystem& files) {
  if (files.exists(kOldDataFileName)) {
    const auto current = lengthOf(files, kDataFileName);
    const auto old = lengthOf(files, kOldDataFileName);
    // Both lengths must be known before a file is renamed or removed, or an unreadable one could
    // pass for empty.
    if (!current || !old) {
      return failed("cannot find the length of the golfer files", current ? old.status() : current.status());
    }
    // A missing current file counts as 0 bytes. With records of 183 bytes, a current file of 182
    // yields to an old one of 183.
    if (*current < kRecordSize && *old >= kRecordSize) {
      if (platform::Status renamed = files.rename(kOldDataFileName, kDataFileName); !renamed) {
        return failed(std::string("cannot put ") + kOldDataFileName + " back as " + kDataFileName, renamed);
      }
    } else if (platform::Status removed = files.remove(kOldDataFileName); !removed) {
      return failed(std::string("cannot remove ") + kOldDataFileName, removed);
    }
  }
  if (files.exists(kNewDataFileName)) {
    if (platform::Status removed = files.remove(kNewDataFileName); !removed) {
      return failed(std::string("cannot remove ") + kNewDataFileName, removed);
    }
  }
  return {};
}

}  // namespace kiosk
