// The printer on a POSIX system: a device or spool file, or a command.
//
// The destination is set by the installer in the environment variable
// PARDESK_PRINTER:
// - a path: the bytes of each print-out are appended to that device or
//   file, for instance /dev/usb/lp0 (USB printer), /dev/lp0 (parallel
//   port) or a spool file. A missing path under /dev/ is reported as a
//   missing printer; any other missing file is created.
// - "|command": the command is run with /bin/sh -c for each print-out and
//   receives the bytes on its standard input, for instance
//   "|lp -d kiosk -o raw". The setting belongs to the installer, who may
//   run any command with it. The command's output and error messages are
//   kept off the kiosk screen; the first line of its error output is shown
//   when it fails. The command should hand the bytes on and exit soon after
//   its input ends.
// Unset or empty, it is /dev/usb/lp0.
//
// A printer that is missing, busy, off-line or stops taking bytes never
// holds up the kiosk: the port waits at most stallLimit for any progress
// (bytes taken, or the command exiting after its input ended), then the
// print-out fails. The command is always waited for and never left behind
// as a zombie; one that outlives the limit is killed with its process group.
// A reader that goes away mid print-out is a failure, not a SIGPIPE: the
// port blocks SIGPIPE around its own writes and discards the one they
// raise, so callers need not change how the program handles SIGPIPE.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace platform {

inline constexpr const char* printerSetting = "PARDESK_PRINTER";
inline constexpr const char* defaultPrinter = "/dev/usb/lp0";

// The destination named by PARDESK_PRINTER, or the default.
std::string printerDestination();

class PosixPrinterPort : public PrinterPort {
 public:
  explicit PosixPrinterPort(std::string destination = printerDestination(),
                            std::chrono::milliseconds stallLimit = std::chrono::seconds(10));
  // Ends a print-out still open.
  ~PosixPrinterPort() override;
  PosixPrinterPort(const PosixPrinterPort&) = delete;
  PosixPrinterPort& operator=(const PosixPrinterPort&) = delete;

  Status begin() override;
  Status write(std::string_view bytes) override;
  Status end() override;

  const std::string& destination() const { return destination_; }

 private:
  bool isCommand() const { return !destination_.empty() && destination_.front() == '|'; }
  std::string name() const;
  bool openFile();
  bool send(std::string_view bytes);
  bool finish();
  bool startCommand();
  // Closes the input of the command, waits for it within the limit and
  // turns its end into a result; false with the reason set when it failed.
  // An abandoned command is killed at once.
  bool finishCommand(bool abandon);
  bool fail(std::string reason);
  // The outcome of a step: its failure carries the reason kept.
  Status outcome(bool done) const { return done ? Status() : Status::failure(error_); }
  void closeAll();

  std::string destination_;
  std::chrono::milliseconds stallLimit_;
  std::string error_;
  int fd_ = -1;          // the device, file or the command's input
  int errorsFd_ = -1;    // the command's error output, kept in memory
  pid_t child_ = -1;
  bool failed_ = false;  // the open print-out has failed
};

}  // namespace platform
