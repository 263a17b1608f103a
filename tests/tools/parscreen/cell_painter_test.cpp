#include "tools/parscreen/cell_painter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/cp437.h"

namespace parscreen {
namespace {

std::string sourceDir() {
  const char* dir = std::getenv("PARDESK_SOURCE_DIR");
  if (dir && *dir) return dir;
  const std::string here = __FILE__;
  return here.substr(0, here.rfind("/tests/"));
}

std::string fixture(const std::string& name) {
  std::ifstream in(sourceDir() + "/tests/tools/parscreen/data/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pixels as 0xRRGGBB, so that the pictures' colours are the VGA's exactly.
CellPainter::Palette rgbPalette() {
  CellPainter::Palette p{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Rgb& c = vgaColours()[i];
    p[i] = (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
  }
  return p;
}

// The picture as a gzipped binary PPM.
std::string ppm(const std::vector<std::uint32_t>& pixels) {
  std::string out =
      "P6\n" + std::to_string(CellPainter::kWidth) + " " + std::to_string(CellPainter::kHeight) + "\n255\n";
  for (std::uint32_t p : pixels) {
    out.push_back(static_cast<char>(p >> 16));
    out.push_back(static_cast<char>(p >> 8));
    out.push_back(static_cast<char>(p));
  }
  return out;
}

bool writeGz(const std::string& path, const std::string& bytes) {
  gzFile f = gzopen(path.c_str(), "wb9");
  if (!f) return false;
  const bool ok = gzwrite(f, bytes.data(), static_cast<unsigned>(bytes.size())) == static_cast<int>(bytes.size());
  return gzclose(f) == Z_OK && ok;
}

std::string readGz(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) return {};
  std::string out;
  char buffer[65536];
  int n;
  while ((n = gzread(f, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  gzclose(f);
  return out;
}

class CellPainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Result<ConsoleFont> loaded = ConsoleFont::load(defaultFontPath());
    if (!loaded) {
      GTEST_SKIP() << "no console font (" << loaded.why() << "): install console-data";
    }
    font_ = *loaded;
  }

  // Compares the picture with the golden one; the picture made is kept in
  // parscreen-pictures/ of the test's folder for a look.
  void expectPicture(const std::vector<std::uint32_t>& pixels, const std::string& name) {
    const std::string made = ppm(pixels);
    ::mkdir("parscreen-pictures", 0755);
    ASSERT_TRUE(writeGz("parscreen-pictures/" + name + ".ppm.gz", made));
    const std::string golden = sourceDir() + "/tests/tools/parscreen/data/" + name + ".ppm.gz";
    if (std::getenv("PARSCREEN_UPDATE_GOLDEN")) {
      ASSERT_TRUE(writeGz(golden, made));
    }
    const std::string want = readGz(golden);
    ASSERT_FALSE(want.empty()) << "no golden picture " << golden;
    ASSERT_EQ(want.size(), made.size());
    std::size_t differing = 0;
    std::size_t first = want.size();
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (want[i] != made[i]) {
        ++differing;
        first = std::min(first, i);
      }
    }
    EXPECT_EQ(differing, 0u) << name << ": first difference at byte " << first;
  }

  std::optional<ConsoleFont> font_;
};

TEST_F(CellPainterTest, TheWelcomeScreen) {
  TerminalModel model;
  model.feed(fixture("welcome.bytes"));
  CellPainter painter(*font_, rgbPalette());
  EXPECT_EQ(painter.paint(model, {}), (Rect{0, 0, 720, 400}));
  expectPicture(painter.pixels(), "welcome");
  // Nothing changed: nothing to draw.
  EXPECT_TRUE(painter.paint(model, {}).empty());
}

// The shutdown screen's warning lines blink; the picture of each phase is
// drawn by changing only the blinking cells.
TEST_F(CellPainterTest, TheShutdownScreenInBothBlinkPhases) {
  TerminalModel model;
  model.feed(fixture("shutdown.bytes"));
  CellPainter painter(*font_, rgbPalette());
  painter.paint(model, {true, true});
  expectPicture(painter.pixels(), "shutdown-shown");
  const Rect changed = painter.paint(model, {false, true});
  EXPECT_EQ(changed.y, 6 * 16);               // row 7, the first blinking line
  EXPECT_EQ(changed.y + changed.h, 17 * 16);  // row 17, the last
  expectPicture(painter.pixels(), "shutdown-hidden");

  // Drawn afresh, the same phase gives the same picture.
  CellPainter fresh(*font_, rgbPalette());
  fresh.paint(model, {false, true});
  EXPECT_EQ(fresh.pixels(), painter.pixels());
}

// Every character of code page 437 once, in a 32 x 8 block, in the seven
// bright colours in turn, every other row on blue.
TEST_F(CellPainterTest, EveryCodePage437Glyph) {
  TerminalModel model;
  std::string bytes = "\x1b[?7l";
  for (int b = 0; b < 256; ++b) {
    const int row = b / 32;
    const int column = b % 32;
    if (column == 0) bytes += "\x1b[" + std::to_string(3 + row * 2) + ";8H";
    bytes += "\x1b[0;9" + std::to_string(1 + b % 7) + ";4" + std::to_string((row % 2) * 4) + "m";
    platform::cp437::appendGlyph(bytes, static_cast<std::uint8_t>(b));
    bytes += "\x1b[0m ";
  }
  model.feed(bytes);
  for (int b = 1; b < 256; ++b) {
    ASSERT_EQ(model.cells()[static_cast<std::size_t>(2 + (b / 32) * 2)][static_cast<std::size_t>(7 + (b % 32) * 2)].ch,
              b);
  }
  CellPainter painter(*font_, rgbPalette());
  painter.paint(model, {});
  expectPicture(painter.pixels(), "glyphs");
}

TEST_F(CellPainterTest, TheCursorIsAnUnderlineInTheCellsColour) {
  TerminalModel model;
  model.feed("\x1b[3;5H\x1b[0;93m");
  CellPainter painter(*font_, rgbPalette());
  painter.paint(model, {true, false});
  const std::uint32_t yellow = rgbPalette()[14];
  auto at = [&](int x, int y) {
    return painter.pixels()[static_cast<std::size_t>(y) * CellPainter::kWidth + static_cast<std::size_t>(x)];
  };
  // The cursor takes the colour of the character written there; a fresh cell is grey.
  EXPECT_EQ(at(4 * 9, 2 * 16 + 13), 0u);
  const Rect blinked = painter.paint(model, {true, true});
  EXPECT_EQ(blinked, (Rect{4 * 9, 2 * 16, 9, 16}));
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(at(4 * 9 + x, 2 * 16 + 13), rgbPalette()[7]);
    EXPECT_EQ(at(4 * 9 + x, 2 * 16 + 14), rgbPalette()[7]);
    EXPECT_EQ(at(4 * 9 + x, 2 * 16 + 12), 0u);
  }
  model.feed("X\x1b[D");
  painter.paint(model, {true, true});
  EXPECT_EQ(at(4 * 9, 2 * 16 + 14), yellow);
}

TEST(Viewport, KeepsTheFourByThreeShapeWithBlackAround) {
  EXPECT_EQ(fitFourByThree(1024, 768), (Rect{0, 0, 1024, 768}));
  EXPECT_EQ(fitFourByThree(1920, 1080), (Rect{240, 0, 1440, 1080}));
  EXPECT_EQ(fitFourByThree(1280, 1024), (Rect{0, 32, 1280, 960}));
  EXPECT_EQ(fitFourByThree(720, 400), (Rect{93, 0, 533, 400}));
}

// Drawing changed boxes one at a time gives the same pixels as drawing the
// whole picture at once, so partial updates leave no seams.
TEST(Viewport, ScaledPiecesMatchTheWholePicture) {
  std::vector<std::uint32_t> picture(static_cast<std::size_t>(CellPainter::kWidth * CellPainter::kHeight));
  std::mt19937 random(3);
  for (auto& p : picture) p = random();
  for (const Rect window : {Rect{0, 0, 1024, 768}, Rect{0, 0, 1920, 1080}, Rect{0, 0, 640, 480}}) {
    const Rect viewport = fitFourByThree(window.w, window.h);
    std::vector<std::uint32_t> whole(static_cast<std::size_t>(window.w * window.h), 0);
    std::vector<std::uint32_t> pieces(whole.size(), 0);
    const Rect all = scaleInto(picture.data(), {0, 0, 720, 400}, whole.data(), window.w, viewport);
    EXPECT_EQ(all, viewport);
    for (int r = 0; r < 25; ++r) {
      for (int c = 0; c < 80; c += 7) {
        scaleInto(picture.data(), {c * 9, r * 16, 9 * 7, 16}, pieces.data(), window.w, viewport);
      }
    }
    // The last box of each row runs past the picture's edge, which clips it.
    EXPECT_EQ(whole, pieces) << window.w << "x" << window.h;
  }
}

}  // namespace
}  // namespace parscreen
