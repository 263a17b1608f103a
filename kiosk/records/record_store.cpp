/*
 * Writes the session's record buffer back to the opened golfer record under the exclusive records
 * lock, and turns each way this can fail into its own message. The checks run from cheapest to
 * last: an open file and record, then the lock, then the save itself.
 */
#include "kiosk/records/record_store.h"

#include "kiosk/data/shared_writes.h"
#include "kiosk/records/shared_folder.h"

namespace kiosk {

// True only for a stored record; each false has already been told on the console, so a caller need
// not report it again.
bool saveRecordBuffer(KioskState& state) {
  Console& con = state.console;
  if (!state.dataFile.isOpen() || state.index.opened().recordNumber < 1) {
    con.showProblem("The record could not be saved: the golfer file is not open.");
    return false;
  }
  const platform::LockState lock =
      takeLockWaiting(state, ClubLock::records, platform::LockMode::exclusive,
                      "Waiting for another kiosk to finish writing the golfer file ...");
  if (lock != platform::LockState::taken) {
    con.showProblem(lock == platform::LockState::busy
                        ? "The record was not saved: the wait for the golfer file was given up."
                        : "The record could not be saved: " + state.locks.lastError());
    return false;
  }
  std::string why;
  // Declared outside the block so that the result outlives the lock and can be told after its
  // release.
  SaveOutcome outcome;
  {
    // Released before any message waits for a key.
    HeldLock held(state.locks, ClubLock::records);
    outcome = saveOpenedRecord(state.index, state.recordBuffer, why);
  }
  switch (outcome) {
    case SaveOutcome::saved:
      return true;
    case SaveOutcome::changedElsewhere:
      con.showProblem("Not saved: this record was changed at another kiosk meanwhile. Please open it again.");
      return false;
    case SaveOutcome::fileReplaced:
      con.showProblem("Not saved: the golfer file was purged at another kiosk meanwhile. Please open the record again.");
      return false;
    case SaveOutcome::passwordTaken:
      con.showProblem("Not saved: another golfer has just been given this password. Please choose another one.");
      return false;
    // Leaves the switch for the message below, the one outcome that shows the reason in why.
    case SaveOutcome::failed:
      break;
  }
  con.showProblem("The record could not be saved: " + why);
  return false;
}

}  // namespace kiosk
