// The printer channel: the one output stream of the print-outs, with its
// column counting, line wrap, fit rule, tabs and number items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace kiosk {

// Epson ESC/P control codes sent by the print-outs.
namespace printerCodes {
inline constexpr std::string_view reset = "\x1b@";
inline constexpr std::string_view elite = "\x1bM";
inline constexpr std::string_view condensed = "\x1b\x0f";
inline constexpr std::string_view superscriptOn = "\x1bS0";
inline constexpr std::string_view superscriptOff = "\x1bT";
inline constexpr std::string_view doubleStrikeOn = "\x1bG";
inline constexpr std::string_view doubleStrikeOff = "\x1bH";
inline constexpr std::string_view doubleWidthOn = "\x1bW1";
inline constexpr std::string_view doubleWidthOff = "\x1bW0";
}  // namespace printerCodes

// The caution lines of the print screens: the first line is shared, the
// second names the print-out.
inline constexpr std::string_view cautionLine = " < CAUTION! > - A Printer MUST BE CONNECTED to this ";
inline constexpr std::string_view cautionGolferList = " System and TURNED ON to print golfer's list! ";
inline constexpr std::string_view cautionHandicapCards = " System and TURNED ON to print handicap cards! ";
inline constexpr std::string_view cautionGolferRecord = " System and TURNED ON to print golfer's record! ";

enum class Pitch { elite, condensed };

// Writes print items to the printer port and keeps the next free column
// (1 to 80) the way the printer's line is laid out:
// - every byte of 32 or more moves the column on, the letters of control
//   codes included; ESC and the other bytes below 32 do not, CR goes back
//   to column 1;
// - once column 80 is filled, CR LF follows at once;
// - a text or integer item that does not fit in the room left starts a new
//   line, unless the line is still empty;
// - lines end with CR LF.
// A port that holds bytes back (holdsBytes()) gets each line in one write
// once its CR LF is sent, and an unfinished last line at the end; any other
// port gets every item as it comes. So a print-out waits for the user only
// at a line's end, where the console's flush of the port sends everything.
// After the first failure of the port nothing more is sent; the failure is
// kept for end(), so that the print-out can be abandoned and the reason
// shown.
class PrinterChannel {
 public:
  static constexpr int lineWidth = 80;

  explicit PrinterChannel(platform::PrinterPort& port) : port_(port) {}
  // Ends a print-out still open, so that the port is always released.
  ~PrinterChannel();
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // Opens the port for one print-out, telling it what the print-out is;
  // the line starts at column 1.
  platform::Status begin(const platform::PrintOutLabel& label = {});
  // Closes the port; fails, with the first failure's reason, when the
  // print-out failed at any point; otherwise how the port says it left.
  platform::Result<platform::Delivery> end();

  // A text item, sent unchanged (control codes are text items too).
  void text(std::string_view item);
  // An integer item: sign position, digits, one trailing blank.
  void integer(long value);
  // A number under a pattern holding one field of "#" and ".", such as
  // "##.##" or "Course Rating: ##.#"; the rest of the pattern is sent as it
  // stands. Not subject to the fit rule.
  void formatted(std::string_view pattern, double value);
  // Moves to column n (1 to 80; values outside are taken as the nearest
  // end), on the next line when the line is already beyond it.
  void tab(int column);
  // CR LF.
  void endLine();
  // A text item, then CR LF: what text(item) and endLine() send, for a line
  // laid out whole.
  void line(std::string_view item);

  int column() const { return column_; }
  bool failed() const { return !outcome_.ok(); }
  // The bytes of the items sent since the channel was made, line ends and
  // wraps included.
  std::uint64_t sentBytes() const { return sent_; }

 private:
  void fit(std::size_t length);
  void send(std::string_view bytes);
  // Passes bytes on to the port: at once, or with their line to a port
  // that holds bytes back anyway.
  void deliver(std::string_view bytes);
  // The line gathered so far to the port.
  void handOver();
  void fail(std::string reason);

  platform::PrinterPort& port_;
  int column_ = 1;
  bool open_ = false;
  // The print-out so far: success, or its first failure.
  platform::Status outcome_;
  std::string outgoing_;  // the bytes of one send, kept for its capacity
  std::string scratch_;   // the bytes of one number item, likewise
  std::uint64_t sent_ = 0;
  bool byLines_ = false;  // the port holds bytes back: whole lines go to it
  std::string line_;      // the bytes of the line not yet handed over
};

// True when every byte moves the column on: all are 32 or more.
bool onlyPrintingBytes(std::string_view bytes);

// Resets the printer, selects the pitch and ends the line.
void selectPitch(PrinterChannel& channel, Pitch pitch);

}  // namespace kiosk
