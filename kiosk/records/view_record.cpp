// The "V I E W   G O L F   R E C O R D S" screen: one golfer's record found
// by password, to look at and print; the manager may also mark and unmark.
#include "kiosk/printing/print_outs.h"
#include "kiosk/records/mark_record.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/session/login.h"
#include "kiosk/session/record_sheet.h"

namespace kiosk {
namespace {

enum class Next { nextPassword, leave };

// The record found, until a key leaves it or asks for the next password.
Next atRecord(KioskState& state, IndexedGolfer& golfer, Role role) {
  Console& con = state.console;
  for (;;) {
    showRecordSheet(state, golfer.record, role);
    con.setColour(colour::lightGreen);
    con.centreLine(22,
                   role == Role::manager ? " Press <P> to print, <M> to Mark, <U> to unmark " : " Press <P> to print ");
    con.setColour(colour::lightMagenta);
    con.centreLine(23, " Press <Esc> to exit View ");
    con.setColour(colour::lightCyan);
    con.waitKey();
    const KeyString& key = con.lastKey();
    if (key == "P") {
      con.clearPromptRows();
      if (state.settings.noPrinter()) {
        con.showNotice(NoticeCode::noPrinter);
        continue;
      }
      con.clearPromptRows();
      printGolferRecord(state, golfer.record);
      return Next::leave;
    }
    if (key == "M" || key == "U") {
      con.clearPromptRows();
      if (role == Role::manager) {
        markRecord(state, golfer, key == "M" ? Mark::mark : Mark::unmark);
        return Next::nextPassword;
      }
      con.showNotice(NoticeCode::managerOnly);
      continue;
    }
    return Next::leave;
  }
}

}  // namespace

void viewRecord(KioskState& state, Role role) {
  for (;;) {
    Login login = passwordLogin(state, "   V I E W   G O L F   R E C O R D S   ", " Enter Password : ");
    if (login.result == LoginResult::notFound) continue;
    if (login.result != LoginResult::found) return;
    if (atRecord(state, login.golfer, role) == Next::leave) return;
  }
}

}  // namespace kiosk
