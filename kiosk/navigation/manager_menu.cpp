#include "platform/numbers.h"
#include "kiosk/navigation/menus.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/scoring/correct_records.h"
#include "kiosk/session/index_screen.h"

namespace kiosk {

using platform::freeNumber;
namespace {

constexpr const char* kChoiceLines[] = {
    " 1 - Add new Golfers to the data files ",         " 2 - Browse, print/mark/unmark a golfer's records ",
    " 3 - Change a golfer's records or add scores ",   " 4 - Correct scores or course ratings ",
    " 5 - Print list of registered golfers ",          " 6 - Print Handicap Cards ",
    " 7 - View, print/mark/unmark a golfer's record ", " 8 - Delete a marked golf record ",
};

void drawManagerMenu(KioskState& state) {
  Console& con = state.console;
  con.clearScreen();
  con.setTextMode();
  con.setColour(colour::lightCyan);
  con.drawFrame();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, "   M A N A G E R ' S    M E N U    ");
  con.setColour(colour::lightBlue);
  con.centreLine(6, "Enter a Selection (1 - 8) ");
  con.centreLine(7, "Or press <Esc> to Quit");
  con.setColour(colour::yellow);
  for (int i = 0; i < 8; ++i) con.printLineAt(9 + i, 20, kChoiceLines[i]);
  con.setColour(colour::lightGreen);
  con.printAt(23, 20, "There are currently");
  con.print(freeNumber(static_cast<long>(state.index.recordCount())));
  con.printLine("record(s) in the file");
}

}  // namespace

void managerMenu(KioskState& state) {
  Console& con = state.console;
  for (;;) {
    drawManagerMenu(state);
    con.setColour(colour::lightCyan);
    con.waitKey();
    const KeyString& key = con.lastKey();
    if (key == key::esc) throw EnterWelcomeScreen{};
    const char choice = key.size() == 1 ? key[0] : '\0';
    // The menu may have stood open while other kiosks registered golfers:
    // the choices that use the index work on the golfer file as it is now
    // (a registration and the purge read the file themselves).
    // A file that cannot be read leaves the index empty, which the choices
    // tell; the welcome screen gives the reason.
    if (choice >= '2' && choice <= '7') static_cast<void>(rereadGolferFile(state));
    switch (choice) {
      case '1': registerGolfer(state, Role::manager); break;
      case '2':
      case '3':
      case '4':
      case '7':
        if (state.index.recordCount() == 0) {
          con.showNotice(NoticeCode::noRecords);
        } else if (choice == '2') {
          browseRecords(state, Role::manager);
        } else if (choice == '3') {
          changeRecord(state, Role::manager);
        } else if (choice == '4') {
          correctRecords(state);
        } else {
          viewRecord(state, Role::manager);
        }
        break;
      case '5':
      case '6':
        if (state.settings.noPrinter()) {
          con.showNotice(NoticeCode::noPrinter);
        } else if (choice == '5') {
          printGolferList(state);
        } else {
          printHandicapCards(state);
        }
        break;
      case '8': purgeMarkedRecords(state); break;
      default:
        con.clearPromptRows();
        con.showNotice(NoticeCode::wrongInformation);
        break;
    }
  }
}

}  // namespace kiosk
