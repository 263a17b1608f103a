/*
 * Turns text, numbers and tabs into a byte stream for the printer port while tracking the print
 * column. Items pass through send(), which wraps at column 80, and then deliver(), which either
 * writes at once or gathers a line for handOver(); line() has a shortcut past both. Items count
 * only between begin() and end(). A failure is kept in outcome_, later items are dropped, and
 * end() reports it.
 */
#include "kiosk/printing/printer_channel.h"

#include "platform/numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kiosk {

using platform::appendFormatted;
using platform::appendFreeNumber;
namespace {

constexpr char cr = 13;
constexpr char lf = 10;

}  // namespace

bool onlyPrintingBytes(std::string_view bytes) {
  // Eight bytes at a time: a byte below 32, and only such a byte (all of
  // them being below 128 then), sets its top bit in (x - 0x2020...) & ~x.
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  std::size_t i = 0;
  std::uint64_t below = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, bytes.data() + i, 8);
    // ESC (27) minus 32 wraps round to 251, whose top bit is set; a byte of 128 or more is masked
    // out by ~x. A borrow can also mark the byte above a low one, so only the test of the whole
    // for zero counts, not which bits are set.
    below |= (x - 32 * ones) & ~x & (128 * ones);
  }
  for (; i < bytes.size(); ++i) below |= static_cast<unsigned char>(bytes[i]) < 32;
  return below == 0;
}

PrinterChannel::~PrinterChannel() {
  // The result is dropped here, so a caller that wants the failure reason must call end() itself.
  if (open_) (void)end();
}

platform::Status PrinterChannel::begin(const platform::PrintOutLabel& label) {
  if (open_) (void)end();
  column_ = 1;
  // An earlier failure would otherwise silence the new print-out. sent_ is not reset, as it counts
  // over the channel's whole life.
  outcome_ = {};
  line_.clear();
  byLines_ = port_.holdsBytes();
  if (platform::Status opened = port_.begin(label); !opened) {
    fail(opened.why());
    return outcome_;
  }
  open_ = true;
  return {};
}

platform::Result<platform::Delivery> PrinterChannel::end() {
  if (!open_) {
    if (!failed()) fail("The print-out was not started.");
    return outcome_;
  }
  // Sends an unfinished last line as it stands, without adding CR LF.
  if (!failed()) handOver();
  line_.clear();
  open_ = false;
  // The port is ended even after a failure, so that it is released; an earlier reason wins over
  // one from here.
  platform::Result<platform::Delivery> delivered = port_.end();
  if (!delivered && !failed()) fail(delivered.why());
  if (failed()) return outcome_;
  return delivered;
}

void PrinterChannel::text(std::string_view item) {
  fit(item.size());
  send(item);
}

void PrinterChannel::integer(long value) {
  std::string& item = scratch_;
  item.clear();
  appendFreeNumber(item, value);
  fit(item.size());
  send(item);
}

void PrinterChannel::formatted(std::string_view pattern, double value) {
  // The field: its digit positions with at most one point among or before
  // them ("##.##", ".##", "###").
  std::size_t first = pattern.find('#');
  if (first == std::string_view::npos) {
    send(pattern);
    return;
  }
  // Takes in a leading point: ".##" gives 0 places before and 2 after.
  if (first > 0 && pattern[first - 1] == '.') --first;
  std::size_t last = first;
  bool point = false;
  while (last < pattern.size()) {
    if (pattern[last] == '#') {
      ++last;
    } else if (pattern[last] == '.' && !point && last + 1 < pattern.size() && pattern[last + 1] == '#') {
      point = true;
      ++last;
    } else {
      break;
    }
  }
  // For "Course Rating: ##.#" the field is "##.#", giving 2 places before the point and 1 after.
  const std::string_view field = pattern.substr(first, last - first);
  const std::size_t pointAt = field.find('.');
  const int before = static_cast<int>(pointAt == std::string_view::npos ? field.size() : pointAt);
  const int after = pointAt == std::string_view::npos ? 0 : static_cast<int>(field.size() - pointAt - 1);
  std::string& bytes = scratch_;
  bytes.assign(pattern.substr(0, first));
  appendFormatted(bytes, value, before, after);
  bytes += pattern.substr(last);
  send(bytes);
}

