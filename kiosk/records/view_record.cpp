// The "V I E W   G O L F   R E C O R D S" screen: one golfer's record found
// by password, to look at and print; the manager may also mark and unmark.
#include <string>

#include "kiosk/console/key_string.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/records/mark_record.h"
#include "kiosk/session/record_sheet.h"

namespace kiosk {
namespace {

enum class Next { nextPassword, leave };

// The record found, until a key leaves it or asks for the next password.
Next atRecord(KioskState& state) {
  Console& con = state.console;
  for (;;) {
    showRecordSheet(state, state.recordBuffer);
    con.setColour(10);
    con.centreLine(22, state.managerMode ? " Press <P> to print, <M> to Mark, <U> to unmark " : " Press <P> to print ");
    con.setColour(13);
    con.centreLine(23, " Press <Esc> to exit View ");
    con.setColour(11);
    con.waitKey();
    const KeyString& key = con.lastKey();
    if (key == "P") {
      con.clearRegion(21, 23, 6, 76);
      if (state.settings.printerAttached == 'N') {
        con.showNotice(NoticeCode::noPrinter);
        continue;
      }
      con.clearRegion(21, 23, 6, 76);
      printGolferRecord(state);
      return Next::leave;
    }
    if (key == "M" || key == "U") {
      con.clearRegion(21, 23, 6, 76);
      if (state.managerMode) {
        markRecord(state);
        return Next::nextPassword;
      }
      con.showNotice(NoticeCode::managerOnly);
      continue;
    }
    return Next::leave;
  }
}

}  // namespace

void viewRecord(KioskState& state) {
  Console& con = state.console;
  for (;;) {
    con.clearWorkAreas();
    con.setColour(13);
    con.centreLine(2, "   V I E W   G O L F   R E C O R D S   ");
    con.setColour(11);
    con.locate(5, 7);
    const std::string password = upperCased(con.promptLine(" Enter Password : ", LineForm::wholeLine));
    if (password.empty()) {
      con.showNotice(NoticeCode::noPassword);
      return;
    }
    const LookupResult found = state.index.lookupPassword(password, state.recordBuffer);
    if (found == LookupResult::notFound) {
      con.showNotice(NoticeCode::passwordNotFound);
      continue;
    }
    if (found == LookupResult::readFailed) {
      con.showProblem("The record could not be read: " + state.index.lastError());
      return;
    }
    con.printLineAt(5, 7, std::string(68, ' '));
    if (atRecord(state) == Next::leave) return;
  }
}

}  // namespace kiosk
