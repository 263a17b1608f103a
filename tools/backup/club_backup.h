// Backups of a club folder taken while its kiosks run, their restore, and a
// check of the folder's record locks. Each returns an empty string when
// done, otherwise what went wrong.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kiosk {

// The files a backup holds, when the folder has them: the golfer file, the
// settings, the removed records, the only copy of the golfers that an
// interrupted purge may have left under a second name, and the golfers'
// and the club's files of today's handicap rules.
const std::vector<std::string>& backupFileNames();

// Writes the folder's files into one tar archive at archive, read as one
// state under the shared records lock (so between two writes of the
// kiosks); wait is called while a kiosk writes (see ClubLocks::take). The
// archive is written beside its place and renamed there once complete.
// names receives the files stored.
[[nodiscard]] std::string writeBackup(const std::string& folder, const std::string& archive,
                                      const std::function<bool(int)>& wait, std::vector<std::string>& names);

// Puts the files of an archive written by writeBackup back into folder,
// each replaced in one rename and given the folder's owner; refused while a
// kiosk runs on the folder, and for any archive entry that is not one of
// backupFileNames().
[[nodiscard]] std::string restoreBackup(const std::string& folder, const std::string& archive,
                                        const std::function<bool(int)>& wait, std::vector<std::string>& names);

// Checks that record locks work in folder: that two opens of the lock file
// exclude each other, and that a lock taken by a child process is seen.
// held is set when another program (on this or another computer) holds the
// check's own lock: proof that locks reach from there to here.
[[nodiscard]] std::string checkLocks(const std::string& folder, bool& held);

// Holds the check's lock for seconds, for a check from another computer.
[[nodiscard]] std::string holdCheckLock(const std::string& folder, int seconds);

}  // namespace kiosk
