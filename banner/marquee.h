// The scrolling line of the banner screen and its colours.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace banner {

// The product banner, one blank at each end, followed by the invitation.
inline constexpr std::string_view kProductBanner = " The PARLOG Golf Handicap Kiosk ";
inline constexpr std::string_view kInvitation = " *  Press a key to continue  * ";
std::string marqueeText();

// The line that moves one character to the left on every step.
class Marquee {
 public:
  // The first call keeps a copy of text; later calls ignore their text. Each
  // call rotates the kept copy left by one character, writes it on the row
  // from column (82 - length) / 2 in the current colour and ends the line.
  void showMarqueeStep(platform::Screen& screen, std::string_view text, int row);

  const std::string& kept() const { return kept_; }

 private:
  bool started_ = false;
  std::string kept_;
};

// The column where a marquee of this length starts: (82 - length) / 2,
// rounded down; never left of column 1.
int marqueeColumn(std::size_t length);

// Pseudo-random numbers in [0, 1) that come out the same at every start.
// A 32-bit linear congruential generator, state = state * 1664525 +
// 1013904223 (mod 2^32), from the seed 20240601; each number is the top 24
// bits of the new state divided by 2^24, so it is exact in a double.
class FixedSeedRandom {
 public:
  static constexpr std::uint32_t kSeed = 20240601u;
  double next();

 private:
  std::uint32_t state_ = kSeed;
};

// The marquee colour for a random number r in [0, 1): r * 7 + 9 rounded
// down, so one of 9 to 15.
int marqueeColour(double r);

}  // namespace banner
