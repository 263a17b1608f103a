// Backups of a club folder taken while its kiosks run, their restore, and a
// check of the folder's record locks. The folder may belong to another user
// (root backs up the kiosk's folder): its files are opened as the kiosk
// opens them, never through a link (see platform/posix/posix_files.h).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace kiosk {

// The files a backup holds, when the folder has them: those of kClubFiles
// (kiosk/data/club_files.h) with the club's data.
const std::vector<std::string>& backupFileNames();

// Writes the folder's files into one tar archive at archive, read as one
// state under the shared records lock (so between two writes of the
// kiosks); wait is called while a kiosk writes (see ClubLocks::take). The
// archive is written beside its place and renamed there once complete.
// names receives the files stored.
platform::Status writeBackup(const std::string& folder, const std::string& archive,
                             const std::function<bool(int)>& wait, std::vector<std::string>& names);

// Puts the files of an archive written by writeBackup back into folder,
// each replaced in one rename and, when run as root, given the folder's
// owner; refused while a kiosk runs on the folder, for any archive entry
// that is not one of backupFileNames(), and when anything but a plain file
// stands where one goes.
platform::Status restoreBackup(const std::string& folder, const std::string& archive,
                               const std::function<bool(int)>& wait, std::vector<std::string>& names);

// Checks that record locks work in folder: that two opens of the lock file
// exclude each other, and that a lock taken by a child process is seen.
// True when another program (on this or another computer) holds the
// check's own lock: proof that locks reach from there to here.
platform::Result<bool> checkLocks(const std::string& folder);

// Holds the check's lock for seconds, for a check from another computer.
platform::Status holdCheckLock(const std::string& folder, int seconds);

}  // namespace kiosk
