/*
 * Hands out the club folder's locks by way of one lock file, opened on first use and then kept.
 * Taking a lock notes its mode in held_, and release() looks there first, so giving back a lock
 * that is not held does nothing.
 */
#include "kiosk/data/club_locks.h"

namespace kiosk {

platform::Status ClubLocks::open() {
  if (file_) return {};
  auto file = files_.openLockFile(kLockFileName);
  if (!file) return platform::Status::failure(file.why() + " (the club folder's lock file)");
  file_ = std::move(*file);
  return {};
}

platform::Result<LockState> ClubLocks::tryTake(ClubLock lock, platform::LockMode mode) {
  if (platform::Status opened = open(); !opened) return opened;
  const platform::Result<bool> taken = file_->tryLock(static_cast<int>(lock), mode);
  if (!taken) return taken.status();
  if (!*taken) return LockState::busy;
  held_[index(lock)] = mode;
  return LockState::taken;
}

platform::Result<LockState> ClubLocks::take(ClubLock lock, platform::LockMode mode,
                                            const std::function<bool(int)>& wait) {
  // A failure ends the loop at once; wait is called after a busy attempt only, first with 1.
  for (int attempt = 1;; ++attempt) {
    platform::Result<LockState> result = tryTake(lock, mode);
    if (!result || *result != LockState::busy || !wait(attempt)) return result;
  }
}

void ClubLocks::release(ClubLock lock) {
  if (!file_ || !held_[index(lock)]) return;
  file_->unlock(static_cast<int>(lock));
  held_[index(lock)].reset();
}

}  // namespace kiosk
