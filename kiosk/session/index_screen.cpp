// Rebuilding the password index from the screens, with its progress lines.
#include "platform/numbers.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {

using platform::freeNumber;

platform::Status rereadGolferFile(KioskState& state) {
  state.closeAllFiles();
  // Read under the shared records lock, so that no write of another kiosk
  // is caught half done; a caller may hold the lock already. Without the
  // lock (the wait given up, or no locks on the share) the file is read all
  // the same: a partial record at its end is not counted.
  platform::Status rebuilt;
  const auto takeShared = [&state] {
    const platform::Result<LockState> lock =
        takeLockWaiting(state, ClubLock::records, platform::LockMode::shared, kWaitingForWrites);
    return lock && *lock == LockState::taken;
  };
  if (state.locks.holds(ClubLock::records) || !takeShared()) {
    rebuilt = state.index.rebuildIndex();
  } else {
    HeldLock held(state.locks, ClubLock::records);
    rebuilt = state.index.rebuildIndex();
  }
  return rebuilt;
}

platform::Status refreshIndex(KioskState& state, IndexMessages messages) {
  platform::Status rebuilt = rereadGolferFile(state);
  showIndexMessages(state, messages);
  return rebuilt;
}

void showIndexMessages(KioskState& state, IndexMessages messages) {
  Console& con = state.console;
  const int golfers = state.index.recordCount();
  if (golfers == 0) {
    con.clearPromptRows();
    con.centreLine(22, " There are no records in the Golf.DAT file ! ");
  } else {
    con.showCursor(false);
    if (messages == IndexMessages::shown) {
      con.setColour(colour::lightMagenta);
      con.centreLine(16, " Sorting by Password and building the index...");
      con.setColour(colour::lightCyan);
      con.setColour(colour::lightMagenta);
      con.printAt(18, 20, freeNumber(static_cast<long>(golfers)));
      con.printLine("records have been sorted and indexed. ");
      con.setColour(colour::lightCyan);
    }
  }
  con.showCursor(true);
}

}  // namespace kiosk
