// The record locks through which every program on a club folder shares it:
// any number of kiosks, on one PC or on several over a network file system
// with POSIX record locks, and the backup and restore of parsetup.
//
// The locks are single bytes of the lock file ITEM.LCK in the club folder,
// a file that stays there and holds nothing. A dedicated file rather than
// ITEM.001 itself, because the purge puts a new ITEM.001 in the old one's
// place, and a lock on the old file would not hold the new one. They are
// record locks, so the system drops those of a program that dies: a kiosk
// that is switched off or killed never leaves the folder locked.
//
//   records    shared: reading the files as one state (the index rebuild of
//              every welcome screen, the backup's copy); exclusive: writing
//              them (a registration's append, a save, the purge, the
//              tidying of an interrupted purge, a restore).
//   dialogues  shared: held by a kiosk for as long as it is inside a
//              dialogue that can write (registering, changing a record,
//              entering scores, corrections, marking); exclusive: the purge,
//              which so runs only while no other kiosk is in one.
//   purge      exclusive: the purge, from the moment it waits for the other
//              kiosks until it is done. A kiosk entering a dialogue takes it
//              shared for a moment first, so that a waiting purge is not
//              kept out by ever new dialogues.
//   kiosks     shared: every kiosk for its whole run; a restore takes it
//              exclusive and so refuses while a kiosk runs.
//   pin        exclusive: reading, deciding on and writing the manager's
//              PIN file (its count of wrong tries and its lock-out).
//
// Rules of the writes, each under the exclusive records lock: a save reads
// the record at its position again and writes only if the bytes are those
// it was opened with, in the same file (device and inode of ITEM.001, since
// a purge replaces the file); a registration checks its password against
// the file as it is now and appends after the last whole record.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"

namespace kiosk {

inline constexpr const char* kLockFileName = "ITEM.LCK";

enum class ClubLock { records = 0, dialogues = 1, purge = 2, kiosks = 3, pin = 4 };
// A lock attempt's outcome. busy: another program holds a conflicting lock.
// A lock that cannot be had at all is a failure, with the reason.
enum class LockState { taken, busy };

class ClubLocks {
 public:
  explicit ClubLocks(platform::FileSystem& files) : files_(files) {}

  // Opens the lock file if it is not open yet.
  platform::Status open();

  // Takes a lock without waiting, or changes the mode of one held.
  platform::Result<LockState> tryTake(ClubLock lock, platform::LockMode mode);
  // Takes a lock, calling wait while another program holds it: wait sleeps
  // a moment (it is given the number of busy attempts so far) and returns
  // false to give up, which leaves the result busy.
  platform::Result<LockState> take(ClubLock lock, platform::LockMode mode, const std::function<bool(int)>& wait);
  void release(ClubLock lock);
  bool holds(ClubLock lock) const { return held_[index(lock)].has_value(); }

 private:
  static std::size_t index(ClubLock lock) { return static_cast<std::size_t>(lock); }

  platform::FileSystem& files_;
  std::unique_ptr<platform::LockFile> file_;
  std::array<std::optional<platform::LockMode>, 5> held_{};
};

// Holds one lock until it goes out of scope.
class HeldLock {
 public:
  HeldLock(ClubLocks& locks, ClubLock lock) : locks_(&locks), lock_(lock) {}
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() {
    if (locks_) locks_->release(lock_);
  }

 private:
  ClubLocks* locks_;
  ClubLock lock_;
};

}  // namespace kiosk
