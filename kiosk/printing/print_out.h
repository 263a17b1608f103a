// What the three print-outs share besides the printer channel: the caution
// lines of their screens, the walk over all golfers with the quit-printing
// check, and the telling of a print-out that failed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "kiosk/session/kiosk_state.h"
#include "kiosk/printing/printer_channel.h"

namespace kiosk {

// The two caution lines on rows 22 and 23 in colour 12; the second line
// names the print-out.
void showCautionLines(Console& con, std::string_view secondLine);

// Shows "Press <Esc> to quit printing" on row 14 and reads one pending key
// without waiting: empty when none is waiting. Esc asks to quit; any other
// key is used up.
[[nodiscard]] KeyString quitPrintingCheck(Console& con);

// How a walk over the golfers went.
struct GolferWalk {
  int unreadable = 0;  // golfers that could not be read from the file
  std::string why;     // the reason of the last of those
};

// Reads the golfers of index entries 1 to the index's count, in password
// order, and hands each one to print with its password (trailing blanks removed). The quit-printing check runs before
// the first golfer, before the next one while keys are waiting (so keys
// typed ahead are taken one per golfer), and otherwise once the print-out
// has sent some more kilobytes; the walk stops at Esc, not printing the
// golfer whose check saw it, and as soon as the print-out has failed, so
// that nothing more is generated for a printer that is gone. Entries are
// read by position, which reaches every golfer even when another tool has
// written two records with one password; the file is read in large blocks.
GolferWalk printEachGolfer(KioskState& state, PrinterChannel& channel,
                           const std::function<void(const GolferRecord&, std::string_view)>& print);

// Tells of the golfers a walk could not read, if any, and waits for a key.
void reportMissingGolfers(Console& con, const GolferWalk& walk);

// Ends the print-out. When any part of it failed, or golfers were missing
// from it, says so in plain words on the prompt rows and waits for a key;
// likewise when the printer did not print it now (tellDelivery).
void finishPrintOut(Console& con, PrinterChannel& channel, const GolferWalk& walk = {});

// Tells of a print-out that waits at the printer ("the print-out is
// waiting at the printer: " and the printer's reason, not as a failure) or
// that the printer kept to send later (why, and where it is kept).
void tellDelivery(Console& con, const platform::Delivery& delivery);

}  // namespace kiosk
