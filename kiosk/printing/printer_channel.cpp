#include "kiosk/printing/printer_channel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <utility>

namespace kiosk {
namespace {

constexpr char cr = 13;
constexpr char lf = 10;

std::string freeInteger(long value) {
  const unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  return (value < 0 ? "-" : " ") + std::to_string(magnitude) + " ";
}

}  // namespace

std::string formatNumberField(double value, int integerPositions, int decimals) {
  integerPositions = std::max(integerPositions, 0);
  decimals = std::clamp(decimals, 0, 20);
  // Damaged values from a record must still print as something.
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = value < 0 ? -FLT_MAX : FLT_MAX;

  // A float scaled by a small power of ten is exact in long double, so the
  // rounding below sees the exact binary value.
  long double scaled = std::fabs(static_cast<long double>(value));
  for (int i = 0; i < decimals; ++i) scaled *= 10;
  scaled = std::round(scaled);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.0Lf", scaled);
  std::string digits = buffer;
  const auto decimalCount = static_cast<std::size_t>(decimals);
  if (digits.size() < decimalCount + 1) digits.insert(0, decimalCount + 1 - digits.size(), '0');

  std::string whole = digits.substr(0, digits.size() - decimalCount);
  const std::string fraction = digits.substr(whole.size());
  const bool negative = value < 0 && scaled != 0;
  // A zero before the point is shown only where a free position holds it.
  if (whole == "0" && integerPositions <= (negative ? 1 : 0)) whole.clear();

  std::string number = (negative ? "-" : "") + whole;
  if (decimals > 0) number += "." + fraction;
  if (static_cast<int>(number.size()) - (decimals > 0 ? decimals + 1 : 0) > integerPositions) {
    return "%" + number;
  }
  const std::size_t width = static_cast<std::size_t>(integerPositions) + (decimals > 0 ? decimalCount + 1 : 0);
  return std::string(width - number.size(), ' ') + number;
}

PrinterChannel::~PrinterChannel() {
  if (open_) (void)end();
}

bool PrinterChannel::begin() {
  if (open_) (void)end();
  column_ = 1;
  failed_ = false;
  error_.clear();
  if (!port_.begin()) {
    fail(port_.lastError());
    return false;
  }
  open_ = true;
  return true;
}

bool PrinterChannel::end() {
  if (!open_) {
    if (!failed_) fail("The print-out was not started.");
    return false;
  }
  open_ = false;
  const bool delivered = port_.end();
  if (!delivered && !failed_) fail(port_.lastError());
  return !failed_;
}

void PrinterChannel::text(std::string_view item) {
  fit(item.size());
  send(item);
}

void PrinterChannel::integer(long value) {
  const std::string item = freeInteger(value);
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
  bytes += formatNumberField(value, before, after);
  bytes += pattern.substr(last);
  send(bytes);
}

void PrinterChannel::tab(int column) {
  column = std::clamp(column, 1, lineWidth);
  std::string bytes;
  if (column_ > column) {
    bytes = {cr, lf};
    bytes.append(static_cast<std::size_t>(column - 1), ' ');
  } else {
    bytes.assign(static_cast<std::size_t>(column - column_), ' ');
  }
  send(bytes);
}

void PrinterChannel::endLine() { send(std::string{cr, lf}); }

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
  std::string out;
  out.reserve(bytes.size() + 2);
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
  if (!port_.write(out)) fail(port_.lastError());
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
