#include "kiosk/printing/printer_channel.h"

#include "kiosk/data/numbers.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

namespace kiosk {
namespace {

constexpr char cr = 13;
constexpr char lf = 10;

}  // namespace

PrinterChannel::~PrinterChannel() {
  if (open_) (void)end();
}

platform::Status PrinterChannel::begin() {
  if (open_) (void)end();
  column_ = 1;
  failed_ = false;
  error_.clear();
  line_.clear();
  byLines_ = port_.holdsBytes();
  if (platform::Status opened = port_.begin(); !opened) {
    fail(opened.why());
    return platform::Status::failure(error_);
  }
  open_ = true;
  return {};
}

platform::Status PrinterChannel::end() {
  if (!open_) {
    if (!failed_) fail("The print-out was not started.");
    return platform::Status::failure(error_);
  }
  if (!failed_) handOver();
  line_.clear();
  open_ = false;
  if (platform::Status delivered = port_.end(); !delivered && !failed_) fail(delivered.why());
  return failed_ ? platform::Status::failure(error_) : platform::Status();
}

void PrinterChannel::text(std::string_view item) {
  fit(item.size());
  send(item);
}

void PrinterChannel::integer(long value) {
  const std::string item = freeNumber(value);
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
  const std::string_view field = pattern.substr(first, last - first);
  const std::size_t pointAt = field.find('.');
  const int before = static_cast<int>(pointAt == std::string_view::npos ? field.size() : pointAt);
  const int after = pointAt == std::string_view::npos ? 0 : static_cast<int>(field.size() - pointAt - 1);
  std::string bytes(pattern.substr(0, first));
  bytes += formatUsing(value, before, after);
  bytes += pattern.substr(last);
  send(bytes);
}

void PrinterChannel::tab(int column) {
  column = std::clamp(column, 1, lineWidth);
  static constexpr std::string_view blanks =
      "                                                                                ";
  static_assert(blanks.size() == lineWidth);
  if (column_ > column) {
    endLine();
    send(blanks.substr(0, static_cast<std::size_t>(column - 1)));
  } else {
    send(blanks.substr(0, static_cast<std::size_t>(column - column_)));
  }
}

void PrinterChannel::endLine() { send(std::string_view("\r\n")); }

void PrinterChannel::fit(std::size_t length) {
  if (column_ != 1 && length > static_cast<std::size_t>(lineWidth + 1 - column_)) endLine();
}

void PrinterChannel::send(std::string_view bytes) {
  if (bytes.empty()) return;
  if (!open_) {
    if (!failed_) fail("The print-out was not started.");
    return;
  }
  if (failed_) return;
  // Most items end before column 80 and go out as they are; only an item
  // that fills the line is copied to put CR LF in.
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
  std::string& out = outgoing_;
  out.clear();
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
  if (!byLines_) {
    if (platform::Status written = port_.write(bytes); !written) fail(written.why());
    return;
  }
  line_.append(bytes);
  if (line_.ends_with("\r\n")) handOver();
}

void PrinterChannel::handOver() {
  if (line_.empty()) return;
  const platform::Status written = port_.write(line_);
  line_.clear();
  if (!written) fail(written.why());
}

void PrinterChannel::fail(std::string reason) {
  failed_ = true;
  error_ = reason.empty() ? "The printer failed." : std::move(reason);
}

void selectPitch(PrinterChannel& channel, Pitch pitch) {
  channel.text(printerCodes::reset);
  channel.text(pitch == Pitch::elite ? printerCodes::elite : printerCodes::condensed);
  channel.endLine();
}

}  // namespace kiosk
