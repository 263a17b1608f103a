/*
 * Draws the player's menu, takes one key and opens the chosen record screen as Role::golfer. When
 * that screen returns, the loop redraws everything, so the count shown is read from the index
 * anew. The loop never ends by itself: Esc throws EnterWelcomeScreen, which keeps the noreturn
 * promise of the declaration.
 */
#include "platform/numbers.h"
#include "kiosk/navigation/menus.h"
#include "kiosk/records/record_screens.h"

namespace kiosk {

using platform::freeNumber;

void playerMenu(KioskState& state) {
  Console& con = state.console;
  for (;;) {
    con.clearScreen();
    con.setTextMode();
    con.setColour(colour::lightCyan);
    con.drawFrame();
    con.setColour(colour::lightMagenta);
    con.centreLine(2, "       P L A Y E R ' S   M E N U       ");
    con.setColour(colour::lightBlue);
    con.centreLine(7, " Enter a Selection <1 - 3> ");
    con.centreLine(8, " Or press <Esc> to Quit ");
    con.setColour(colour::yellow);
    con.printLineAt(11, 20, " 1 - View your golf record ");
    con.printLineAt(12, 20, " 2 - Add scores / change your record ");
    con.printLineAt(13, 20, " 3 - Browse thru other player's records ");
    con.setColour(colour::white);
    con.printAt(19, 20, " There are currently");
    con.print(freeNumber(static_cast<long>(state.index.recordCount())));
    con.printLine("record(s) in the file ");
    con.setColour(colour::lightCyan);
    con.waitKey();
    const KeyString& key = con.lastKey();
    if (key == key::esc) throw EnterWelcomeScreen{};
    if (key == "1" || key == "2" || key == "3") {
      // An index left empty by an unreadable golfer file ends here too. Unlike managerMenu, this
      // menu does not reread the file before a choice; welcomeScreen did so before entering.
      if (state.index.recordCount() == 0) {
        con.showNotice(NoticeCode::noRecords);
      } else if (key == "1") {
        viewRecord(state, Role::golfer);
      } else if (key == "2") {
        changeRecord(state, Role::golfer);
      } else {
        browseRecords(state, Role::golfer);
      }
      // Skips the wrong-key notice below.
      continue;
    }
    con.clearPromptRows();
    con.showNotice(NoticeCode::wrongInformation);
  }
}

}  // namespace kiosk
