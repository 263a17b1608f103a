// The PARLOG logo of the banner screen: block letters of blanks, full blocks
// and upper half blocks of code page 437.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen.h"

namespace banner {

// One block of the logo: a word in block letters, its first row and column
// and its colour.
struct LogoBlock {
  std::string_view word;
  int row;
  int column;
  int colour;
};

// "PAR" centred above, "LO" and "G" below it.
inline constexpr LogoBlock kLogo[] = {
    {"PAR", 2, 33, 13},
    {"LO", 6, 18, 14},
    {"G", 6, 44, 9},
};

// Row 0, 1 or 2 of a word in block letters: one blank column, then each
// letter three columns wide, letters two blank columns apart. Characters
// without a shape come out blank.
std::string blockLetterRow(std::string_view word, int row);

// Draws the three blocks of the logo.
void drawLogo(platform::Screen& screen);

}  // namespace banner
