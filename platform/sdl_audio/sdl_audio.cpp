#include "platform/sdl_audio/sdl_audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/terminal/terminal_frontend.h"

namespace platform {
namespace {

constexpr int kBeepHz = 800;
constexpr double kBeepMs = 250;
constexpr Sint16 kAmplitude = 8000;
// The device is closed this long after the last sound, so an idle program
// keeps no audio thread running.
constexpr auto kLinger = std::chrono::milliseconds(1500);

// alsa-lib, which SDL loads for ALSA, writes its complaints (no sound card,
// for one) straight to standard error. The library SDL will load is loaded
// here first and told to keep them to itself.
void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (alsa == nullptr) return;
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  using SetHandler = int (*)(Handler);
  if (auto set = reinterpret_cast<SetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(silentAlsaError);
  // Kept loaded: the handler must outlive every use of the library.
}

// SDL is loaded when the first tone is to be played, not with the program:
// its library and the fifty it needs cost a start of the kiosk (and every
// hand-over back from the banner) several milliseconds, which the terminal
// bell and silence have no use for. The library stays loaded once loaded.
struct SdlLibrary {
  decltype(&::SDL_WasInit) wasInit = nullptr;
  decltype(&::SDL_SetHint) setHint = nullptr;
  decltype(&::SDL_LogSetOutputFunction) logSetOutputFunction = nullptr;
  decltype(&::SDL_InitSubSystem) initSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) quitSubSystem = nullptr;
  decltype(&::SDL_Quit) quit = nullptr;
  decltype(&::SDL_GetError) getError = nullptr;
  decltype(&::SDL_OpenAudioDevice) openAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) closeAudioDevice = nullptr;
  decltype(&::SDL_LockAudioDevice) lockAudioDevice = nullptr;
  decltype(&::SDL_UnlockAudioDevice) unlockAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) pauseAudioDevice = nullptr;
  decltype(&::SDL_TLSCleanup) tlsCleanup = nullptr;
};

// SDL 2's library, by the name its every version keeps.
constexpr const char* kSdlLibrary = "libSDL2-2.0.so.0";

template <typename Function>
bool bind(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Loads SDL once; empty, with the reason, where it is not installed.
platform::Result<const SdlLibrary*> loadSdl() {
  static std::mutex mutex;
  static std::unique_ptr<SdlLibrary> loaded;
  static std::string problem;
  std::lock_guard lock(mutex);
  if (!loaded && problem.empty()) {
    // A program linked with SDL (the window) gets the library it has.
    void* library = ::dlopen(kSdlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      const char* why = ::dlerror();
      problem = std::string("cannot load SDL: ") + (why != nullptr ? why : kSdlLibrary);
    } else {
      auto s = std::make_unique<SdlLibrary>();
      const bool complete =
          bind(library, "SDL_WasInit", s->wasInit) && bind(library, "SDL_SetHint", s->setHint) &&
          bind(library, "SDL_LogSetOutputFunction", s->logSetOutputFunction) &&
          bind(library, "SDL_InitSubSystem", s->initSubSystem) &&
          bind(library, "SDL_QuitSubSystem", s->quitSubSystem) && bind(library, "SDL_Quit", s->quit) &&
          bind(library, "SDL_GetError", s->getError) && bind(library, "SDL_OpenAudioDevice", s->openAudioDevice) &&
          bind(library, "SDL_CloseAudioDevice", s->closeAudioDevice) &&
          bind(library, "SDL_LockAudioDevice", s->lockAudioDevice) &&
          bind(library, "SDL_UnlockAudioDevice", s->unlockAudioDevice) &&
          bind(library, "SDL_PauseAudioDevice", s->pauseAudioDevice) && bind(library, "SDL_TLSCleanup", s->tlsCleanup);
      if (complete) {
        loaded = std::move(s);
      } else {
        problem = std::string(kSdlLibrary) + " lacks the audio functions of SDL 2.0.16";
      }
    }
  }
  if (!loaded) return Status::failure(problem);
  return static_cast<const SdlLibrary*>(loaded.get());
}

// One stretch of square wave (or silence, at 0 Hz), in samples.
struct Segment {
  double frequencyHz = 0;
  long long samples = 0;
};

long long samplesOf(double ms) { return std::llround(ms * SdlAudio::kRate / 1000.0); }

class SilentSound : public Sound {
 public:
  void beep() override {}
  void play(const Tune&) override {}
};

// Tones, or the terminal bell where no sound device opens. Finding out
// whether one opens is left to the audio's own thread: it can take a tenth
// of a second, which the program's start does not wait for.
class AudioOrBell : public Sound {
 public:
  explicit AudioOrBell(TerminalFrontend& terminal) : bell_(terminal), audio_(SdlAudio::openInBackground(bell_)) {}
  void beep() override { audio_->beep(); }
  void play(const Tune& tune) override { audio_->play(tune); }

 private:
  TerminalSound bell_;
  std::unique_ptr<SdlAudio> audio_;
};

}  // namespace

