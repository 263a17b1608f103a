/*
 * Converts between code page 437 bytes, Unicode code points and UTF-8, with two tables as the
 * source for both directions. Going out, each byte becomes its glyph and then UTF-8. Coming in,
 * readUtf8 decodes one sequence, nextUtf8 decides how far to move on, and fromUtf8 collects bytes
 * until the first character it must refuse. Bytes below 32 have two readings, as glyphs in
 * toUnicode and glyphByte and as control codes in fromUnicode.
 */
#include "platform/cp437.h"

#include <array>
#include <string>
#include <utility>

namespace platform::cp437 {
namespace {

constexpr std::array<char16_t, 32> kLow{{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
}};

// Indexed by the byte less 0x80. No entry is below 0x80, so a match here never competes with
// ASCII.
constexpr std::array<char16_t, 128> kHigh{{
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
}};

}  // namespace

char32_t toUnicode(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return 0x2302;
  if (byte < 0x80) return byte;
  return kHigh[byte - 0x80];
}

// Picks the shortest form by range: 0x2588 becomes E2 96 88. The code point is not checked, so
// surrogates and values beyond U+10FFFF are encoded as they come.
void appendUtf8(std::string& out, char32_t ch) {
  if (ch < 0x80) {
    out.push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

void appendGlyph(std::string& out, std::uint8_t byte) { appendUtf8(out, toUnicode(byte)); }

std::string toUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) appendGlyph(out, static_cast<std::uint8_t>(b));
  return out;
}

// The symbols of bytes 1 to 31 are not searched: U+00A7 gives empty here, while glyphByte finds it
// at byte 0x15.
std::optional<std::uint8_t> fromUnicode(char32_t ch) {
  if (ch < 0x80) return static_cast<std::uint8_t>(ch);
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == ch) return static_cast<std::uint8_t>(0x80 + i);
  }
  return std::nullopt;
}

std::optional<std::uint8_t> glyphByte(char32_t ch) {
  if (ch == 0x2302) return 0x7F;
  if (ch >= 0x20 && ch < 0x7F) return static_cast<std::uint8_t>(ch);
  // Starts at 1 because entry 0 is the blank, which has already been answered as 32.
  for (std::size_t i = 1; i < kLow.size(); ++i) {
    if (kLow[i] == ch) return static_cast<std::uint8_t>(i);
  }
  // Control codes have to stop here, since fromUnicode would hand them back as themselves and a
  // line feed would pass for the glyph of byte 10.
  if (ch < 0x80) return std::nullopt;
  return fromUnicode(ch);
}

// Needs pos to be inside the text, as the lead byte is read unchecked. C3 A9 keeps 3 from the
// lead, shifts it by six bits and adds 0x29, giving U+00E9.
Utf8Sequence readUtf8(std::string_view text, std::size_t pos) {
  using Kind = Utf8Sequence::Kind;
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  if (lead < 0x80) return {Kind::complete, 1, lead};
  std::size_t length = 0;
  char32_t cp = 0;
  // C0 and C1 could only start over-long forms and F5 upwards only values past U+10FFFF, so they
  // fall through to invalid along with stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return {Kind::invalid, 1, 0};
  }
  for (std::size_t k = 1; k < length; ++k) {
    // The text ends inside the sequence; this is kept apart from invalid because further bytes may
    // still complete it.
    if (pos + k >= text.size()) return {Kind::incomplete, k, 0};
    const auto c = static_cast<std::uint8_t>(text[pos + k]);
    if ((c & 0xC0) != 0x80) return {Kind::invalid, k, 0};
    cp = (cp << 6) | (c & 0x3F);
  }
  // Smallest code point for each length, indexed by that length. E0 80 80 decodes to 0, below
  // 0x800, and is refused as over-long.
  static constexpr std::array<char32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
  if (cp < kSmallest[length] || cp > 0x10FFFF) return {Kind::invalid, length, 0};
  return {Kind::complete, length, cp};
}

std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& pos) {
  const Utf8Sequence read = readUtf8(text, pos);
  if (read.kind != Utf8Sequence::Kind::complete || (read.codePoint >= 0xD800 && read.codePoint <= 0xDFFF)) {
    // Moves one byte and not the length read, so that nothing valid is swallowed: in E2 82 41 the
    // first two bytes fail one by one and the "A" is still read.
    ++pos;
    return std::nullopt;
  }
  pos += read.length;
  return read.codePoint;
}

Encoded fromUtf8(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  std::size_t pos = 0;
  // n counts characters while pos counts bytes, so a refusal after one two-byte character reports
  // 2, not 3.
  for (std::size_t n = 1; pos < text.size(); ++n) {
    const std::optional<char32_t> ch = nextUtf8(text, pos);
    const std::optional<std::uint8_t> byte = ch ? fromUnicode(*ch) : std::nullopt;
    if (!byte) return Encoded{std::nullopt, n};
    bytes.push_back(static_cast<char>(*byte));
  }
  return Encoded{std::move(bytes), 0};
}

}  // namespace platform::cp437
