#include "kiosk/printing/print_out.h"

#include <cctype>

namespace kiosk {
namespace {

// What the print-out may send between two quit-printing checks while no key
// is waiting: a quarter of a block of the printer port, which holds the
// walk up only when a block goes to the printer, so Esc is still seen as
// soon as the printer has taken the block it was printing.
constexpr std::uint64_t kBytesBetweenChecks = std::uint64_t{16} * 1024;

}  // namespace

void showCautionLines(Console& con, std::string_view secondLine) {
  con.setColour(colour::lightRed);
  con.centreLine(22, cautionLine);
  con.centreLine(23, secondLine);
}

KeyString quitPrintingCheck(Console& con) {
  con.centreLine(14, "Press <Esc> to quit printing");
  return con.readKey();
}

GolferWalk printEachGolfer(KioskState& state, PrinterChannel& channel,
                           const std::function<void(const GolferRecord&, std::string_view)>& print) {
  GolferWalk walk;
  IndexedReader reader(state.index);
  const int golfers = state.index.recordCount();
  GolferRecord golfer;
  bool checkNext = true;
  std::uint64_t sentAtCheck = 0;
  for (int k = 1; k <= golfers && !channel.failed(); ++k) {
    if (const platform::Status read = reader.read(k, golfer); !read) {
      ++walk.unreadable;
      walk.why = read.why();
      continue;
    }
    // Keys typed ahead are taken one per golfer; once none is waiting the
    // keyboard is looked at again after some more output.
    if (checkNext || channel.sentBytes() - sentAtCheck >= kBytesBetweenChecks) {
      const KeyString key = quitPrintingCheck(state.console);
      if (key == key::esc) break;
      checkNext = !key.empty();
      sentAtCheck = channel.sentBytes();
    }
    const FixedText<8> password = state.index.entry(k).password;
    print(golfer, password.trimmedView());
  }
  return walk;
}

void finishPrintOut(Console& con, PrinterChannel& channel, const GolferWalk& walk) {
  const platform::Result<platform::Delivery> ended = channel.end();
  if (!ended) {
    con.showProblem("Printing stopped. " + ended.why());
    return;
  }
  reportMissingGolfers(con, walk);
  tellDelivery(con, *ended);
}

void tellDelivery(Console& con, const platform::Delivery& delivery) {
  switch (delivery.state) {
    case platform::Delivery::State::sent: return;
    case platform::Delivery::State::waiting:
      con.showNote("the print-out is waiting at the printer: " + delivery.reason);
      return;
    case platform::Delivery::State::kept: {
      // The reason on one row, where the print-out is kept on the other.
      std::string where = delivery.keptAs;
      if (!where.empty()) where[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(where[0])));
      const std::string notSent = "Not sent: " + delivery.reason;
      con.showProblem(notSent.size() <= 66 ? notSent : delivery.reason, where);
      return;
    }
  }
}

void reportMissingGolfers(Console& con, const GolferWalk& walk) {
  if (walk.unreadable == 0) return;
  con.showProblem(std::to_string(walk.unreadable) + " golfer(s) could not be read and are missing from the " +
                  "print-out: " + walk.why);
}

}  // namespace kiosk
