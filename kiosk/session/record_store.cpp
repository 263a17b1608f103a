#include "kiosk/session/record_store.h"

#include "kiosk/data/shared_writes.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {

bool saveRecordBuffer(KioskState& state, std::int16_t recordNumber) {
  Console& con = state.console;
  // The record is written only over the golfer it was read as: the login
  // read it, so it is the record the index last opened.
  if (recordNumber < 1 || !state.dataFile.isOpen()) {
    con.showProblem("The record could not be saved: the golfer file is not open.");
    return false;
  }
  if (state.index.opened().recordNumber != recordNumber) {
    con.showProblem("Not saved: the record is no longer the one opened. Please open it again.");
    return false;
  }
  const LockResult lock = takeLockWaiting(state, ClubLock::records, platform::LockMode::exclusive, kWaitingForWrites);
  if (lock != LockState::taken) {
    con.showProblem(lock == LockState::busy ? "The record was not saved: the wait for the golfer file was given up."
                                            : "The record could not be saved: " + lock.why);
    return false;
  }
  std::string why;
  SaveOutcome outcome;
  {
    // Released before any message waits for a key.
    HeldLock held(state.locks, ClubLock::records);
    outcome = saveOpenedRecord(state.index, state.recordBuffer, why);
  }
  switch (outcome) {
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
    case SaveOutcome::failed: break;
  }
  con.showProblem("The record could not be saved: " + why);
  return false;
}

}  // namespace kiosk
