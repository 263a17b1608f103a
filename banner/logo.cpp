/*
 * Turns words into three-row block letters and writes them at the places and in the colours listed
 * in kLogo. drawLogo asks blockLetterRow for one row of text at a time; that looks up each
 * letter's row in kShapes and swaps the drawing characters for screen bytes.
 */
#include "banner/logo.h"

#include <array>

namespace banner {
namespace {

// Shapes drawn with ' ', '#' (full block, 219) and '^' (upper half block,
// 223); a letter is 3 columns by 3 rows, so by halves 6 dots high.
struct Shape {
  char letter;
  std::array<std::string_view, 3> rows;
};

constexpr std::array<Shape, 6> kShapes{{
    {'P', {"#^#", "#^^", "^  "}},
    {'A', {"#^#", "#^#", "^ ^"}},
    {'R', {"#^#", "##^", "^ ^"}},
    {'L', {"#  ", "#  ", "^^^"}},
    {'O', {"#^#", "# #", "^^^"}},
    {'G', {"#^^", "# #", "^^^"}},
}};

constexpr char kFullBlock = '\xDB';
constexpr char kUpperHalfBlock = '\xDF';

// The row is used as an index unchecked; blockLetterRow lets only 0 to 2 through.
std::string_view shapeRow(char letter, int row) {
  for (const Shape& shape : kShapes) {
    if (shape.letter == letter) return shape.rows[static_cast<std::size_t>(row)];
  }
  return "   ";
}

}  // namespace

std::string blockLetterRow(std::string_view word, int row) {
  // "LO" comes out as 1 + 3 + 2 + 3 = 9 columns.
  std::string out = " ";
  if (row < 0 || row > 2) return out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (i > 0) out += "  ";
    for (char dot : shapeRow(word[i], row)) {
      out += dot == '#' ? kFullBlock : dot == '^' ? kUpperHalfBlock : ' ';
    }
  }
  return out;
}

void drawLogo(platform::Screen& screen) {
  for (const LogoBlock& block : kLogo) {
    screen.setColour(block.colour);
    for (int row = 0; row < 3; ++row) {
      screen.locate(block.row + row, block.column);
      screen.write(blockLetterRow(block.word, row));
    }
  }
}

}  // namespace banner
