// Code page 437, the PC's character set, and its Unicode equivalents.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::cp437 {

// The Unicode character shown for a byte. Bytes 1 to 31 and 127 are the PC's
// graphic symbols, never control characters; 0 shows as a blank.
char32_t toUnicode(std::uint8_t byte);

// Appends the UTF-8 form of a byte's character.
void appendGlyph(std::string& out, std::uint8_t byte);

// The byte of a typed character: printable ASCII and the characters of bytes
// 128 to 255; empty for anything else.
std::optional<std::uint8_t> fromUnicode(char32_t ch);

// Appends the UTF-8 form of a code point.
void appendUtf8(std::string& out, char32_t ch);

}  // namespace platform::cp437
