// Rebuilding the password index from the screens, with its progress lines.
#include "kiosk/data/numbers.h"
#include "kiosk/session/index_screen.h"

namespace kiosk {

void refreshIndex(KioskState& state) {
  Console& con = state.console;
  state.closeAllFiles();
  ++state.indexRebuilds;
  const bool rebuilt = state.index.rebuildIndex();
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
