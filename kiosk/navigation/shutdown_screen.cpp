#include "kiosk/navigation/menus.h"

namespace kiosk {

void shutdownScreen(KioskState& state) {
  Console& con = state.console;
  state.closeAllFiles();
  con.clearScreen();
  con.setTextMode();
  con.setColour(30);
  con.centreLine(7, "> > >   W  A  R  N  I  N  G   < < <");
  con.setColour(25);
  con.centreLine(12, " All  Data  Has  Been  Written  To  Disk ! ");
  con.setColour(28);
  con.centreLine(14, " All  Files  Have  Been  CLOSED ! ");
  con.setColour(31);
  con.centreLine(17, " Please  TURN  OFF  Your  Computer  Now ! ");
  con.setColour(2);
  con.showCursor(false);
}

}  // namespace kiosk
