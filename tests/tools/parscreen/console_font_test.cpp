/*
 * Checks the loading of PSF fonts for a code page 437 console from both sides: the default font
 * has to load and draw what it should, and a set of unusable files has to be refused with the
 * right reason. Those files are built in memory by psf2() and cutShort(), written one after
 * another over the same path in a temporary directory and loaded from there. A refused load tests
 * false and gives its reason through why().
 */
#include "tools/parscreen/console_font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace parscreen {
namespace {

bool blankGlyph(const ConsoleFont::Glyph& g) {
  for (std::uint8_t row : g) {
    if (row != 0) return false;
  }
  return true;
}

std::string tempPath(const std::string& name) {
  char dir[] = "/tmp/parscreen-font-XXXXXX";
  // mkdtemp() writes the name it made over the X's, so the template has to be a writable array,
  // not a literal.
  const char* made = ::mkdtemp(dir);
  return std::string(made ? made : "/tmp") + "/" + name;
}

TEST(ConsoleFont, TheDefaultFontHasAGlyphForEveryCodePage437Character) {
  const auto font = ConsoleFont::load(defaultFontPath());
  ASSERT_TRUE(font) << defaultFontPath() << ": " << font.why();
  // Only the blank, NUL and the no-break space show nothing.
  for (int b = 0; b < 256; ++b) {
    const bool blank = b == 0 || b == ' ' || b == 0xFF;
    EXPECT_EQ(blankGlyph(font->glyph(static_cast<std::uint8_t>(b))), blank) << "byte " << b;
  }
  // The full block fills its cell; the line-drawing characters reach the
  // cell's right edge, where the ninth column continues them.
  for (std::uint8_t row : font->glyph(0xDB)) EXPECT_EQ(row, 0xFF);
  // The lowest bit of a row is the rightmost of its 8 pixels, the one that touches the ninth
  // column.
  EXPECT_EQ(font->glyph(0xCD)[5] & 1, 1);  // double horizontal line
  EXPECT_NE(font->glyph('A'), font->glyph('B'));
}

// A PSF2 font of the given glyphs, each with the characters of its table entry.
std::vector<std::uint8_t> psf2(const std::vector<std::string>& unicodeEntries, std::uint32_t height = 16) {
  std::vector<std::uint8_t> d;
  auto le32 = [&d](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) d.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Eight little-endian words make up the 32-byte header. A glyph 8 pixels wide takes one byte a
  // row, so its size in bytes equals its height and the height goes in twice.
  le32(0x864AB572u);
  le32(0);
  le32(32);
  le32(1);
  le32(static_cast<std::uint32_t>(unicodeEntries.size()));
  le32(height);
  le32(height);
  le32(8);
  for (std::size_t g = 0; g < unicodeEntries.size() * height; ++g) d.push_back(0x18);
  for (const std::string& entry : unicodeEntries) {
    d.insert(d.end(), entry.begin(), entry.end());
    // 0xFF ends a glyph's table entry; it cannot occur in UTF-8, so it is never mistaken for part
    // of a character.
    d.push_back(0xFF);
  }
  return d;
}

// Cut to 40 bytes, a font of two 16-row glyphs keeps its 32-byte header and 8 of the 32 glyph
// bytes the header announces.
std::vector<std::uint8_t> cutShort(std::vector<std::uint8_t> bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(ConsoleFont, RefusesFilesThatCannotServe) {
  const std::string path = tempPath("font.psf");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"not a font", {'h', 'e', 'l', 'l', 'o'}, "not a PSF console font"},
      {"8 x 8", psf2({"A"}, 8), "not an 8 x 16 font"},
      {"cut short", cutShort(psf2({"A", "B"}), 40), "cut short"},
      {"few characters", psf2({"A", "B\xe2\x95\x90"}), "no glyph for the code page 437 characters 1, 2, 3"},
  };
  for (const Case& c : cases) {
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before load() opens it. Opening it also empties the file of the case before.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const auto font = ConsoleFont::load(path);
    EXPECT_FALSE(font) << c.name;
    EXPECT_NE(font.why().find(c.reason), std::string::npos) << c.name << ": " << font.why();
  }
  const auto missing = ConsoleFont::load(path + ".missing");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.why().find("No such file"), std::string::npos) << missing.why();
  std::remove(path.c_str());
}

}  // namespace
}  // namespace parscreen
