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
  // Ends the print-out; fails when the last bytes could not be delivered.
  virtual Status end() = 0;
};

}  // namespace platform
