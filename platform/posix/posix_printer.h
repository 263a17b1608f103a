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
// A command learns what it prints from its environment: PARDESK_PRINT_KIND
// is golfer-list, handicap-cards or golfer-record, PARDESK_PRINT_CLUB the
// club's name. Two exit statuses besides 0 are not failures: 10, the
// print-out was handed on but waits at a printer that does not print now
// (a stopped print queue), the first line of the command's error output
// saying why; 11, it could not be handed on and is kept to be sent later,
// the first line saying why and the second where. A "name: " in front of
// those lines (the command's own name) is left off.
//
// A printer that is missing, busy, off-line or stops taking bytes never
// holds up the kiosk: the port waits at most stallLimit for any progress
// (bytes taken), and at most finishLimit for a command to exit after its
// input ended (a command that lays out a whole club's print-out only then
// needs more than a stall's wait), then the print-out fails. The command is always waited for and never left behind
// as a zombie; one that outlives the limit is killed with its process group.
// The bytes of a print-out are gathered and sent in blocks of flushSize, by
// the write() that fills a block, by flush() and by end(); a failure shows
// at the call that sends the block, and every later call reports it.
// A reader that goes away mid print-out is a failure, not a SIGPIPE: from
// begin() to end() the port blocks SIGPIPE in the calling thread (which
// makes those calls) and discards the one its writes raise, so callers need
// not change how the program handles SIGPIPE.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "platform/printer_port.h"

namespace platform {

inline constexpr const char* printerSetting = "PARDESK_PRINTER";
inline constexpr const char* printKindSetting = "PARDESK_PRINT_KIND";
inline constexpr const char* printClubSetting = "PARDESK_PRINT_CLUB";
inline constexpr const char* defaultPrinter = "/dev/usb/lp0";

// The destination named by PARDESK_PRINTER, or the default.
std::string printerDestination();

class PosixPrinterPort : public PrinterPort {
 public:
  explicit PosixPrinterPort(std::string destination = printerDestination(),
                            std::chrono::milliseconds stallLimit = std::chrono::seconds(10),
                            std::chrono::milliseconds finishLimit = std::chrono::minutes(2));
  // Ends a print-out still open.
  ~PosixPrinterPort() override;
  PosixPrinterPort(const PosixPrinterPort&) = delete;
  PosixPrinterPort& operator=(const PosixPrinterPort&) = delete;

  Status begin(const PrintOutLabel& label) override;
  Status write(std::string_view bytes) override;
  Status flush() override;
  bool holdsBytes() const override { return true; }
  Result<Delivery> end() override;

  const std::string& destination() const { return destination_; }

  static constexpr std::size_t flushSize = std::size_t{64} * 1024;

 private:
  bool isCommand() const { return !destination_.empty() && destination_.front() == '|'; }
  std::string name() const;
  Status openFile();
  // Adds the bytes to those held, sending them once they fill a block.
  Status hold(std::string_view bytes);
  Status sendHeld();
  // Sends the bytes, waiting at most stallLimit for each progress.
  Status send(std::string_view bytes);
  // Waits until the destination takes bytes again; fails once the deadline
  // has passed or the wait failed.
  Status waitForRoom(std::chrono::steady_clock::time_point deadline);
  // The failure of a write that returned the error.
  Status failedWrite(int error);
  // The end of the print-out once its last bytes have been sent.
  Status finish();
  Status startCommand();
  // Closes the input of the command, waits for it within the limit and
  // turns its end into a result. An abandoned command is killed at once,
  // and the earlier failure stands.
  Status finishCommand(bool abandon);
  // Keeps the failure as the print-out's, and returns it.
  Status fail(std::string reason);
  void closeAll();
  void holdSigpipe();
  void releaseSigpipe();

  std::string destination_;
  std::chrono::milliseconds stallLimit_;
  std::chrono::milliseconds finishLimit_;
  PrintOutLabel label_;  // of the print-out open
  Delivery delivery_;    // how the command said it ended
  // The open print-out: success so far, or its first failure, which every
  // later call returns.
  Status outcome_;
  int fd_ = -1;        // the device, file or the command's input
  int errorsFd_ = -1;  // the command's error output, kept in memory
  pid_t child_ = -1;
  std::string pending_;  // bytes held, not yet sent
  sigset_t sigpipe_{};
  sigset_t maskBefore_{};
  bool sigpipePendingBefore_ = false;
  bool sigpipeHeld_ = false;
};

}  // namespace platform
