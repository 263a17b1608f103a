// Number conversions and the number forms of screens, paper and files.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Rounds to the nearest whole number, halves to the even neighbour; empty
// when the result does not fit 16 bits.
std::optional<std::int16_t> toInt16(double value);
// The same, saturating at the 16-bit limits instead of refusing.
std::int16_t toInt16Saturated(double value);

// The whole number that is all of a text of a file, in base: no blank, no
// "+"; empty when it is no number or does not fit T.
template <typename T>
std::optional<T> wholeNumberOf(std::string_view text, int base = 10) {
  T value{};
  if (text.empty()) return std::nullopt;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// The value of the number at the start of a text, as the PC's VAL reads it:
// leading blanks skipped, reading stops at the first character that cannot
// continue a number, nothing readable gives 0.
double valueOf(std::string_view text);

// A typed answer read as exactly one number: blanks around it only; an
// empty answer reads as 0. Empty when it is no number.
std::optional<double> readNumberAnswer(std::string_view text);

// A 16-bit number as a free print item: a sign position (blank or "-"), the
// digits and one trailing blank.
std::string freeNumber(long value);
// The same, appended to out.
void appendFreeNumber(std::string& out, long value);
// A single-precision number as a free print item: sign position, up to 7
// significant digits (".5", "70.3", "1E+07") and one trailing blank.
std::string freeNumber(float value);
// A single-precision number as it is written to a data file: no blanks,
// "-" only when negative, up to 7 significant digits, ".96", "40", "0".
std::string writtenNumber(float value);

// A value under a picture of digit positions, such as "##.##": rounded to
// the decimals shown, right-aligned with leading blanks, "-" taking one
// position; written in full after "%" when too wide.
std::string formatUsing(double value, int integerPositions, int decimals);
// The same, appended to out.
void appendFormatted(std::string& out, double value, int integerPositions, int decimals);
// The same, with the picture given as text around one "#" field, such as
// "Course Rating: ##.#".
std::string formatPicture(std::string_view picture, double value);

}  // namespace platform
