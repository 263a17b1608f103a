// An 8 x 16 console font in the PSF formats of the Linux console (gzipped
// or not), with its Unicode table, giving the glyph of every code page 437
// character.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace parscreen {

class ConsoleFont {
 public:
  static constexpr int kWidth = 8;
  static constexpr int kHeight = 16;
  using Glyph = std::array<std::uint8_t, kHeight>;  // one byte a row, bit 7 leftmost

  // Reads the font; fails, with the reason, when the file is missing, is no
  // 8 x 16 PSF font, or lacks the glyph of a code page 437 character.
  static platform::Result<ConsoleFont> load(const std::string& path);

  const Glyph& glyph(std::uint8_t cp437) const { return glyphs_[cp437]; }

 private:
  std::array<Glyph, 256> glyphs_{};
};

// Where the font is looked for when PARSCREEN_FONT does not say.
std::string defaultFontPath();

}  // namespace parscreen
