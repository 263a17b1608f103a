/*
 * Builds the marquee text, turns it by one character a step and centres it, and supplies the
 * repeatable random numbers that marqueeColour maps to colours.
 */
#include "banner/marquee.h"

#include <algorithm>
#include <cmath>

namespace banner {

std::string marqueeText() {
  std::string text(kProductBanner);
  text += kInvitation;
  return text;
}

void Marquee::showMarqueeStep(platform::Screen& screen, std::string_view text, int row) {
  if (!started_) {
    kept_ = std::string(text);
    started_ = true;
  }
  // Without the check, begin() + 1 would pass the end of an empty string.
  if (!kept_.empty()) std::rotate(kept_.begin(), kept_.begin() + 1, kept_.end());
  screen.locate(row, marqueeColumn(kept_.size()));
  screen.writeLine(kept_);
}

int marqueeColumn(std::size_t length) {
  if (length >= 80) return 1;
  // The 63 characters of marqueeText() start at 19 / 2 = column 9.
  return (82 - static_cast<int>(length)) / 2;
}

double FixedSeedRandom::next() {
  state_ = state_ * 1664525u + 1013904223u;
  return static_cast<double>(state_ >> 8) / 16777216.0;
}

int marqueeColour(double r) {
  const int colour = static_cast<int>(std::floor(r * 7 + 9));
  // The clamp matters only outside [0, 1): r = 1.0 gives 16, held to 15.
  return std::clamp(colour, 9, 15);
}

}  // namespace banner
