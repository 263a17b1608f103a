#include "kiosk/data/club_locks.h"

namespace kiosk {

bool ClubLocks::open() {
  if (file_) return true;
  auto file = files_.openLockFile(kLockFileName);
  if (!file) {
    lastError_ = "cannot open the lock file " + std::string(kLockFileName) + ": " + file.why();
    return false;
  }
  file_ = std::move(*file);
  return true;
}

LockState ClubLocks::tryTake(ClubLock lock, platform::LockMode mode) {
  if (!open()) return LockState::failed;
  const platform::Result<bool> taken = file_->tryLock(static_cast<int>(lock), mode);
  if (!taken) {
    lastError_ = taken.why();
    return LockState::failed;
  }
  if (!*taken) return LockState::busy;
  held_[index(lock)] = mode;
  return LockState::taken;
}

LockState ClubLocks::take(ClubLock lock, platform::LockMode mode, const std::function<bool(int)>& wait) {
  for (int attempt = 1;; ++attempt) {
    const LockState state = tryTake(lock, mode);
    if (state != LockState::busy) return state;
    if (!wait(attempt)) return state;
  }
}

void ClubLocks::release(ClubLock lock) {
  if (!file_ || !held_[index(lock)]) return;
  file_->unlock(static_cast<int>(lock));
  held_[index(lock)].reset();
}

}  // namespace kiosk
