// Terminal output of five everyday screens, drawn by the real kiosk and
// banner on the headless PC: the bytes the terminal renderer sends for each
// and a lower bound, one line "CASE OURS LOWER_BOUND" a case. The frames are
// written to the file named on the command line, for the ncurses program to
// draw the same (run by bench/terminal_bytes.sh).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "banner/banner.h"
#include "bench/terminal/terminal_frames.h"
#include "kiosk/console/console.h"
#include "kiosk/console/special_keys.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/navigation/kiosk_run.h"
#include "platform/cp437.h"
#include "platform/headless/headless.h"
#include "platform/pc_keys.h"
#include "platform/terminal/screen_renderer.h"

namespace {

using platform::Cell;
using platform::Screen;

struct Case {
  const char* name;
  std::vector<Screen> frames;  // drawn in order; the last one is measured
};

bool sameFrame(const Screen& a, const Screen& b) {
  return a.cells() == b.cells() && a.cursorVisible() == b.cursorVisible() &&
         (!a.cursorVisible() || (a.cursorRow() == b.cursorRow() && a.cursorColumn() == b.cursorColumn()));
}

// Keeps a copy of the screen at every wait for a key: the frames a terminal
// is sent.
class FilmingKeyboard : public platform::Keyboard {
 public:
  explicit FilmingKeyboard(platform::HeadlessMachine& pc) : pc_(pc) {}
  std::optional<platform::KeyEvent> poll() override { return pc_.keyboard.poll(); }
  void waitForInput(std::optional<std::chrono::milliseconds> limit) override {
    if (frames.empty() || !sameFrame(frames.back(), pc_.screen)) frames.push_back(pc_.screen);
    pc_.keyboard.waitForInput(limit);
  }
  std::vector<Screen> frames;

 private:
  platform::HeadlessMachine& pc_;
};

// The welcome screen, the clock's next second, the registration screen.
std::vector<Screen> kioskFrames(const std::string& folder) {
  platform::HeadlessMachine pc(folder);
  FilmingKeyboard keyboard(pc);
  platform::Machine machine{pc.screen, keyboard, pc.clock, pc.sound, pc.files, pc.printer, pc.programs};
  kiosk::ClubSettings settings;
  settings.clubName = "Green Valley Golf Club";
  settings.clubLine2 = "Members and guests welcome";
  settings.defaultRating = "70.5";
  settings.printerAttached = 'Y';
  settings.nineHoleCourse = "18";
  kiosk::TrapTable traps(*kiosk::accessKeyScanCode("G"));
  kiosk::Console console(machine);
  console.setSpecialKeys(&traps);
  kiosk::KioskState state(console, settings, traps);
  for (int i = 0; i < 3; ++i) pc.tick(1);
  pc.type("1");
  try {
    (void)kiosk::runKiosk(state);
  } catch (const platform::ScriptExhausted&) {
  }
  return keyboard.frames;
}

// The banner's first screen and its next steps.
std::vector<Screen> bannerFrames() {
  platform::HeadlessMachine pc(".");
  FilmingKeyboard keyboard(pc);
  for (int i = 0; i < 3; ++i) pc.tick(1);
  banner::Banner show({pc.screen, keyboard, pc.clock, pc.programs});
  try {
    (void)show.run();
  } catch (const platform::ScriptExhausted&) {
  }
  return keyboard.frames;
}

bool blank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }
bool looksSame(const Cell& a, const Cell& b) { return a == b || (blank(a.ch) && blank(b.ch)); }

int glyphBytes(std::uint8_t ch) {
  if (blank(ch) || (ch >= 0x20 && ch < 0x7F)) return 1;
  const char32_t u = platform::cp437::toUnicode(ch);
  return u < 0x800 ? 2 : 3;
}

// Where the terminal's cursor is (0: not known) and its colour (-1: not
// known), read back from the bytes sent to it.
struct TerminalState {
  int row = 0;
  int column = 0;
  int colour = -1;
};

// The pen of the bytes read so far: an ANSI foreground (-1: not set),
// bold and blink.
struct Pen {
  int foreground = -1;
  bool blink = false;
  bool bright = false;
};

Pen penOf(int colour) {
  if (colour < 0) return {};
  // ANSI red is bit 0, the PC's bit 2.
  return {((colour & 1) << 2) | (colour & 2) | ((colour & 4) >> 2), (colour & 16) != 0, (colour & 8) != 0};
}

int colourOf(const Pen& pen) {
  if (pen.foreground < 0) return -1;
  const int f = pen.foreground;
  return (((f & 1) << 2) | (f & 2) | ((f & 4) >> 2)) + (pen.bright ? 8 : 0) + (pen.blink ? 16 : 0);
}

// The numbers of a control sequence's parameters, 0 where one is empty.
std::vector<int> parameters(std::string_view params) {
  std::vector<int> p{0};
  for (char ch : params) {
    if (ch == ';') {
      p.push_back(0);
    } else if (ch >= '0' && ch <= '9') {
      p.back() = p.back() * 10 + (ch - '0');
    }
  }
  return p;
}

