#include "banner/banner.h"

#include "banner/logo.h"

namespace banner {

platform::Status Banner::run() {
  platform::Screen& screen = pc_.screen;
  screen.clear();
  screen.setTextMode();
  drawLogo(screen);
  const std::string text = marqueeText();

  nextStepMs_ = nowMs();
  // A key seen while sleeping counts as read at the start of the next step,
  // so that step is still shown in full.
  bool keyWhileSleeping = false;
  for (bool pressed = false; !pressed;) {
    pressed = keyWhileSleeping || keyPressed();
    screen.setColour(marqueeColour(random_.next()));
    marquee_.showMarqueeStep(screen, text, kMarqueeRow);
    ++steps_;
    if (!pressed) keyWhileSleeping = sleepUntilNextStep();
  }
  screen.showCursor(false);
  return pc_.programs.startInPlace(kNextProgram);
}

// Takes every waiting key press; true when one of them produces a code.
// Presses without a code (a shift key alone, Alt with keypad digits) are
// dropped.
bool Banner::keyPressed() {
  while (std::optional<platform::KeyEvent> key = pc_.keyboard.poll()) {
    if (key->hasKeystroke) return true;
  }
  return false;
}

// Sleeps in the keyboard wait until the next step is due; true when a key
// arrived meanwhile.
bool Banner::sleepUntilNextStep() {
  const std::int64_t step = kStepTime.count();
  nextStepMs_ += step;
  // Behind (the machine was busy): take up the beat from now rather than
  // rush to catch up.
  if (const std::int64_t now = nowMs(); nextStepMs_ < now) nextStepMs_ = now + step;
  for (;;) {
    const std::int64_t now = nowMs();
    // The clock was set back: never sleep longer than one step.
    if (nextStepMs_ > now + step) nextStepMs_ = now + step;
    if (now >= nextStepMs_) return false;
    pc_.keyboard.waitForInput(std::chrono::milliseconds(nextStepMs_ - now));
    if (keyPressed()) return true;
  }
}

std::int64_t Banner::nowMs() {
  using namespace std::chrono;
  const platform::DateTime t = pc_.clock.now();
  const sys_days day = year_month_day{year{t.year}, month{static_cast<unsigned>(t.month)},
                                      std::chrono::day{static_cast<unsigned>(t.day)}};
  const milliseconds sinceEpoch =
      day.time_since_epoch() + hours{t.hour} + minutes{t.minute} + seconds{t.second} + milliseconds{t.millisecond};
  return sinceEpoch.count();
}

}  // namespace banner
