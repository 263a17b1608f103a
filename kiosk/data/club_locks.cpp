#include "kiosk/data/club_locks.h"

namespace kiosk {

bool ClubLocks::open() {
  if (file_) return true;
  file_ = files_.openLockFile(kLockFileName);
  if (!file_) {
    lastError_ = "cannot open the lock file " + std::string(kLockFileName) + ": " + files_.lastError();
    return false;
  }
  return true;
}

platform::LockState ClubLocks::tryTake(ClubLock lock, platform::LockMode mode) {
  if (!open()) return platform::LockState::failed;
  const platform::LockState state = file_->tryLock(static_cast<int>(lock), mode);
  if (state == platform::LockState::taken) {
    held_[index(lock)] = mode;
  } else if (state == platform::LockState::failed) {
    lastError_ = files_.lastError();
  }
  return state;
}

platform::LockState ClubLocks::take(ClubLock lock, platform::LockMode mode, const std::function<bool(int)>& wait) {
  for (int attempt = 1;; ++attempt) {
    const platform::LockState state = tryTake(lock, mode);
    if (state != platform::LockState::busy) return state;
    if (!wait(attempt)) return state;
  }
}

void ClubLocks::release(ClubLock lock) {
  if (!file_ || !held_[index(lock)]) return;
  file_->unlock(static_cast<int>(lock));
  held_[index(lock)].reset();
}

}  // namespace kiosk