// The device is opened and closed by a worker thread, so that the program
// never waits for the sound system; the samples are made in SDL's callback.
struct SdlAudio::Impl {
  std::mutex mutex;
  std::condition_variable changed;
  std::thread worker;
  bool stopping = false;
  bool pending = false;  // a new sound waits to be started
  bool probing = false;  // the worker still has to find out whether a device opens
  bool opening = false;  // the worker opens the device for a sound it has taken
  bool initialised = false;
  bool ownsSdl = false;                  // SDL was started here, not by the program
  std::atomic<bool> unavailable{false};  // no device opened: the fallback sounds
  Sound* fallback = nullptr;
  const SdlLibrary* sdl = nullptr;  // loaded by the probe

  // Shared with the callback, under SDL's device lock.
  std::vector<Segment> segments;
  std::size_t segment = 0;
  long long sampleInSegment = 0;
  double phase = 0;
  bool playing = false;

  SDL_AudioDeviceID device = 0;
  std::vector<Segment> next;

  static void fill(void* self, Uint8* stream, int length) {
    auto& d = *static_cast<Impl*>(self);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    for (int i = 0; i < count; ++i) {
      while (d.segment < d.segments.size() && d.sampleInSegment >= d.segments[d.segment].samples) {
        ++d.segment;
        d.sampleInSegment = 0;
      }
      if (d.segment >= d.segments.size()) {
        d.playing = false;
        out[i] = 0;
        continue;
      }
      const Segment& s = d.segments[d.segment];
      if (s.frequencyHz <= 0) {
        out[i] = 0;
        d.phase = 0;
      } else {
        out[i] = d.phase < 0.5 ? kAmplitude : static_cast<Sint16>(-kAmplitude);
        d.phase += s.frequencyHz / kRate;
        d.phase -= std::floor(d.phase);
      }
      ++d.sampleInSegment;
    }
  }

  Status openDevice() {
    SDL_AudioSpec want{};
    want.freq = kRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = &Impl::fill;
    want.userdata = this;
    device = sdl->openAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (device == 0) return Status::failure(sdl->getError());
    return {};
  }

  // Starts SDL's audio and opens a device once, to tell whether there is one.
  Status probe() {
    // The programs handle their own signals, and their standard error is the
    // terminal the screen is drawn on, where SDL's messages have no place. A
    // program that has SDL running already keeps what it chose.
    const platform::Result<const SdlLibrary*> loaded = loadSdl();
    if (!loaded) return loaded.status();
    sdl = *loaded;
    ownsSdl = sdl->wasInit(SDL_INIT_EVERYTHING) == 0;
    if (sdl->wasInit(SDL_INIT_EVENTS) == 0) {
      sdl->setHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
      sdl->logSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
      silenceAlsa();
    }
    if (sdl->initSubSystem(SDL_INIT_AUDIO) != 0) return Status::failure(sdl->getError());
    initialised = true;
    if (Status opened = openDevice(); !opened) return opened;
    sdl->closeAudioDevice(device);
    device = 0;
    return {};
  }

  void run() {
    std::unique_lock lock(mutex);
    if (probing) {
      // Found out at once, so that a failure is known before the first sound.
      lock.unlock();
      const bool usable = probe().ok();
      lock.lock();
      probing = false;
      unavailable = !usable;
    }
    for (;;) {
      if (device == 0) {
        changed.wait(lock, [this] { return stopping || pending; });
      } else {
        // Close the device once it has been quiet for a while.
        if (!changed.wait_for(lock, kLinger, [this] { return stopping || pending; })) {
          sdl->lockAudioDevice(device);
          const bool quiet = !playing;
          sdl->unlockAudioDevice(device);
          if (quiet) {
            lock.unlock();
            sdl->closeAudioDevice(device);
            lock.lock();
            device = 0;
            changed.notify_all();
          }
          continue;
        }
      }
      if (stopping) break;
      pending = false;
      if (unavailable) continue;
      std::vector<Segment> sound = std::move(next);
      if (device == 0) {
        opening = true;
        lock.unlock();
        const bool opened = openDevice().ok();
        lock.lock();
        opening = false;
        if (!opened) continue;  // the device went away; the next sound tries again
      }
      sdl->lockAudioDevice(device);
      segments = std::move(sound);
      segment = 0;
      sampleInSegment = 0;
      phase = 0;
      playing = true;
      sdl->unlockAudioDevice(device);
      sdl->pauseAudioDevice(device, 0);
      changed.notify_all();
    }
    if (device != 0) {
      lock.unlock();
      sdl->closeAudioDevice(device);
      lock.lock();
      device = 0;
    }
    // SDL keeps its error messages per thread; this thread's go with it.
    if (sdl != nullptr) sdl->tlsCleanup();
  }

