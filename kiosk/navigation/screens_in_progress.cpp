// Screens that are not built yet show where they will be and return.
#include "kiosk/navigation/screens.h"

namespace kiosk {
namespace {

// Draws the title over a fixed message and returns after one key, whichever it is. Only the
// console is used, so the records and the index stay as they were.
void notReady(KioskState& state, const char* title) {
  Console& con = state.console;
  con.clearScreen();
  con.setColour(11);
  con.drawFrame();
  con.setColour(13);
  con.centreLine(2, title);
  con.setColour(14);
  con.centreLine(12, " This function is not available yet. ");
  con.setColour(13);
  con.centreLine(23, " Press any key to continue. ");
  // Without this wait a calling menu that clears the screen on each pass would wipe the message at
  // once.
  con.waitKey();
}

}  // namespace

void changeRecord(KioskState& state) { notReady(state, " CHANGE A RECORD "); }
void correctRecords(KioskState& state) { notReady(state, " CORRECT SCORES "); }
void printGolferList(KioskState& state) { notReady(state, " PRINT GOLFER LIST "); }
void printHandicapCards(KioskState& state) { notReady(state, " PRINT HANDICAP CARDS "); }
void printGolferRecord(KioskState& state) { notReady(state, " PRINT A GOLFER'S RECORD "); }

}  // namespace kiosk
