#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

TEST(Cp437, EveryByteHasOneGlyphThatLeadsBackToIt) {
  for (int b = 1; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const char32_t glyph = cp437::toUnicode(byte);
    EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << "byte " << b << " shows a control character";
    EXPECT_EQ(cp437::glyphByte(glyph), byte) << "byte " << b;
  }
  EXPECT_EQ(cp437::toUnicode(0), U' ');
  EXPECT_EQ(cp437::glyphByte(U' '), 0x20);
  EXPECT_EQ(cp437::glyphByte(U'\t'), std::nullopt);
  EXPECT_EQ(cp437::glyphByte(U'€'), std::nullopt);
  EXPECT_EQ(cp437::toUtf8(std::string("\x01\x7f\xc9\xcd\xbb A\xe1\xff", 9)), "☺⌂╔═╗ Aß\u00a0");
}

TEST(Cp437, TextFromUtf8) {
  struct Case {
    std::string utf8;
    std::optional<std::string> bytes;
    std::size_t refused;
  };
  const Case cases[] = {
      {"Caf\xc3\xa9 \xc2\xa2", "Caf\x82 \x9b", 0},
      {"7\t1\x7f", "7\t1\x7f", 0},                          // control codes are text characters too
      {"\xe2\x95\x94\xce\xb1\xc2\xa0", "\xc9\xe0\xff", 0},  // box, alpha, no-break space
      {"", "", 0},
      {"ab\xe2\x82\xac", std::nullopt, 3},    // the euro sign is not in the code page
      {"\xe2\x98\xba", std::nullopt, 1},      // a screen symbol is no character of text
      {"A\xce\xb2", std::nullopt, 2},         // beta, although byte 225 looks like it
      {"x\xff", std::nullopt, 2},             // not UTF-8
      {"\xc0\xaf", std::nullopt, 1},          // overlong form of '/'
      {"\xed\xa0\x80", std::nullopt, 1},      // a surrogate
      {"ok\xc3", std::nullopt, 3},            // cut short
      {"\xf4\x90\x80\x80", std::nullopt, 1},  // past U+10FFFF
  };
  for (const Case& c : cases) {
    const cp437::Encoded e = cp437::fromUtf8(c.utf8);
    EXPECT_EQ(e.bytes, c.bytes) << c.utf8;
    EXPECT_EQ(e.refusedCharacter, c.refused) << c.utf8;
  }
}

TEST(Cp437, TextRoundTripsThroughUtf8ForEveryPrintableByte) {
  std::string all;
  for (int b = 0x20; b < 256; ++b) {
    if (b != 0x7F) all.push_back(static_cast<char>(b));
  }
  const cp437::Encoded back = cp437::fromUtf8(cp437::toUtf8(all));
  EXPECT_EQ(back.bytes, all);
}

}  // namespace
}  // namespace platform
