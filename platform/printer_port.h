// The printer port: raw bytes to the printer, with failures reported.
#pragma once

#include <string>
#include <string_view>

namespace platform {

class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  // Opens the destination for one print-out; false when it is not there.
  [[nodiscard]] virtual bool begin() = 0;
  // Sends bytes; false when the printer failed or stopped taking bytes
  // within a bounded wait. After a failure the print-out is abandoned.
  [[nodiscard]] virtual bool write(std::string_view bytes) = 0;
  // Sends the bytes a port may be holding back; false when the printer
  // failed. Called before the program waits for the user.
  [[nodiscard]] virtual bool flush() { return true; }
  // Ends the print-out, sending what was held back; false when the last
  // bytes could not be delivered.
  [[nodiscard]] virtual bool end() = 0;
  // A plain description of the last failure, for the prompt rows.
  virtual std::string lastError() const = 0;
};

}  // namespace platform
