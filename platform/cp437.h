// Code page 437, the PC's character set, and its Unicode equivalents: the
// one table that every screen, tool and print-out of the project uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::cp437 {

// The character a byte shows on the PC's screen. Bytes 1 to 31 and 127 are
// the PC's graphic symbols, never control characters; 0 shows as a blank.
char32_t toUnicode(std::uint8_t byte);

// The byte whose screen glyph is this character (the reverse of toUnicode;
// a blank gives 32); empty when no byte shows it.
std::optional<std::uint8_t> glyphByte(char32_t ch);

// Appends the UTF-8 form of a byte's glyph.
void appendGlyph(std::string& out, std::uint8_t byte);

// Bytes shown as UTF-8 text, each byte as its glyph.
std::string toUtf8(std::string_view bytes);

// The byte of a character of text: ASCII (its control codes included) as
// itself, and the characters of bytes 128 to 255; empty for any other.
std::optional<std::uint8_t> fromUnicode(char32_t ch);

// UTF-8 text in code page 437, or the place where it cannot be.
struct Encoded {
  std::optional<std::string> bytes;  // one byte a character; empty on refusal
  // On refusal, the first character that is not UTF-8 or that code page 437
  // does not have, counted from 1 (a byte that is not UTF-8 counts as one).
  std::size_t refusedCharacter = 0;
};
Encoded fromUtf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t ch);

// One UTF-8 sequence read at a place in some bytes.
struct Utf8Sequence {
  enum class Kind { complete, incomplete, invalid };
  Kind kind;
  // complete: the sequence's bytes; incomplete: the bytes there so far;
  // invalid: the bytes up to the one that breaks it (at least 1), or the
  // whole sequence when it is over-long or beyond U+10FFFF.
  std::size_t length;
  // When complete. Surrogate halves are not refused here.
  char32_t codePoint;
};
Utf8Sequence readUtf8(std::string_view text, std::size_t pos);

// Reads one UTF-8 character at `pos` and moves past it. A byte that does not
// start a valid, shortest-form character gives empty and is skipped alone.
std::optional<char32_t> nextUtf8(std::string_view text, std::size_t& pos);

}  // namespace platform::cp437
