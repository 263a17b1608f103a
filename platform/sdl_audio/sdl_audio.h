// Real tones on the machine's sound system (PipeWire, PulseAudio or ALSA,
// through SDL2's audio): the PC speaker's square waves, played in the
// background, and the choice between them, the terminal bell and silence.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/sound.h"

namespace platform {

class TerminalFrontend;

class SdlAudio : public Sound {
 public:
  // The sample rate of the tones.
  static constexpr int kRate = 48000;

  // Opens SDL's audio; fails, with the reason, when no sound device opens.
  static Result<std::unique_ptr<SdlAudio>> open();
  // Returns at once; whether a device opens is found out in the background,
  // and where none does, every sound goes to the fallback instead.
  static std::unique_ptr<SdlAudio> openInBackground(Sound& fallback);
  ~SdlAudio() override;

  // The PC's beep: 800 Hz for a quarter of a second.
  void beep() override;
  // Starts the tune and returns at once; a tune still playing is cut off.
  void play(const Tune& tune) override;

  // Waits until nothing plays any more, up to the time given (for tests).
  bool waitUntilQuiet(int timeoutMs);

  struct Impl;

 private:
  explicit SdlAudio(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

enum class SoundChoice { Automatic, Audio, Bell, Off };

// The PARDESK_SOUND setting: "audio", "bell" or "off"; unset or empty is
// Automatic; empty for a value that is none of these.
std::optional<SoundChoice> parseSoundSetting(const char* setting);

// The choice made when the setting leaves it open: Audio on the machine
// itself, the Bell of the user's own terminal in an SSH session.
SoundChoice automaticSoundChoice(const char* sshConnection, const char* sshTty);

// The sound of a program on the terminal frontend, as PARDESK_SOUND and the
// session choose: audio falls back to the terminal bell, silently, when no
// sound device opens. Fails, with the reason, for a setting it does not
// know.
Result<std::unique_ptr<Sound>> openSound(TerminalFrontend& terminal);

}  // namespace platform
