#include "platform/numbers.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the number literal at the start of text (after any sign); 0
// when no digit is found.
std::size_t literalLength(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  bool digits = false;
  while (i < text.size() && isDigit(text[i])) ++i, digits = true;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, digits = true;
  }
  if (!digits) return 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

double parseLiteral(std::string_view literal) {
  std::string copy(literal);
  for (char& c : copy) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return std::strtod(copy.c_str(), nullptr);
}

struct Digits {
  std::string digits;  // significant digits, no trailing zeros
  int exponent = 0;    // decimal exponent of the first digit
};

// Rounds a single-precision value to 7 significant digits.
Digits sevenDigits(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6e", std::fabs(static_cast<double>(value)));
  Digits d;
  for (const char* p = buffer; *p && *p != 'e'; ++p) {
    if (isDigit(*p)) d.digits.push_back(*p);
  }
  d.exponent = std::atoi(std::strchr(buffer, 'e') + 1);
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

}  // namespace

std::optional<std::int16_t> toInt16(double value) {
  if (!(value >= -32768.5 && value < 32767.5)) return std::nullopt;
  const double rounded = std::nearbyint(value);
  if (rounded < -32768.0 || rounded > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::int16_t toInt16Saturated(double value) {
  if (std::isnan(value)) return 0;
  if (auto v = toInt16(value)) return *v;
  return value < 0 ? INT16_MIN : INT16_MAX;
}

double valueOf(std::string_view text) {
  std::string compact;
  for (char c : text) {
    if (!isBlank(c) && c != '\n') compact.push_back(c);
  }
  const std::size_t n = literalLength(compact);
  return n == 0 ? 0.0 : parseLiteral(std::string_view(compact).substr(0, n));
}

std::optional<double> readNumberAnswer(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && isBlank(text[start])) ++start;
  text.remove_prefix(start);
  if (text.empty()) return 0.0;
  const std::size_t n = literalLength(text);
  if (n == 0) return std::nullopt;
  for (char c : text.substr(n)) {
    if (!isBlank(c)) return std::nullopt;
  }
  const double value = parseLiteral(text.substr(0, n));
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

void appendFreeNumber(std::string& out, long value) {
  char item[24];
  const unsigned long magnitude =
      value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  item[0] = value < 0 ? '-' : ' ';
  char* const end = std::to_chars(item + 1, item + sizeof item - 1, magnitude).ptr;
  *end = ' ';
  out.append(item, static_cast<std::size_t>(end + 1 - item));
}

std::string freeNumber(long value) {
  std::string text;
  appendFreeNumber(text, value);
  return text;
}

std::string writtenNumber(float value) {
  if (value == 0.0f || std::isnan(value)) return "0";
  if (std::isinf(value)) return value < 0 ? "-1.701412E+38" : "1.701412E+38";
  const Digits d = sevenDigits(value);
  const int k = static_cast<int>(d.digits.size());
  std::string text = value < 0 ? "-" : "";
  if (d.exponent <= 6 && k - d.exponent <= 8) {
    if (d.exponent >= 0) {
      std::string whole = d.digits.substr(0, std::min(k, d.exponent + 1));
      whole.append(static_cast<std::size_t>(std::max(0, d.exponent + 1 - k)), '0');
      text += whole;
      if (k > d.exponent + 1) {
        text.push_back('.');
        text.append(d.digits, static_cast<std::size_t>(d.exponent) + 1);
      }
    } else {
      text.push_back('.');
      text.append(static_cast<std::size_t>(-d.exponent - 1), '0');
      text.append(d.digits);
    }
    return text;
  }
  text.push_back(d.digits[0]);
  if (k > 1) {
    text.push_back('.');
    text.append(d.digits, 1);
  }
  char exponent[16];
  std::snprintf(exponent, sizeof exponent, "E%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
  return text + exponent;
}

std::string freeNumber(float value) {
  const std::string text = writtenNumber(value);
  std::string item = text[0] == '-' ? std::string() : std::string(" ");
  item.append(text);
  item.push_back(' ');
  return item;
}

namespace {

// The digits of a value's magnitude scaled by 10^decimals and rounded.
struct ScaledDigits {
  char buffer[400];
  std::size_t length = 0;
  bool small = false;  // scaled below 10^18, held in whole
  unsigned long long whole = 0;
  long double scaled = 0;
};

void writeScaledDigits(double value, int decimals, ScaledDigits& digits) {
  // A float scaled by a small power of ten is exact in long double, so the
  // rounding below sees the exact binary value. A value that is a float
  // (24 bits) scaled by at most 10^8 (27 bits) is exact in a double too,
  // which is much quicker.
  static constexpr double kPowersOfTen[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  long double& scaled = digits.scaled;
  bool& small = digits.small;
  unsigned long long& whole = digits.whole;
  if (const double magnitude = std::fabs(value);
      decimals <= 8 && magnitude <= FLT_MAX && static_cast<double>(static_cast<float>(magnitude)) == magnitude) {
    const double rounded = std::round(magnitude * kPowersOfTen[decimals]);
    scaled = rounded;
    small = rounded < 1e18;
    if (small) whole = static_cast<unsigned long long>(rounded);
  } else {
    scaled = std::fabs(static_cast<long double>(value));
    for (int i = 0; i < decimals; ++i) scaled *= 10;
    scaled = std::round(scaled);
    small = scaled < 1e18L;
    if (small) whole = static_cast<unsigned long long>(scaled);
  }
  char* const buffer = digits.buffer;
  if (small) {
    // The common case, without the slow long double printing.
    digits.length = static_cast<std::size_t>(std::to_chars(buffer, buffer + sizeof digits.buffer, whole).ptr - buffer);
  } else {
    digits.length = static_cast<std::size_t>(std::max(0, std::snprintf(buffer, sizeof digits.buffer, "%.0Lf", scaled)));
    digits.length = std::min(digits.length, sizeof digits.buffer - 1);
  }
}

// Writes the digits from position from of the zeros followed by buffer,
// with the point before the last decimalCount of the wholeLength +
// decimalCount; returns the end.
char* writeDigits(char* at, const char* buffer, std::size_t zeros, std::size_t from, std::size_t wholeLength,
                  std::size_t decimalCount) {
  const auto digitAt = [&](std::size_t i) { return i < zeros ? '0' : buffer[i - zeros]; };
  for (std::size_t i = from; i < wholeLength; ++i) *at++ = digitAt(i);
  if (decimalCount > 0) {
    *at++ = '.';
    for (std::size_t i = wholeLength; i < wholeLength + decimalCount; ++i) *at++ = digitAt(i);
  }
  return at;
}

}  // namespace

void appendFormatted(std::string& out, double value, int integerPositions, int decimals) {
  integerPositions = std::max(integerPositions, 0);
  decimals = std::clamp(decimals, 0, 20);
  // Damaged values from a record must still print as something.
  if (std::isnan(value)) value = 0;
  if (std::isinf(value)) value = value < 0 ? -FLT_MAX : FLT_MAX;
  ScaledDigits digits;
  writeScaledDigits(value, decimals, digits);
  const char* const buffer = digits.buffer;
  const std::size_t length = digits.length;
  const bool small = digits.small;
  const unsigned long long whole = digits.whole;
  const long double scaled = digits.scaled;
  const auto decimalCount = static_cast<std::size_t>(decimals);
  // At least one digit before the decimals: the digits as written, after
  // the zeros they lack in front.
  const std::size_t zeros = length < decimalCount + 1 ? decimalCount + 1 - length : 0;
  const std::size_t wholeLength = zeros + length - decimalCount;
  const bool negative = value < 0 && (small ? whole != 0 : scaled != 0);
  // A zero before the point is shown only where a free position holds it.
  const bool wholeIsZero = wholeLength == 1 && (zeros > 0 || buffer[0] == '0');
  const bool dropZero = wholeIsZero && integerPositions <= (negative ? 1 : 0);
  const std::size_t numberLength =
      (negative ? 1 : 0) + (dropZero ? 0 : wholeLength) + (decimals > 0 ? decimalCount + 1 : 0);
  const std::size_t fractionPart = decimals > 0 ? decimalCount + 1 : 0;
  const std::size_t width = static_cast<std::size_t>(integerPositions) + fractionPart;
  const bool tooWide = numberLength - fractionPart > static_cast<std::size_t>(integerPositions);
  // The "%" or the blanks in front, then the number put together here and
  // appended once: the sign, the digits with the zeros they lack in front,
  // and the point before the last decimals.
  if (tooWide) {
    out.push_back('%');
  } else if (width - numberLength > 16) {
    out.append(width - numberLength, ' ');
  }
  char item[sizeof digits.buffer + 48];
  char* at = item;
  if (!tooWide && width - numberLength <= 16) at = std::fill_n(at, width - numberLength, ' ');
  if (negative) *at++ = '-';
  at = writeDigits(at, buffer, zeros, dropZero ? wholeLength : 0, wholeLength, decimalCount);
  out.append(item, static_cast<std::size_t>(at - item));
}

std::string formatUsing(double value, int integerPositions, int decimals) {
  std::string text;
  appendFormatted(text, value, integerPositions, decimals);
  return text;
}

std::string formatPicture(std::string_view picture, double value) {
  const std::size_t first = picture.find('#');
  if (first == std::string_view::npos) return std::string(picture);
  std::size_t end = first;
  while (end < picture.size() && (picture[end] == '#' || picture[end] == '.')) ++end;
  const std::string_view field = picture.substr(first, end - first);
  const std::size_t point = field.find('.');
  const int integerPositions = static_cast<int>(point == std::string_view::npos ? field.size() : point);
  const int decimals = point == std::string_view::npos ? 0 : static_cast<int>(field.size() - point - 1);
  return std::string(picture.substr(0, first)) + formatUsing(value, integerPositions, decimals) +
         std::string(picture.substr(end));
}

}  // namespace platform
