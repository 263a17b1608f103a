// The "B R O W S E   R E C O R D S" screen: every golfer in password order,
// one at a time, with PgUp and PgDn; the manager may also print, mark,
// unmark and correct the record shown.
#include <string>

#include "kiosk/navigation/screens.h"
#include "kiosk/records/mark_record.h"
#include "kiosk/records/record_sheet.h"
#include "kiosk/records/shared_folder.h"

namespace kiosk {
namespace {

constexpr const char* kTitle = "     B R O W S E   R E C O R D S     ";

void drawTitle(Console& con) {
  con.setColour(13);
  con.centreLine(2, kTitle);
  con.setColour(11);
}

// A sign position and the digits, with no trailing blank.
std::string signedDigits(int value) { return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value); }

// Reads the golfer at the position into the record buffer and shows the
// record with its place in password order. False when it cannot be read
// (the user has been told).
bool showPosition(KioskState& state, int position) {
  Console& con = state.console;
  con.printLineAt(5, 7, " (1) Password   :           ");
  // By position rather than by password, so that every entry is reached
  // even when another tool has written two records with one password.
  if (position < 1 || position > state.index.recordCount()) {
    con.showNotice(NoticeCode::passwordNotFound);
    return false;
  }
  if (!state.index.readIndexedRecord(position, state.recordBuffer)) {
    con.showProblem("The record could not be read: " + state.index.lastError());
    return false;
  }
  showRecordSheet(state, state.recordBuffer);
  con.centreLine(4, " Record Number:      ");
  con.setColour(14);
  con.centreLine(4, " Record Number: " + signedDigits(position) + " of " + signedDigits(state.recordCount) + " ");
  con.setColour(11);
  return true;
}

void showPrompts(KioskState& state) {
  Console& con = state.console;
  con.clearRegion(21, 23, 6, 76);
  con.setColour(14);
  con.centreLine(21, " Press <PgUp> for Previous or <PgDn> for Next record ");
  con.setColour(10);
  if (state.managerMode) con.centreLine(22, " Press <P> to Print, <M> to Mark, <U> to Unmark, <C> to Change ");
  con.setColour(13);
  con.centreLine(23, " Press <Esc> to quit ");
  con.setColour(11);
}

}  // namespace

void browseRecords(KioskState& state) {
  const WritingDialogue dialogue(state);
  Console& con = state.console;
  con.clearWorkAreas();
  drawTitle(con);
  // Wider than the 16-bit record count, so that stepping past the last of
  // a full file still wraps to the first.
  int browsePosition = 1;
  for (;;) {
    if (!showPosition(state, browsePosition)) return;
    showPrompts(state);
    con.waitKey();
    const KeyString key = con.lastKey();
    if (key == key::esc) return;
    if (key == key::pgDn || key == key::pgUp) {
      con.clearWorkAreas();
      drawTitle(con);
      browsePosition += key == key::pgDn ? 1 : -1;
    } else if (key == "P") {
      con.clearRegion(21, 23, 6, 76);
      if (!state.managerMode) {
        con.showNotice(NoticeCode::managerOnly);
      } else if (state.settings.printerAttached == 'N') {
        con.showNotice(NoticeCode::noPrinter);
      } else {
        printGolferRecord(state);
      }
    } else if (key == "M" || key == "U") {
      con.clearRegion(21, 23, 6, 76);
      if (state.managerMode) {
        markRecord(state);
      } else {
        con.showNotice(NoticeCode::managerOnly);
      }
    } else if (key == "C") {
      con.clearRegion(21, 23, 6, 76);
      if (state.managerMode) {
        const unsigned long rebuildsBefore = state.indexRebuilds;
        correctRecords(state);
        // A saved correction rebuilt the index: start again from the first.
        if (state.indexRebuilds != rebuildsBefore) browsePosition = 1;
      } else {
        con.showNotice(NoticeCode::managerOnly);
      }
    } else {
      con.clearRegion(21, 23, 6, 76);
      con.showNotice(NoticeCode::wrongInformation);
    }
    if (browsePosition > state.recordCount) {
      browsePosition = 1;
    } else if (browsePosition < 1) {
      browsePosition = state.recordCount;
    }
  }
}

}  // namespace kiosk
