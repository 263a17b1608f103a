#include "platform/sdl_audio/sdl_audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// A run of sound between silences, as measured in the samples.
struct Note {
  double frequencyHz;
  double lengthMs;
};

std::vector<Note> notesIn(const std::vector<std::int16_t>& samples) {
  std::vector<Note> notes;
  std::size_t i = 0;
  while (i < samples.size()) {
    while (i < samples.size() && samples[i] == 0) ++i;
    const std::size_t start = i;
    std::vector<std::size_t> rises;
    while (i < samples.size() && samples[i] != 0) {
      if (samples[i] > 0 && (i == start || samples[i - 1] < 0)) rises.push_back(i);
      ++i;
    }
    if (i == start) break;
    const double period =
        rises.size() > 1 ? static_cast<double>(rises.back() - rises.front()) / static_cast<double>(rises.size() - 1)
                         : 0;
    notes.push_back(
        {period > 0 ? SdlAudio::kRate / period : 0, static_cast<double>(i - start) * 1000.0 / SdlAudio::kRate});
  }
  return notes;
}

class SdlAudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/parscreen-audio-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    file_ = dir_ + "/played.raw";
    // SDL's disk driver writes what would be played, at the pace of a device.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
    Result<std::unique_ptr<SdlAudio>> opened = SdlAudio::open();
    if (!opened) {
      GTEST_SKIP() << "SDL's disk audio driver did not open: " << opened.why();
    }
    audio_ = std::move(*opened);
  }
  void TearDown() override {
    std::remove(file_.c_str());
    ::rmdir(dir_.c_str());
  }

  std::vector<std::int16_t> played() {
    audio_.reset();  // closes the device, so the file is complete
    std::ifstream in(file_, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::string dir_;
  std::string file_;
  std::unique_ptr<SdlAudio> audio_;
};

TEST_F(SdlAudioTest, TheAlertTuneIsFourSquareWaveNotesPlayedInTheBackground) {
  const Tune alert = parseMusic("MB L40 o4 ABAB");
  const auto before = Clock::now();
  audio_->play(alert);
  const auto waited = Clock::now() - before;
  // The tune lasts 200 ms; the program goes on at once (the bound leaves
  // room for a loaded test machine, and is still half the tune).
  EXPECT_LT(waited, std::chrono::milliseconds(100));
  ASSERT_TRUE(audio_->waitUntilQuiet(5000));

  const std::vector<Note> notes = notesIn(played());
  ASSERT_EQ(notes.size(), 4u);
  const double expectedHz[] = {1760, 1976, 1760, 1976};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE("note " + std::to_string(i + 1));
    EXPECT_NEAR(notes[i].frequencyHz, expectedHz[i], expectedHz[i] * 0.01);
    // Each note is 50 ms, the first seven eighths of it sounding.
    EXPECT_NEAR(notes[i].lengthMs, 50.0 * 7 / 8, 50.0 * 7 / 8 * 0.01);
  }
}

TEST_F(SdlAudioTest, ANewSoundReplacesOneStillPlaying) {
  audio_->play(parseMusic("MB L4 o4 A"));  // half a second of 440 Hz
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto before = Clock::now();
  audio_->beep();
  EXPECT_LT(Clock::now() - before, std::chrono::milliseconds(100));
  ASSERT_TRUE(audio_->waitUntilQuiet(5000));

  const std::vector<std::int16_t> samples = played();
  // The last quarter second of sound is the beep's 800 Hz ...
  std::size_t end = samples.size();
  while (end > 0 && samples[end - 1] == 0) --end;
  const std::size_t beepSamples = SdlAudio::kRate / 4;
  ASSERT_GT(end, beepSamples);
  const std::vector<std::int16_t> tail(samples.begin() + static_cast<std::ptrdiff_t>(end - beepSamples),
                                       samples.begin() + static_cast<std::ptrdiff_t>(end));
  const std::vector<Note> beep = notesIn(tail);
  ASSERT_EQ(beep.size(), 1u);
  EXPECT_NEAR(beep[0].frequencyHz, 800, 8);
  // ... and the tune before it was cut short: far less than its 437.5 ms sounded.
  std::size_t sounding = 0;
  for (std::int16_t v : samples) sounding += v != 0;
  EXPECT_LT(sounding * 1000.0 / SdlAudio::kRate, 250.0 + 300.0);
}

class CountingSound : public Sound {
 public:
  void beep() override { ++beeps; }
  void play(const Tune&) override { ++tunes; }
  int beeps = 0;
  int tunes = 0;
};

// With no sound device the sounds go, without a word, to the terminal bell.
TEST(SdlAudioFallback, NoDeviceRingsTheFallbackInstead) {
  ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  CountingSound bell;
  auto audio = SdlAudio::openInBackground(bell);
  ASSERT_TRUE(audio->waitUntilQuiet(5000));
  audio->beep();
  audio->play(parseMusic("MB L40 o4 ABAB"));
  EXPECT_EQ(bell.beeps, 1);
  EXPECT_EQ(bell.tunes, 1);
}

TEST(SoundSetting, ChoosesAudioOnTheMachineAndTheBellOverSsh) {
  EXPECT_EQ(parseSoundSetting("audio"), SoundChoice::Audio);
  EXPECT_EQ(parseSoundSetting("bell"), SoundChoice::Bell);
  EXPECT_EQ(parseSoundSetting("off"), SoundChoice::Off);
  EXPECT_EQ(parseSoundSetting(nullptr), SoundChoice::Automatic);
  EXPECT_EQ(parseSoundSetting(""), SoundChoice::Automatic);
  EXPECT_EQ(parseSoundSetting("loud"), std::nullopt);
  EXPECT_EQ(parseSoundSetting("Audio"), std::nullopt);

  EXPECT_EQ(automaticSoundChoice(nullptr, nullptr), SoundChoice::Audio);
  EXPECT_EQ(automaticSoundChoice("", ""), SoundChoice::Audio);
  EXPECT_EQ(automaticSoundChoice("192.0.2.2 50000 192.0.2.1 22", nullptr), SoundChoice::Bell);
  EXPECT_EQ(automaticSoundChoice(nullptr, "/dev/pts/3"), SoundChoice::Bell);
}

}  // namespace
}  // namespace platform
