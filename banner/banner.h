// PARSHOW, the attract screen of the kiosk: the logo and a scrolling
// marquee until a key is pressed, then PARDESK in its place.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "banner/marquee.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/program_start.h"
#include "platform/screen.h"

namespace banner {

inline constexpr const char* kNextProgram = "PARDESK";
inline constexpr int kMarqueeRow = 12;
// About 15 steps a second: smooth enough, and cheap to send.
inline constexpr std::chrono::milliseconds kStepTime{67};

// The services of the PC the banner uses.
struct BannerServices {
  platform::Screen& screen;
  platform::Keyboard& keyboard;
  platform::Clock& clock;
  platform::ProgramStarter& programs;
};

class Banner {
 public:
  explicit Banner(BannerServices services) : pc_(services) {}

  // Draws the screen and scrolls the marquee until a key that produces a
  // code is pressed, then starts PARDESK in place of this program. Returns
  // only when PARDESK could not be started: the failure tells why.
  platform::Status run();

  // Marquee steps shown so far.
  std::uint64_t steps() const { return steps_; }

 private:
  bool keyPressed();
  bool sleepUntilNextStep();
  std::int64_t nowMs();

  BannerServices pc_;
  Marquee marquee_;
  FixedSeedRandom random_;
  std::uint64_t steps_ = 0;
  std::int64_t nextStepMs_ = 0;
};

}  // namespace banner
