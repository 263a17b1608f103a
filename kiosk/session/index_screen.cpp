// Rebuilding the password index from the screens, with its progress lines.
#include "kiosk/data/numbers.h"
#include "kiosk/session/index_screen.h"

namespace kiosk {

void refreshIndex(KioskState& state, IndexMessages messages) {
  Console& con = state.console;
  state.closeAllFiles();
  const platform::Status rebuilt = state.index.rebuildIndex();
  state.recordCount = state.index.recordCount();
  state.fileProblem = rebuilt.why();
  if (state.recordCount == 0) {
    con.clearPromptRows();
    con.centreLine(22, " There are no records in the Golf.DAT file ! ");
  } else {
    con.showCursor(false);
    if (messages == IndexMessages::shown) {
      con.setColour(colour::lightMagenta);
      con.centreLine(16, " Sorting by Password and building the index...");
      con.setColour(colour::lightCyan);
      con.setColour(colour::lightMagenta);
      con.printAt(18, 20, freeNumber(static_cast<long>(state.recordCount)));
      con.printLine("records have been sorted and indexed. ");
      con.setColour(colour::lightCyan);
    }
  }
  con.showCursor(true);
}

}  // namespace kiosk
