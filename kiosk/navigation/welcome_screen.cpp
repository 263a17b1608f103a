#include <string>

#include "kiosk/navigation/hand_over.h"
#include "kiosk/navigation/menus.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/session/index_screen.h"

namespace kiosk {

void welcomeScreen(KioskState& state, const platform::Status& writable) {
  Console& con = state.console;
  con.clearScreen();
  con.setColour(colour::black);
  const platform::Status readable = refreshIndex(state);
  for (;;) {
    state.traps.rearmCtrlCombinations();
    con.clearScreen();
    con.setTextMode();
    con.setColour(colour::lightCyan);
    con.drawFrame();
    con.setColour(colour::lightMagenta);
    con.centreLine(2, " T h e   P A R L O G ");
    con.setColour(colour::lightBlue);
    con.centreLine(6, "Welcome to " + state.settings.clubName);
    con.setColour(colour::white);
    con.centreLine(7, state.settings.clubLine2);
    con.setColour(colour::yellow);
    con.centreLine(11, " NON-REGISTERED Golfers, please press <1> ");
    con.setColour(colour::lightGreen);
    con.centreLine(12, "  REGISTERED Golfers, please press <2> ");
    con.setColour(colour::lightMagenta);
    con.centreLine(14, " Or, press <Esc> to Quit ");
    con.setColour(colour::lightRed);
    con.centreLine(17, "For  EMERGENCY  SHUTDOWN  . . .");
    con.centreLine(18, "Press the  <F10>  Function Key.");
    if (!writable) {
      // Said before a golfer types a whole registration in vain.
      con.setColour(colour::lightRed);
      con.centreLine(21, " " + writable.why().substr(0, 66) + ": ");
      con.centreLine(22, " registering, saving scores and the purge will fail. ");
    } else if (!readable) {
      // The golfer file could not be read: say so where the prompts go.
      con.setColour(colour::lightRed);
      con.centreLine(21, " The golfer file ITEM.001 cannot be used: ");
      con.centreLine(22, " " + readable.why().substr(0, 66) + " ");
    }
    con.setColour(colour::lightCyan);
    {
      // The welcome screen waits for the next visitor however long it takes.
      Console::IdleReturnPaused stayHere(con);
      con.waitKey();
    }
    const KeyString& key = con.lastKey();
    if (key == key::esc) handOver(state);
    // The welcome screen may have waited for hours while golfers registered
    // at other kiosks: they are found from here on.
    // A file that cannot be read leaves the index empty, which the menu
    // tells.
    if (key == "1" || key == "2") static_cast<void>(rereadGolferFile(state));
    if (key == "1") {
      registerGolfer(state, Role::golfer);
      playerMenu(state);
    }
    if (key == "2") playerMenu(state);
    con.clearPromptRows();
    Console::IdleReturnPaused stayHere(con);
    con.showNotice(NoticeCode::wrongInformation);
  }
}

}  // namespace kiosk