void selectGraphicRendition(Pen& pen, const std::vector<int>& p) {
  for (int code : p) {
    if (code == 0) {
      pen = Pen{};
    } else if (code == 1 || code == 22) {
      pen.bright = code == 1;
    } else if (code == 5 || code == 25) {
      pen.blink = code == 5;
    } else if (code >= 30 && code <= 37) {
      pen.foreground = code - 30;
    } else if (code >= 90 && code <= 97) {
      pen.foreground = code - 90;
      pen.bright = true;
    }
  }
}

// The cursor after a move; a relative move from an unknown place leaves it
// unknown.
void moveCursor(TerminalState& t, char final, const std::vector<int>& p) {
  auto n = [&p](std::size_t k) { return k < p.size() && p[k] > 0 ? p[k] : 1; };
  switch (final) {
    case 'H':
      t.row = n(0);
      t.column = n(1);
      break;
    case 'G': t.column = n(0); break;
    case 'd': t.row = n(0); break;
    case 'C':
      if (t.column) t.column += n(0);
      break;
    case 'D':
      if (t.column) t.column -= n(0);
      break;
    case 'A':
      if (t.row) t.row -= n(0);
      break;
    case 'B':
      if (t.row) t.row += n(0);
      break;
    case 'E':
      if (t.row) t.row += n(0);
      t.column = 1;
      break;
    case 'F':
      if (t.row) t.row -= n(0);
      t.column = 1;
      break;
    default: break;
  }
}

// Reads one control sequence starting at bytes[i] ("ESC ["); the position
// after it, or npos when it is unfinished.
std::size_t followSequence(TerminalState& t, Pen& pen, std::string_view bytes, std::size_t i) {
  std::size_t end = i + 2;
  while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
  if (end >= bytes.size()) return std::string_view::npos;
  const std::string_view params = bytes.substr(i + 2, end - i - 2);
  if (!params.empty() && params[0] == '?') return end + 1;  // a private mode
  const std::vector<int> p = parameters(params);
  if (bytes[end] == 'm') {
    selectGraphicRendition(pen, p);
  } else {
    moveCursor(t, bytes[end], p);
  }
  return end + 1;
}

void follow(TerminalState& t, std::string_view bytes) {
  Pen pen = penOf(t.colour);
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      i = followSequence(t, pen, bytes, i);
      if (i == std::string_view::npos) break;
      continue;
    }
    std::size_t next = i;
    const auto ch = platform::cp437::nextUtf8(bytes, next);
    const auto byte = ch ? platform::cp437::glyphByte(*ch) : std::nullopt;
    if (t.column) t.column = byte && (*byte >= 0x20 && *byte != 0x7F) && t.column < 80 ? t.column + 1 : 0;
    i = next;
  }
  t.colour = colourOf(pen);
}

// The shortest attribute change on a terminal that keeps a black
// background: a foreground "ESC[3Xm", blink on "ESC[5m", off "ESC[25m",
// both in one sequence; from an unknown state "ESC[0;3X;40m" (";5" blinks).
int colourChangeBytes(int from, int to) {
  if (from < 0) return (to & 16) ? 12 : 10;
  const bool foreground = (from & 15) != (to & 15);
  const bool blink = (from & 16) != (to & 16);
  if (foreground && blink) return (to & 16) ? 7 : 8;
  if (foreground) return 5;
  if (blink) return (to & 16) ? 4 : 5;
  return 0;
}

// The bytes to bring the cursor to a cell: the skipped cells written again
// or a 3-byte move, whichever is fewer.
int reachBytes(const TerminalState& t, int r, int c) {
  if (t.row == r && t.column == c) return 0;
  return (t.row == r && t.column > 0 && c > t.column) ? std::min(c - t.column, 3) : 3;
}

// The setup of a fresh terminal: a clear, a colour and a cursor mode. The
// colour set before the clear may as well be the first one needed, which
// becomes the colour the characters start in.
long freshTerminalBytes(const Screen& after, int& colour) {
  for (const auto& row : after.cells()) {
    for (const Cell& cell : row) {
      if (colour < 0 && !blank(cell.ch)) colour = cell.colour;
    }
  }
  return 4 + 6 + colourChangeBytes(-1, std::max(colour, 0));
}

using ScreenRow = Screen::Cells::value_type;

// The changed cells of the stretch of blanks from column c (1-based) on,
// written one by one or erased at once; the stretch's last column.
int blankStretchBytes(TerminalState& t, int r, int c, const ScreenRow& row, const ScreenRow& old, long& bytes) {
  const int firstMove = reachBytes(t, r, c);
  int cost = 0;
  int last = c;
  int end = c;
  for (int k = c; k <= Screen::kColumns && blank(row[static_cast<std::size_t>(k - 1)].ch); ++k) {
    end = k;
    if (!looksSame(row[static_cast<std::size_t>(k - 1)], old[static_cast<std::size_t>(k - 1)])) {
      cost += (k == last || k == c ? 0 : std::min(k - last - 1, 3)) + 1;
      last = k;
    }
  }
  bytes += firstMove + std::min(cost, 3);
  t.row = r;
  t.column = last + 1;
  return end;
}