void PrinterChannel::tab(int column) {
  column = std::clamp(column, 1, lineWidth);
  static constexpr std::string_view blanks =
      "                                                                                ";
  static_assert(blanks.size() == lineWidth);
  // From column 50, tab(41) ends the line and sends 40 blanks; from column 13, tab(18) sends 5.
  if (column_ > column) {
    endLine();
    send(blanks.substr(0, static_cast<std::size_t>(column - 1)));
  } else {
    send(blanks.substr(0, static_cast<std::size_t>(column - column_)));
  }
}

void PrinterChannel::endLine() {
  if (!open_ || failed()) {
    send(std::string_view("\r\n"));  // tells or ignores it as any item
    return;
  }
  column_ = 1;
  deliver(std::string_view("\r\n"));
}

void PrinterChannel::line(std::string_view item) {
  // The usual case in one step: printing bytes that end before column 80.
  if (open_ && !failed() && byLines_ && column_ == 1 && item.size() < static_cast<std::size_t>(lineWidth) &&
      onlyPrintingBytes(item)) {
    line_.append(item);
    line_.append("\r\n");
    // deliver() is bypassed here, so the bytes are counted by hand; column_ stays 1.
    sent_ += item.size() + 2;
    handOver();
    return;
  }
  text(item);
  endLine();
}

void PrinterChannel::fit(std::size_t length) {
  // At column 70 the room is 11: an item of 11 bytes stays, one of 12 starts a new line.
  if (column_ != 1 && length > static_cast<std::size_t>(lineWidth + 1 - column_)) endLine();
}

void PrinterChannel::send(std::string_view bytes) {
  // deliver() reads the last byte, so an empty item must stop here.
  if (bytes.empty()) return;
  if (!open_) {
    if (!failed()) fail("The print-out was not started.");
    return;
  }
  if (failed()) return;
  // Most items end before column 80 and go out as they are; only an item
  // that runs past the line is copied to put CR LF in. Printing bytes alone
  // move the column by their number, and fill the line only when they
  // reach column 80.
  if (const auto room = static_cast<std::size_t>(lineWidth + 1 - column_);
      bytes.size() <= room && onlyPrintingBytes(bytes)) {
    if (bytes.size() < room) {
      column_ += static_cast<int>(bytes.size());
      deliver(bytes);
    } else {
      column_ = 1;
      deliver(bytes);
      deliver(std::string_view("\r\n"));
    }
    return;
  }
  // A trial run on a copy, so that column_ is still the starting column if the second pass is
  // needed.
  int column = column_;
  bool wraps = false;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == static_cast<unsigned char>(cr)) {
      column = 1;
    } else if (byte >= 32 && ++column > lineWidth) {
      wraps = true;
      break;
    }
  }
  if (!wraps) {
    column_ = column;
    deliver(bytes);
    return;
  }
  // Kept apart from scratch_, which bytes may be pointing into.
  std::string& out = outgoing_;
  out.clear();
  // 100 printing bytes from column 1 get CR LF after the 80th and leave column_ at 21.
  for (const char c : bytes) {
    out.push_back(c);
    const auto byte = static_cast<unsigned char>(c);
    if (byte == static_cast<unsigned char>(cr)) {
      column_ = 1;
    } else if (byte >= 32 && ++column_ > lineWidth) {
      out.push_back(cr);
      out.push_back(lf);
      column_ = 1;
    }
  }
  deliver(out);
}

void PrinterChannel::deliver(std::string_view bytes) {
  sent_ += bytes.size();
  if (!byLines_) {
    if (platform::Status written = port_.write(bytes); !written) fail(written.why());
    return;
  }
  line_.append(bytes);
  // The gathered line is tested, not just these bytes, so a CR and LF sent as separate items still
  // end it.
  if (bytes.back() == lf && line_.ends_with("\r\n")) handOver();
}

void PrinterChannel::handOver() {
  if (line_.empty()) return;
  const platform::Status written = port_.write(line_);
  line_.clear();
  if (!written) fail(written.why());
}

void PrinterChannel::fail(std::string reason) {
  outcome_ = platform::Status::failure(reason.empty() ? "The printer failed." : std::move(reason));
}

void selectPitch(PrinterChannel& channel, Pitch pitch) {
  // The reset must come first, since it would undo the pitch. The letters of the codes move the
  // column, which endLine() sets back to 1 at the cost of one line of paper.
  channel.text(printerCodes::reset);
  channel.text(pitch == Pitch::elite ? printerCodes::elite : printerCodes::condensed);
  channel.endLine();
}

}  // namespace kiosk
