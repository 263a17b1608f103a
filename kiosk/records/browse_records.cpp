// The "B R O W S E   R E C O R D S" screen: every golfer in password order,
// one at a time, with PgUp and PgDn; the manager may also print, mark,
// unmark and correct the record shown.
#include <string>

#include "kiosk/printing/print_outs.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/scoring/correct_records.h"
#include "kiosk/records/mark_record.h"
#include "kiosk/session/record_sheet.h"
#include "kiosk/session/shared_folder.h"

namespace kiosk {
namespace {

constexpr const char* kTitle = "     B R O W S E   R E C O R D S     ";

void drawTitle(Console& con) {
  con.setColour(colour::lightMagenta);
  con.centreLine(2, kTitle);
  con.setColour(colour::lightCyan);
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
  if (const platform::Status read = state.index.readIndexedRecord(position, state.recordBuffer); !read) {
    con.showProblem("The record could not be read: " + read.why());
    return false;
  }
  showRecordSheet(state, state.recordBuffer);
  con.centreLine(4, " Record Number:      ");
  con.setColour(colour::yellow);
  con.centreLine(4, " Record Number: " + signedDigits(position) + " of " + signedDigits(state.recordCount) + " ");
  con.setColour(colour::lightCyan);
  return true;
}

void showPrompts(KioskState& state) {
  Console& con = state.console;
  con.clearPromptRows();
  con.setColour(colour::yellow);
  con.centreLine(21, " Press <PgUp> for Previous or <PgDn> for Next record ");
  con.setColour(colour::lightGreen);
  if (state.managerMode) con.centreLine(22, " Press <P> to Print, <M> to Mark, <U> to Unmark, <C> to Change ");
  con.setColour(colour::lightMagenta);
  con.centreLine(23, " Press <Esc> to quit ");
  con.setColour(colour::lightCyan);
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
      con.clearPromptRows();
      if (!state.managerMode) {
        con.showNotice(NoticeCode::managerOnly);
      } else if (state.settings.noPrinter()) {
        con.showNotice(NoticeCode::noPrinter);
      } else {
        printGolferRecord(state);
      }
    } else if (key == "M" || key == "U") {
      con.clearPromptRows();
      if (state.managerMode) {
        markRecord(state, state.index.entry(browsePosition).recordNumber, key == "M" ? Mark::mark : Mark::unmark);
      } else {
        con.showNotice(NoticeCode::managerOnly);
      }
    } else if (key == "C") {
      con.clearPromptRows();
      if (state.managerMode) {
        // A saved correction rebuilt the index: start again from the first.
        if (correctRecords(state)) browsePosition = 1;
      } else {
        con.showNotice(NoticeCode::managerOnly);
      }
    } else {
      con.clearPromptRows();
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