long rowBytes(TerminalState& t, int& colour, int r, const ScreenRow& row, const ScreenRow& old) {
  long bytes = 0;
  for (int c = 1; c <= Screen::kColumns; ++c) {
    const Cell& cell = row[static_cast<std::size_t>(c - 1)];
    if (looksSame(cell, old[static_cast<std::size_t>(c - 1)])) continue;
    if (blank(cell.ch)) {
      c = blankStretchBytes(t, r, c, row, old, bytes);
      continue;
    }
    bytes += reachBytes(t, r, c);
    if (cell.colour != colour) {
      bytes += colourChangeBytes(colour, cell.colour);
      colour = cell.colour;
    }
    bytes += glyphBytes(cell.ch);
    t.row = r;
    t.column = c + 1;
  }
  return bytes;
}

// No renderer can do with fewer bytes, from the state the terminal is in:
// every changed cell's glyph; at most 3 bytes (an erase) for the changed
// cells of a stretch of blanks; to reach a cell that does not follow the
// last one written, the cheaper of the skipped cells and a 3-byte move; the
// shortest attribute change wherever the colour of the drawn characters
// changes; on a fresh terminal a clear, a colour and a cursor mode; the
// cursor put where the screen has it.
long lowerBound(const Screen* before, const Screen& after, TerminalState t) {
  Screen::Cells shown;
  for (auto& row : shown) row.fill(Cell{' ', 7});
  long bytes = 0;
  int colour = t.colour;
  if (before) {
    shown = before->cells();
    if (before->cursorVisible() != after.cursorVisible()) bytes += 6;
  } else {
    bytes += freshTerminalBytes(after, colour);
  }
  for (int r = 1; r <= Screen::kRows; ++r) {
    bytes +=
        rowBytes(t, colour, r, after.cells()[static_cast<std::size_t>(r - 1)], shown[static_cast<std::size_t>(r - 1)]);
  }
  if (after.cursorVisible()) bytes += reachBytes(t, after.cursorRow(), after.cursorColumn());
  return bytes;
}

struct Measured {
  std::string bytes;  // what the renderer sends for the last frame
  long lowerBound = 0;
};

// Draws the frames one after the other on a fresh terminal.
Measured measure(const std::vector<Screen>& frames) {
  platform::ScreenRenderer renderer;
  TerminalState state;
  Measured m;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const Screen* before = i > 0 ? &frames[i - 1] : nullptr;
    m.lowerBound = lowerBound(before, frames[i], state);
    m.bytes = renderer.render(frames[i], Screen::kRows, Screen::kColumns);
    follow(state, m.bytes);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: bench_terminal_bytes FRAMES_FILE [CASE]   (with CASE: the bytes sent for it)\n");
    return 2;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "terminal_bytes_XXXXXX").string();
  if (!::mkdtemp(folder.data())) {
    std::perror("terminal_bytes: mkdtemp");
    return 1;
  }
  const std::vector<Screen> kiosk = kioskFrames(folder);
  std::filesystem::remove_all(folder);
  const std::vector<Screen> banner = bannerFrames();
  if (kiosk.size() < 4 || banner.size() < 3) {
    std::fprintf(stderr, "terminal_bytes: the programs drew too few frames\n");
    return 1;
  }
  // The clock and the banner in their steady state: a second after one, a
  // step after one.
  const std::vector<Case> cases = {
      {"welcome_screen", {kiosk[0]}},
      {"clock_second", {kiosk[0], kiosk[1], kiosk[2]}},
      {"banner_first_screen", {banner[0]}},
      {"registration_opens", {kiosk[0], kiosk[1], kiosk[2], kiosk[3]}},
      {"banner_step", {banner[0], banner[1], banner[2]}},
  };
  std::vector<bench::FrameCase> frames;
  for (const Case& c : cases) {
    bench::FrameCase f{c.name, {}};
    for (const Screen& s : c.frames) f.frames.push_back(bench::frameOf(s));
    frames.push_back(std::move(f));
  }
  if (!bench::writeCases(argv[1], frames)) {
    std::fprintf(stderr, "terminal_bytes: cannot write %s\n", argv[1]);
    return 1;
  }
  for (const Case& c : cases) {
    const Measured m = measure(c.frames);
    if (argc == 3) {
      if (c.name == std::string(argv[2])) std::fwrite(m.bytes.data(), 1, m.bytes.size(), stdout);
    } else {
      std::printf("%s %zu %ld\n", c.name, m.bytes.size(), m.lowerBound);
    }
  }
  return 0;
}
