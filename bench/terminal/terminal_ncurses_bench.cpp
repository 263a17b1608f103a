// The same frames as bench_terminal_bytes, drawn by ncurses for an xterm
// with 256 colours: the bytes of the refresh that draws each case's frame,
// one line "CASE BYTES" a case (run by bench/terminal_bytes.sh).
#include <curses.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "bench/terminal/terminal_frames.h"
#include "platform/cp437.h"

namespace {

bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

// Every cell in its own colour, as a program written for ncurses would draw
// the screen.
void draw(const bench::Frame& frame) {
  using platform::Screen;
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kColumns; ++c) {
      platform::Cell cell = frame.cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (blank(cell.ch)) cell.ch = ' ';
      wchar_t text[2] = {static_cast<wchar_t>(platform::cp437::toUnicode(cell.ch)), 0};
      const attr_t attributes = (cell.colour & 16) ? A_BLINK : A_NORMAL;
      cchar_t glyph;
      setcchar(&glyph, text, attributes, static_cast<short>(1 + (cell.colour & 15)), nullptr);
      mvadd_wch(r, c, &glyph);
    }
  }
  curs_set(frame.cursorVisible ? 1 : 0);
  move(frame.cursorRow - 1, frame.cursorColumn - 1);
}

long sizeOf(std::FILE* file) {
  std::fflush(file);
  struct stat info {};
  return ::fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : -1;
}

// The bytes of the refresh that draws the case's last frame, all frames
// drawn in order on a fresh terminal.
long ncursesBytes(const bench::FrameCase& c) {
  std::FILE* out = std::tmpfile();
  std::FILE* in = std::fopen("/dev/null", "r");
  if (!out || !in) return -1;
  SCREEN* screen = newterm("xterm-256color", out, in);
  if (!screen) return -1;
  set_term(screen);
  start_color();
  for (int pc = 0; pc < 16; ++pc) {
    // The PC has blue in bit 0 and red in bit 2, curses the other way round.
    const int curses = ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
    init_pair(static_cast<short>(1 + pc), static_cast<short>(curses), COLOR_BLACK);
  }
  long start = 0;
  for (const bench::Frame& f : c.frames) {
    start = sizeOf(out);
    draw(f);
    refresh();
  }
  const long bytes = sizeOf(out) - start;
  endwin();
  delscreen(screen);
  std::fclose(out);
  std::fclose(in);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bench_terminal_ncurses FRAMES_FILE\n");
    return 2;
  }
  std::setlocale(LC_ALL, "C.UTF-8");
  ::setenv("LINES", "25", 1);
  ::setenv("COLUMNS", "80", 1);
  const std::vector<bench::FrameCase> cases = bench::readCases(argv[1]);
  if (cases.empty()) {
    std::fprintf(stderr, "terminal_ncurses: no frames in %s\n", argv[1]);
    return 1;
  }
  for (const bench::FrameCase& c : cases) std::printf("%s %ld\n", c.name.c_str(), ncursesBytes(c));
  return 0;
}
