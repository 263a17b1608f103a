// The PC speaker: the short beep and tunes played in the background.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

// One note of a tune: a frequency (0 for a rest) sounding for soundingMs,
// then silence for silentMs.
struct Tone {
  int frequencyHz = 0;
  double soundingMs = 0;
  double silentMs = 0;
  bool operator==(const Tone&) const = default;
};

struct Tune {
  std::vector<Tone> tones;
  bool background = false;  // MB: the program does not wait for it
};

// Interprets a music string such as "MB L40 o4 ABAB". Unknown commands are
// skipped.
Tune parseMusic(std::string_view music);

class Sound {
 public:
  virtual ~Sound() = default;
  virtual void beep() = 0;
  virtual void play(const Tune& tune) = 0;
};

}  // namespace platform
