#include "kiosk/session/record_store.h"

#include "kiosk/data/shared_writes.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {

bool saveGolfer(KioskState& state, IndexedGolfer& golfer) {
  Console& con = state.console;
  // The record is written only over the golfer it was read as.
  if (golfer.opened.recordNumber < 1 || !state.dataFile.isOpen()) {
    con.showProblem("The record could not be saved: the golfer file is not open.");
    return false;
  }
  const platform::Result<LockState> lock =
      takeLockWaiting(state, ClubLock::records, platform::LockMode::exclusive, kWaitingForWrites);
  if (!lock) {
    con.showProblem("The record could not be saved: " + lock.why());
    return false;
  }
  if (*lock == LockState::busy) {
    con.showProblem("The record was not saved: the wait for the golfer file was given up.");
    return false;
  }
  const platform::Result<SaveOutcome> outcome = [&] {
    // Released before any message waits for a key.
    HeldLock held(state.locks, ClubLock::records);
    return saveOpenedRecord(state.dataFile, golfer.opened, golfer.record);
  }();
  if (!outcome) {
    con.showProblem("The record could not be saved: " + outcome.why());
    return false;
  }
  switch (*outcome) {
    case SaveOutcome::saved: return true;
    case SaveOutcome::changedElsewhere:
      con.showProblem("Not saved: this record was changed at another kiosk meanwhile. Please open it again.");
      return false;
    case SaveOutcome::fileReplaced:
      con.showProblem(
          "Not saved: the golfer file was purged at another kiosk meanwhile. Please open the record again.");
      return false;
    case SaveOutcome::passwordTaken:
      con.showProblem("Not saved: another golfer has just been given this password. Please choose another one.");
      return false;
  }
  return false;
}

}  // namespace kiosk
