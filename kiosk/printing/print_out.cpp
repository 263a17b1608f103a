#include "kiosk/printing/print_out.h"

namespace kiosk {

void showCautionLines(Console& con, std::string_view secondLine) {
  con.setColour(colour::lightRed);
  con.centreLine(22, cautionLine);
  con.centreLine(23, secondLine);
}

bool quitPrintingRequested(Console& con) {
  con.centreLine(14, "Press <Esc> to quit printing");
  return con.readKey() == key::esc;
}

GolferWalk printEachGolfer(KioskState& state, PrinterChannel& channel,
                          const std::function<void(const GolferRecord&, const std::string&)>& print) {
  GolferWalk walk;
  const int golfers = state.recordCount;
  for (int k = 1; k <= golfers && !channel.failed(); ++k) {
    if (const platform::Status read = state.index.readIndexedRecord(k, state.recordBuffer); !read) {
      ++walk.unreadable;
      walk.why = read.why();
      continue;
    }
    if (quitPrintingRequested(state.console)) break;
    print(state.recordBuffer, state.index.entry(k).password.trimmed());
  }
  return walk;
}

void finishPrintOut(Console& con, PrinterChannel& channel, const GolferWalk& walk) {
  if (const platform::Status ended = channel.end(); !ended) {
    con.showProblem("Printing stopped. " + ended.why());
    return;
  }
  reportMissingGolfers(con, walk);
}

void reportMissingGolfers(Console& con, const GolferWalk& walk) {
  if (walk.unreadable == 0) return;
  con.showProblem(std::to_string(walk.unreadable) + " golfer(s) could not be read and are missing from the " +
                  "print-out: " + walk.why);
}

}  // namespace kiosk
