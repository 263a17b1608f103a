// The "P R I N T   H D C P   C A R D S" screen: a handicap card of thirteen
// lines for every golfer, one after the other down the paper, in password
// order.
#include <string>

#include "kiosk/printing/print_outs.h"
#include "kiosk/printing/print_out.h"

namespace kiosk {
namespace {

constexpr const char* kTitle = "   P R I N T   H D C P   C A R D S   ";

// The start screen; true for Enter, false for Esc.
bool confirmCards(Console& con) {
  con.clearScreen();
  con.clearWorkAreas();
  con.drawFrame();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, kTitle);
  con.setColour(colour::lightGreen);
  con.centreLine(10, " Press <Enter> to print handicap cards ");
  con.setColour(colour::lightBlue);
  con.centreLine(12, " Press <Esc> to Quit ");
  showCautionLines(con, cautionHandicapCards);
  con.setColour(colour::lightCyan);
  for (;;) {
    con.waitKey();
    if (con.lastKey() == key::esc) return false;
    if (con.lastKey() == key::enter) return true;
  }
}

void printCard(PrinterChannel& out, const GolferRecord& golfer, const ClubSettings& club, const std::string& today) {
  selectPitch(out, Pitch::elite);

  out.tab(4);
  out.integer(golfer.cardNumber);
  out.tab(12);
  out.text(printerCodes::superscriptOn);
  out.text(golfer.startDate.trimmed());
  out.text(printerCodes::superscriptOff);
  out.text(printerCodes::elite);
  out.tab(32);
  out.text(today);
  out.endLine();

  out.tab(6);
  out.text(printerCodes::doubleStrikeOn);
  out.text("OFFICIAL  U.S.G.A.  RULES");
  out.text(printerCodes::doubleStrikeOff);
  out.endLine();

  out.tab(4);
  out.text(printerCodes::doubleWidthOn);
  out.text("GOLF HANDICAP: ");
  out.text(printerCodes::doubleWidthOff);
  out.formatted("##.##", golfer.handicap.value());
  out.endLine();

  out.tab(6);
  out.text(golfer.lastName.trimmed() + ", " + golfer.firstName.trimmed());
  out.endLine();
  out.tab(6);
  out.text(club.clubName);
  out.endLine();
  out.tab(6);
  out.text(club.clubLine2);
  out.endLine();

  for (int first = 1; first <= kScoreSlots; first += 5) {
    for (int i = 0; i < 5; ++i) {
      out.tab(4 + 6 * i);
      out.integer(golfer.score(first + i));
    }
    out.endLine();
  }

  out.tab(4);
  out.text(printerCodes::doubleStrikeOn);
  out.text(club.clubName + " GOLF HANDICAPS ");
  out.endLine();
  out.text(printerCodes::doubleStrikeOff);
  out.endLine();
}

}  // namespace

void printHandicapCards(KioskState& state) {
  Console& con = state.console;
  if (!confirmCards(con)) return;

  con.clearWorkAreas();
  con.setColour(colour::lightMagenta);
  con.centreLine(2, kTitle);
  con.setColour(colour::lightCyan);
  // The printer is opened with the first card: without golfers nothing is
  // sent at all.
  PrinterChannel out(state.machine().printer);
  bool started = false;
  const GolferWalk walk = printEachGolfer(state, out, [&](const GolferRecord& golfer, std::string_view) {
    if (!started) {
      started = true;
      if (!out.begin({platform::PrintOutKind::handicapCards, state.settings.clubName})) return;
    }
    printCard(out, golfer, state.settings, con.dateText());
  });
  if (started) {
    finishPrintOut(con, out, walk);
  } else {
    reportMissingGolfers(con, walk);
  }
}

}  // namespace kiosk
