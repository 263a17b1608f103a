// The printer port: raw bytes to the printer, with failures reported.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Opens the destination for one print-out; fails when it is not there.
  // The reasons are plain words for the prompt rows.
  virtual Status begin() = 0;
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
  virtual Status end() = 0;
};

}  // namespace platform
