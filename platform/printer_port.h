// The printer port: raw bytes to the printer, with failures reported.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Which of the kiosk's print-outs is sent, and for which club: for a
// printer that lays out sheets of its own, as parprint does.
enum class PrintOutKind { unnamed, golferList, handicapCards, golferRecord };
struct PrintOutLabel {
  PrintOutKind kind = PrintOutKind::unnamed;
  std::string club;  // code page 437, as the club's settings have it
};

// How a print-out left the kiosk, when it was not lost.
struct Delivery {
  enum class State {
    sent,     // on its way to paper
    waiting,  // handed on, but the printer does not print now (a stopped print queue)
    kept      // not sent, but kept to be sent later (a print queue that could not take it)
  };
  State state = State::sent;
  std::string reason;  // waiting, kept: why, in plain words for the prompt rows
  std::string keptAs;  // kept: where it is, as the printer's words give it ("kept as FILE")
};

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Opens the destination for one print-out; fails when it is not there.
  // The reasons are plain words for the prompt rows.
  virtual Status begin(const PrintOutLabel& label) = 0;
  // Sends bytes; fails when the printer failed or stopped taking bytes
  // within a bounded wait. After a failure the print-out is abandoned.
  virtual Status write(std::string_view bytes) = 0;
  // True for a port that holds bytes back and sends them in blocks, at a
  // flush and at the end, reporting a failure there: its callers may hand it
  // whole lines rather than every item as it comes.
  virtual bool holdsBytes() const { return false; }
  // Sends the bytes a port may be holding back; fails when the printer
  // failed. Called before the program waits for the user.
  virtual Status flush() { return {}; }
  // Ends the print-out, sending what was held back; fails when the last
  // bytes could not be delivered.
  virtual Result<Delivery> end() = 0;
};

}  // namespace platform
