// The "B R O W S E   R E C O R D S" screen: every golfer in password order,
// one at a time, with PgUp and PgDn; the manager may also print, mark,
// unmark and correct the record shown.
#include <optional>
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

// Reads the golfer at the position and shows the record with its place in
// password order. Nothing when it cannot be read (the user has been told).
std::optional<IndexedGolfer> showPosition(KioskState& state, int position, Role role) {
  Console& con = state.console;
  con.printLineAt(5, 7, " (1) Password   :           ");
  // By position rather than by password, so that every entry is reached
  // even when another tool has written two records with one password.
  if (position < 1 || position > state.index.recordCount()) {
    con.showNotice(NoticeCode::passwordNotFound);
    return std::nullopt;
  }
  platform::Result<IndexedGolfer> read = state.index.readIndexedRecord(position);
  if (!read) {
    con.showProblem("The record could not be read: " + read.why());
    return std::nullopt;
  }
  showRecordSheet(state, read->record, role);
  con.centreLine(4, " Record Number:      ");
  con.setColour(colour::yellow);
  con.centreLine(4,
                 " Record Number: " + signedDigits(position) + " of " + signedDigits(state.index.recordCount()) + " ");
  con.setColour(colour::lightCyan);
  return *read;
}

void showPrompts(KioskState& state, Role role) {
  Console& con = state.console;
  con.clearPromptRows();
  con.setColour(colour::yellow);
  con.centreLine(21, " Press <PgUp> for Previous or <PgDn> for Next record ");
  con.setColour(colour::lightGreen);
  if (role == Role::manager) con.centreLine(22, " Press <P> to Print, <M> to Mark, <U> to Unmark, <C> to Change ");
  con.setColour(colour::lightMagenta);
  con.centreLine(23, " Press <Esc> to quit ");
  con.setColour(colour::lightCyan);
}

// The record-keeping keys of the manager: print, mark or unmark, and
// correct the golfer shown; the position to show next.
int managerKey(KioskState& state, const KeyString& key, IndexedGolfer& shown, Role role) {
  Console& con = state.console;
  con.clearPromptRows();
  const int position = shown.position;
  if (role != Role::manager) {
    con.showNotice(NoticeCode::managerOnly);
  } else if (key == "P") {
    if (state.settings.noPrinter()) {
      con.showNotice(NoticeCode::noPrinter);
    } else {
      printGolferRecord(state, shown.record);
    }
  } else if (key == "M" || key == "U") {
    markRecord(state, shown, key == "M" ? Mark::mark : Mark::unmark);
  } else if (correctRecords(state)) {
    // A saved correction rebuilt the index: start again from the first.
    return 1;
  }
  return position;
}

// Acts on a key other than Esc at the golfer shown; the position to show
// next, wrapped round the ends of the file.
int browseKey(KioskState& state, const KeyString& key, IndexedGolfer& shown, Role role) {
  Console& con = state.console;
  int position = shown.position;
  if (key == key::pgDn || key == key::pgUp) {
    con.clearWorkAreas();
    drawTitle(con);
    position += key == key::pgDn ? 1 : -1;
  } else if (key == "P" || key == "M" || key == "U" || key == "C") {
    position = managerKey(state, key, shown, role);
  } else {
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
  }
  const int golfers = state.index.recordCount();
  if (position > golfers) return 1;
  if (position < 1) return golfers;
  return position;
}

}  // namespace

void browseRecords(KioskState& state, Role role) {
  const WritingDialogue dialogue(state, role);
  Console& con = state.console;
  con.clearWorkAreas();
  drawTitle(con);
  // Wider than the 16-bit record count, so that stepping past the last of
  // a full file still wraps to the first.
  int browsePosition = 1;
  for (;;) {
    std::optional<IndexedGolfer> shown = showPosition(state, browsePosition, role);
    if (!shown) return;
    showPrompts(state, role);
    con.waitKey();
    const KeyString key = con.lastKey();
    if (key == key::esc) return;
    browsePosition = browseKey(state, key, *shown, role);
  }
}

}  // namespace kiosk
