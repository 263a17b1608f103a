/*
 * Keeps a picture of the terminal in memory and redraws just the cells whose look has changed
 * since the last paint. paint() reduces each cell to what shows in the current blink and cursor
 * phases, compares that with what it drew before, and has drawCell() write the differences into
 * the pixels. The box it returns has the form scaleInto() takes as its source, so a window can be
 * brought up to date by rescaling that part alone, into a viewport such as fitFourByThree() works
 * out.
 */
#include "tools/parscreen/cell_painter.h"

#include <algorithm>

namespace parscreen {

const std::array<Rgb, 16>& vgaColours() {
  static constexpr std::array<Rgb, 16> kColours{{
      {0x00, 0x00, 0x00},
      {0x00, 0x00, 0xAA},
      {0x00, 0xAA, 0x00},
      {0x00, 0xAA, 0xAA},
      {0xAA, 0x00, 0x00},
      {0xAA, 0x00, 0xAA},
      {0xAA, 0x55, 0x00},
      {0xAA, 0xAA, 0xAA},
      {0x55, 0x55, 0x55},
      {0x55, 0x55, 0xFF},
      {0x55, 0xFF, 0x55},
      {0x55, 0xFF, 0xFF},
      {0xFF, 0x55, 0x55},
      {0xFF, 0x55, 0xFF},
      {0xFF, 0xFF, 0x55},
      {0xFF, 0xFF, 0xFF},
  }};
  return kColours;
}

// The font is held by reference and must outlive the painter, while the palette is copied. Finding
// the blank glyphs once here saves paint() from looking through glyph rows for every blinking
// cell.
CellPainter::CellPainter(const ConsoleFont& font, const Palette& palette)
    : font_(font), palette_(palette), pixels_(static_cast<std::size_t>(kWidth * kHeight), palette[0]) {
  for (int ch = 0; ch < 256; ++ch) {
    const ConsoleFont::Glyph& g = font.glyph(static_cast<std::uint8_t>(ch));
    blank_[static_cast<std::size_t>(ch)] = std::all_of(g.begin(), g.end(), [](std::uint8_t row) { return row == 0; });
  }
}

Rect CellPainter::paint(const TerminalModel& model, Phases phases) {
  // The limits start inside out, so the first cell drawn sets all four, and a bottom still at -1
  // means that nothing was drawn.
  int top = TerminalModel::kRows, bottom = -1, left = TerminalModel::kColumns, right = -1;
  for (int r = 0; r < TerminalModel::kRows; ++r) {
    for (int c = 0; c < TerminalModel::kColumns; ++c) {
      Shown now;
      now.cell = model.cells()[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      // A blank character looks the same in either phase.
      now.glyph = !now.cell.blink || phases.blinkShown || blank_[now.cell.ch];
      now.cursor = model.cursorVisible() && phases.cursorShown && model.cursorRow() == r && model.cursorColumn() == c;
      Shown& before = shown_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      // What is compared is the look, not the phases: when the blink phase turns, steady cells and
      // blinking blanks compare equal and are skipped.
      if (valid_ && before == now) continue;
      before = now;
      drawCell(r, c, now);
      top = std::min(top, r);
      bottom = std::max(bottom, r);
      left = std::min(left, c);
      right = std::max(right, c);
    }
  }
  valid_ = true;
  if (bottom < 0) return {};
  // One box covers all changes, with the unchanged cells between them: cells (0,0) and (2,3), as
  // row and column, give 36 x 48 pixels.
  return {left * kCellWidth, top * kCellHeight, (right - left + 1) * kCellWidth, (bottom - top + 1) * kCellHeight};
}

void CellPainter::drawCell(int row, int column, const Shown& shown) {
  const std::uint32_t fg = palette_[shown.cell.fg & 15];
  // Only the first eight colours can be a background; the foreground has all sixteen.
  const std::uint32_t bg = palette_[shown.cell.bg & 7];
  const ConsoleFont::Glyph& glyph = font_.glyph(shown.cell.ch);
  // The line-drawing characters carry their eighth column into the ninth.
  const bool extend = shown.cell.ch >= 0xC0 && shown.cell.ch <= 0xDF;
  std::uint32_t* out = pixels_.data() + static_cast<std::size_t>(row * kCellHeight * kWidth + column * kCellWidth);
  for (int y = 0; y < kCellHeight; ++y, out += kWidth) {
    const bool cursorLine = shown.cursor && y >= kCursorTop && y <= kCursorBottom;
    const std::uint8_t bits = shown.glyph ? glyph[static_cast<std::size_t>(y)] : 0;
    for (int x = 0; x < 8; ++x) out[x] = (cursorLine || (bits & (0x80 >> x))) ? fg : bg;
    // Bit 0 is the glyph's eighth pixel. The cursor fills the ninth column too, so it has no gap
    // at the cell's right edge.
    out[8] = (cursorLine || (extend && (bits & 1))) ? fg : bg;
  }
}

// Tries the full width first and falls back to the full height: 1920 x 1080 would need 1440 rows,
// so the box becomes 1440 x 1080 at x 240.
Rect fitFourByThree(int windowWidth, int windowHeight) {
  int w = windowWidth;
  int h = windowWidth * 3 / 4;
  if (h > windowHeight) {
    h = windowHeight;
    w = windowHeight * 4 / 3;
  }
  return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

// destinationPitch counts pixels, not bytes. The source is clipped to the picture, but the
// viewport is not clipped to anything: it must lie within the buffer.
Rect scaleInto(const std::uint32_t* picture, Rect source, std::uint32_t* destination, int destinationPitch,
               Rect viewport) {
  constexpr int W = CellPainter::kWidth;
  constexpr int H = CellPainter::kHeight;
  const int x0 = std::clamp(source.x, 0, W);
  const int y0 = std::clamp(source.y, 0, H);
  source = {x0, y0, std::clamp(source.x + source.w, 0, W) - x0, std::clamp(source.y + source.h, 0, H) - y0};
  if (source.empty() || viewport.empty()) return {};
  // The destination pixels whose source lies inside the box: d * W / vw in [x0, x1).
  auto first = [](int s, int size, int full) {
    // Rounds up, to match the rounding down below. With 720 columns shown on 1080, source column 1
    // starts at (1080 + 719) / 720 = 2, and 2 * 720 / 1080 is indeed 1, while destination column 1
    // still gives 0.
    return static_cast<int>((static_cast<long long>(s) * size + full - 1) / full);
  };
  const int dx0 = first(source.x, viewport.w, W);
  const int dx1 = first(source.x + source.w, viewport.w, W);
  const int dy0 = first(source.y, viewport.h, H);
  const int dy1 = first(source.y + source.h, viewport.h, H);
  // Holds the source column of each destination column, so the division is done once per column
  // and not per pixel; the buffer is kept between calls.
  static thread_local std::vector<int> columns;
  columns.resize(static_cast<std::size_t>(std::max(dx1 - dx0, 0)));
  for (int dx = dx0; dx < dx1; ++dx) {
    columns[static_cast<std::size_t>(dx - dx0)] = static_cast<int>(static_cast<long long>(dx) * W / viewport.w);
  }
  int lastSourceRow = -1;
  const std::uint32_t* lastRow = nullptr;
  for (int dy = dy0; dy < dy1; ++dy) {
    const int sy = static_cast<int>(static_cast<long long>(dy) * H / viewport.h);
    std::uint32_t* out = destination + static_cast<std::ptrdiff_t>(viewport.y + dy) * destinationPitch + viewport.x;
    if (sy == lastSourceRow) {
      // A repeated source row: copy the row just written.
      std::copy(lastRow + dx0, lastRow + dx1, out + dx0);
      continue;
    }
    const std::uint32_t* in = picture + static_cast<std::ptrdiff_t>(sy) * W;
    for (int dx = dx0; dx < dx1; ++dx) out[dx] = in[columns[static_cast<std::size_t>(dx - dx0)]];
    lastSourceRow = sy;
    lastRow = out;
  }
  return {viewport.x + dx0, viewport.y + dy0, dx1 - dx0, dy1 - dy0};
}

}  // namespace parscreen
