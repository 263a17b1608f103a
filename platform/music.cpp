// The music-string language of the PC's tune statement.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <string_view>

#include "platform/sound.h"

namespace platform {
namespace {

// A cursor that only moves forward. next() neither skips blanks nor checks the end, so done() or
// peek() must have found a character just before it.
class MusicReader {
 public:
  explicit MusicReader(std::string_view text) : text_(text) {}

  bool done() {
    skipBlanks();
    return pos_ >= text_.size();
  }
  char next() { return static_cast<char>(std::toupper(static_cast<unsigned char>(text_[pos_++]))); }
  bool peek(char c) {
    skipBlanks();
    return pos_ < text_.size() && std::toupper(static_cast<unsigned char>(text_[pos_])) == c;
  }
  // A decimal number, or fallback when none follows.
  int number(int fallback) {
    skipBlanks();
    if (pos_ >= text_.size() || !std::isdigit(static_cast<unsigned char>(text_[pos_]))) return fallback;
    int value = 0;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
      // The cap keeps a long run of digits within int: from 100000 the next step reaches at most
      // 1000009 and is cut back again.
      value = std::min(value * 10 + (text_[pos_] - '0'), 100000);
      ++pos_;
    }
    return value;
  }
  int dots() {
    int count = 0;
    while (peek('.')) {
      ++pos_;
      ++count;
    }
    return count;
  }

 private:
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Semitone of each note letter within its octave, C = 0.
int semitoneOf(char letter) {
  // Indexed from A, while the octave starts at C, so A and B are its highest notes.
  static constexpr int kSemitones[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  return kSemitones[letter - 'A'];
}

int frequencyOf(int octave, int semitone) {
  // Octave 2 with semitone 9 gives exponent 0 and so 440 Hz. Semitones -1 and 12, from C- and B+,
  // need no wrapping: the formula carries them into the neighbouring octave.
  return static_cast<int>(std::lround(440.0 * std::pow(2.0, (12.0 * octave + semitone - 33.0) / 12.0)));
}

}  // namespace

Tune parseMusic(std::string_view music) {
  Tune tune;
  MusicReader in(music);
  int octave = 4;
  int length = 4;
  int tempo = 120;
  double soundingPart = 7.0 / 8.0;

  auto add = [&](int frequency, int noteLength, int dots) {
    // The tempo counts quarter notes a minute: at 120 a quarter lasts 500 ms, which the normal 7/8
    // splits into 437.5 ms of sound and 62.5 ms of silence.
    double ms = 60000.0 / tempo * 4.0 / noteLength;
    // Dots multiply, so two make a note 2.25 times as long.
    for (int i = 0; i < dots; ++i) ms *= 1.5;
    const double sounding = frequency == 0 ? 0.0 : ms * soundingPart;
    tune.tones.push_back(Tone{frequency, sounding, ms - sounding});
  };

  while (!in.done()) {
    const char command = in.next();
    switch (command) {
      case 'M':
        if (in.done()) break;
        switch (in.next()) {
          case 'B': tune.background = true; break;
          case 'F': tune.background = false; break;
          case 'N': soundingPart = 7.0 / 8.0; break;
          case 'L': soundingPart = 1.0; break;
          case 'S': soundingPart = 3.0 / 4.0; break;
          default: break;
        }
        break;
      case 'O': octave = std::clamp(in.number(octave), 0, 6); break;
      case '>': octave = std::min(octave + 1, 6); break;
      case '<': octave = std::max(octave - 1, 0); break;
      case 'L': length = std::clamp(in.number(length), 1, 64); break;
      case 'T': tempo = std::clamp(in.number(tempo), 32, 255); break;
      case 'P': {
        const int n = std::clamp(in.number(length), 1, 64);
        add(0, n, in.dots());
        break;
      }
      case 'N': {
        // N counts semitones from the lowest octave whatever O says: 1 is C of octave 0, 34 is the
        // 440 Hz A, 84 is B of octave 6, and 0 is a rest.
        const int n = std::clamp(in.number(0), 0, 84);
        const int dots = in.dots();
        add(n == 0 ? 0 : frequencyOf((n - 1) / 12, (n - 1) % 12), length, dots);
        break;
      }
      case 'A':
      case 'B':
      case 'C':
      case 'D':
      case 'E':
      case 'F':
      case 'G': {
        int semitone = semitoneOf(command);
        if (in.peek('#') || in.peek('+')) {
          in.next();
          ++semitone;
        } else if (in.peek('-')) {
          in.next();
          --semitone;
        }
        int n = in.number(0);
        // A length written after a note holds for that note alone; without a usable one the L
        // length applies.
        if (n < 1 || n > 64) n = length;
        add(frequencyOf(octave, semitone), n, in.dots());
        break;
      }
      default: break;  // not a command of the language: skipped
    }
  }
  return tune;
}

}  // namespace platform
