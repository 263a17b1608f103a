/*
 * Closes the kiosk's files, draws the final screen and returns without waiting for a key, so the
 * text stays up for the caller to leave standing.
 */
#include "kiosk/navigation/menus.h"

namespace kiosk {

void shutdownScreen(KioskState& state) {
  Console& con = state.console;
  // Comes first because the lines below tell the user to switch off.
  state.closeAllFiles();
  con.clearScreen();
  con.setTextMode();
  con.setColour(colour::blink + colour::yellow);
  con.centreLine(7, "> > >   W  A  R  N  I  N  G   < < <");
  con.setColour(colour::blink + colour::lightBlue);
  con.centreLine(12, " All  Data  Has  Been  Written  To  Disk ! ");
  con.setColour(colour::blink + colour::lightRed);
  con.centreLine(14, " All  Files  Have  Been  CLOSED ! ");
  con.setColour(colour::blink + colour::white);
  con.centreLine(17, " Please  TURN  OFF  Your  Computer  Now ! ");
  con.setColour(colour::green);
  con.showCursor(false);
}

}  // namespace kiosk
