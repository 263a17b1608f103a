// Screens that are not built yet show where they will be and return.
#include "kiosk/navigation/screens.h"

namespace kiosk {
namespace {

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
  con.waitKey();
}

}  // namespace

void viewRecord(KioskState& state) { notReady(state, " VIEW A RECORD "); }
void browseRecords(KioskState& state) { notReady(state, " BROWSE RECORDS "); }
void purgeMarkedRecords(KioskState& state) { notReady(state, " PURGE MARKED RECORDS "); }

}  // namespace kiosk