  // Ends SDL's audio, and SDL itself where it was started here.
  void shutDown() {
    if (ownsSdl) sdl->quit();
    else if (initialised) sdl->quitSubSystem(SDL_INIT_AUDIO);
    initialised = ownsSdl = false;
  }

  void start(std::vector<Segment> sound) {
    {
      std::lock_guard lock(mutex);
      next = std::move(sound);
      pending = true;
    }
    changed.notify_all();
  }
};

SdlAudio::SdlAudio(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  impl_->worker = std::thread([d = impl_.get()] { d->run(); });
}

Result<std::unique_ptr<SdlAudio>> SdlAudio::open() {
  auto impl = std::make_unique<Impl>();
  if (Status probed = impl->probe(); !probed) {
    impl->shutDown();
    return probed;
  }
  return std::unique_ptr<SdlAudio>(new SdlAudio(std::move(impl)));
}

std::unique_ptr<SdlAudio> SdlAudio::openInBackground(Sound& fallback) {
  auto impl = std::make_unique<Impl>();
  impl->probing = true;
  impl->fallback = &fallback;
  return std::unique_ptr<SdlAudio>(new SdlAudio(std::move(impl)));
}

SdlAudio::~SdlAudio() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->changed.notify_all();
  impl_->worker.join();
  impl_->shutDown();
}

void SdlAudio::beep() {
  if (impl_->unavailable && impl_->fallback) return impl_->fallback->beep();
  impl_->start({{kBeepHz, samplesOf(kBeepMs)}});
}

void SdlAudio::play(const Tune& tune) {
  if (impl_->unavailable && impl_->fallback) return impl_->fallback->play(tune);
  std::vector<Segment> sound;
  for (const Tone& t : tune.tones) {
    if (t.soundingMs > 0) sound.push_back({static_cast<double>(t.frequencyHz), samplesOf(t.soundingMs)});
    if (t.silentMs > 0) sound.push_back({0, samplesOf(t.silentMs)});
  }
  // The tune always plays in the background: the program never waits for it.
  impl_->start(std::move(sound));
}

bool SdlAudio::waitUntilQuiet(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    {
      std::unique_lock lock(impl_->mutex);
      const bool waiting = impl_->pending || impl_->probing || impl_->opening;
      if (!waiting && impl_->device == 0) return true;
      if (!waiting && impl_->device != 0) {
        impl_->sdl->lockAudioDevice(impl_->device);
        const bool quiet = !impl_->playing;
        impl_->sdl->unlockAudioDevice(impl_->device);
        if (quiet) return true;
      }
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::optional<SoundChoice> parseSoundSetting(const char* setting) {
  if (setting == nullptr || *setting == '\0') return SoundChoice::Automatic;
  const std::string_view value = setting;
  if (value == "audio") return SoundChoice::Audio;
  if (value == "bell") return SoundChoice::Bell;
  if (value == "off") return SoundChoice::Off;
  return std::nullopt;
}

SoundChoice automaticSoundChoice(const char* sshConnection, const char* sshTty) {
  const bool remote = (sshConnection && *sshConnection) || (sshTty && *sshTty);
  return remote ? SoundChoice::Bell : SoundChoice::Audio;
}

Result<std::unique_ptr<Sound>> openSound(TerminalFrontend& terminal) {
  const auto setting = parseSoundSetting(std::getenv("PARDESK_SOUND"));
  if (!setting) return Status::failure("PARDESK_SOUND must be audio, bell or off");
  SoundChoice choice = *setting;
  if (choice == SoundChoice::Automatic) {
    choice = automaticSoundChoice(std::getenv("SSH_CONNECTION"), std::getenv("SSH_TTY"));
  }
  if (choice == SoundChoice::Off) return std::unique_ptr<Sound>(std::make_unique<SilentSound>());
  if (choice == SoundChoice::Bell) return std::unique_ptr<Sound>(std::make_unique<TerminalSound>(terminal));
  return std::unique_ptr<Sound>(std::make_unique<AudioOrBell>(terminal));
}

}  // namespace platform
