// Rebuilding the password index from the screens, with its progress lines.
#include "kiosk/console/numbers.h"
#include "kiosk/navigation/screens.h"
#include "kiosk/records/shared_folder.h"

namespace kiosk {

void refreshIndex(KioskState& state) {
  Console& con = state.console;
  state.closeAllFiles();
  ++state.indexRebuilds;
  // Read under the shared records lock, so that no write of another kiosk
  // is caught half done; a caller may hold the lock already.
  bool rebuilt = false;
  if (state.locks.holds(ClubLock::records)) {
    rebuilt = state.index.rebuildIndex();
  } else {
    const platform::LockState lock = takeLockWaiting(state, ClubLock::records, platform::LockMode::shared,
                                                     "Waiting for another kiosk to finish writing the golfer file ...");
    if (lock == platform::LockState::taken) {
      HeldLock held(state.locks, ClubLock::records);
      rebuilt = state.index.rebuildIndex();
    } else {
      // Read all the same: a partial record at the end is not counted.
      rebuilt = state.index.rebuildIndex();
    }
  }
  state.recordCount = state.index.recordCount();
  state.fileProblem = rebuilt ? std::string() : state.index.lastError();
  if (state.recordCount == 0) {
    con.clearRegion(21, 23, 6, 76);
    con.centreLine(22, " There are no records in the Golf.DAT file ! ");
  } else {
    con.showCursor(false);
    if (state.showIndexMessages) {
      con.setColour(13);
      con.centreLine(16, " Sorting by Password and building the index...");
      con.setColour(11);
      con.setColour(13);
      con.printAt(18, 20, freeNumber(static_cast<long>(state.recordCount)));
      con.printLine("records have been sorted and indexed. ");
      con.setColour(11);
    }
  }
  con.showCursor(true);
  state.showIndexMessages = false;
}

}  // namespace kiosk
