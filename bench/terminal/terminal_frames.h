// The screens that the terminal-output comparison draws, as a file that the
// ncurses program reads: for each case the frames drawn one after the other
// on a fresh terminal, of which the last one is measured.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "platform/screen.h"

namespace bench {

struct Frame {
  platform::Screen::Cells cells{};
  int cursorRow = 1;
  int cursorColumn = 1;
  bool cursorVisible = true;
};

inline Frame frameOf(const platform::Screen& screen) {
  return Frame{screen.cells(), screen.cursorRow(), screen.cursorColumn(), screen.cursorVisible()};
}

struct FrameCase {
  std::string name;
  std::vector<Frame> frames;
};

// One line "case NAME FRAMES" a case, then the frames, each as 25 rows of
// 80 "byte:colour" hex pairs and a cursor line.
inline void writeFrame(std::FILE* out, const Frame& f) {
  for (const auto& row : f.cells) {
    for (const platform::Cell& cell : row) std::fprintf(out, "%02x%02x ", cell.ch, cell.colour);
    std::fputc('\n', out);
  }
  std::fprintf(out, "cursor %d %d %d\n", f.cursorRow, f.cursorColumn, f.cursorVisible ? 1 : 0);
}

inline bool writeCases(const std::string& path, const std::vector<FrameCase>& cases) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  for (const FrameCase& c : cases) {
    std::fprintf(out, "case %s %zu\n", c.name.c_str(), c.frames.size());
    for (const Frame& f : c.frames) writeFrame(out, f);
  }
  return std::fclose(out) == 0;
}

inline bool readFrame(std::FILE* in, Frame& f) {
  for (auto& row : f.cells) {
    for (platform::Cell& cell : row) {
      unsigned ch = 0, colour = 0;
      if (std::fscanf(in, "%2x%2x", &ch, &colour) != 2) return false;
      cell = platform::Cell{static_cast<std::uint8_t>(ch), static_cast<std::uint8_t>(colour)};
    }
  }
  int visible = 0;
  if (std::fscanf(in, " cursor %d %d %d", &f.cursorRow, &f.cursorColumn, &visible) != 3) return false;
  f.cursorVisible = visible != 0;
  return true;
}

// The cases of the file; empty when it cannot be read.
inline std::vector<FrameCase> readCases(const std::string& path) {
  std::vector<FrameCase> cases;
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in) return cases;
  char name[64];
  int count = 0;
  while (std::fscanf(in, " case %63s %d", name, &count) == 2 && count > 0 && count < 100) {
    FrameCase c{name, std::vector<Frame>(static_cast<std::size_t>(count))};
    bool whole = true;
    for (Frame& f : c.frames) whole = whole && readFrame(in, f);
    if (!whole) {
      cases.clear();
      break;
    }
    cases.push_back(std::move(c));
  }
  std::fclose(in);
  return cases;
}

}  // namespace bench
