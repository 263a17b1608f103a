// PARSCREEN: the kiosk's own screen. A full-screen window that shows the
// PC's text mode and passes the keyboard's exact keys, with PARDESK (and
// whatever it hands over to) running inside it in a pseudo-terminal.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tools/parscreen/cell_painter.h"
#include "tools/parscreen/console_font.h"
#include "tools/parscreen/console_guard.h"
#include "tools/parscreen/key_encoder.h"
#include "tools/parscreen/program_in_pty.h"
#include "platform/sdl_audio/sdl_audio.h"
#include "platform/cp437.h"
#include "tools/parscreen/terminal_model.h"

namespace {

using namespace parscreen;

constexpr const char* kUsage =
    "Usage: parscreen [--windowed] [--program PROGRAM] [-C DIR]\n"
    "Runs the golf handicap kiosk in a full-screen window that shows the PC's text\n"
    "screen and reads the PC's keys exactly. PARDESK beside parscreen is run on the\n"
    "club folder DIR; the window stays up while PARDESK and PARSHOW hand over to\n"
    "each other, and until it is closed after the program has ended.\n"
    "\n"
    "  -C DIR             run the kiosk on the club folder DIR (passed to PARDESK)\n"
    "  --windowed         a window on the desktop instead of the full screen\n"
    "  --program PROGRAM  run PROGRAM instead of the PARDESK beside parscreen\n"
    "  -h, --help         show this help\n"
    "  --version          show the version\n"
    "\n"
    "Environment:\n"
    "  PARSCREEN_FONT     the 8 x 16 console font (default " PARSCREEN_FONT_PATH
    ")\n"
    "  PARSCREEN_TRACE    write the times of key presses and of drawing to this file\n"
    "  PARSCREEN_TEXT     keep the text the window shows in this file\n"
    "  PARDESK_SOUND      audio, bell or off: how the programs inside sound\n"
    "\n"
    "The exit status is the program's.\n";

// How the window's terminal describes itself to the programs inside.
constexpr const char* kTerm = "xterm-256color";
// The PC's text mode blinks every 16 frames of its 70 Hz picture, its
// cursor twice as fast.
constexpr long long kBlinkPhaseNs = 16'000'000'000LL / 70;
constexpr long long kCursorPhaseNs = kBlinkPhaseNs / 2;
// A screen cleared during a hand-over is shown only if nothing is drawn on
// it for this long, so one picture follows the other without a flash.
constexpr long long kHandOverHoldNs = 400'000'000LL;

long long nowNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

struct Options {
  bool windowed = false;
  std::string program;
  std::vector<std::string> programArguments;
};

// The value of an option given as NAME VALUE (empty when the command line
// ends there) or as PREFIXVALUE in one argument.
std::string optionValue(std::string_view arg, std::string_view name, std::string_view prefix, int& i, int argc,
                        char** argv) {
  if (arg == name) return i + 1 < argc ? argv[++i] : "";
  return std::string(arg.substr(prefix.size()));
}

// The kiosk program beside this one.
std::string defaultProgram() {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    self[n] = '\0';
    dir = self;
    dir = dir.substr(0, dir.rfind('/'));
  }
  return dir + "/pardesk";
}

// Parses the command line; returns the exit code when the program should
// stop at once (help, version, usage error), -1 otherwise.
int parseOptions(int argc, char** argv, Options& options) {
  const auto refuse = [](const std::string& why) {
    std::fprintf(stderr, "parscreen: %s\nTry 'parscreen --help'.\n", why.c_str());
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("parscreen %s\n", PARDESK_VERSION);
      return 0;
    }
    if (arg == "--windowed") {
      options.windowed = true;
    } else if (arg == "--program" || arg.rfind("--program=", 0) == 0) {
      options.program = optionValue(arg, "--program", "--program=", i, argc, argv);
      if (options.program.empty()) return refuse("--program needs a program");
    } else if (arg == "-C" || arg.rfind("-C", 0) == 0) {
      const std::string folder = optionValue(arg, "-C", "-C", i, argc, argv);
      if (folder.empty()) return refuse("-C needs a folder");
      options.programArguments.push_back("-C");
      options.programArguments.push_back(folder);
    } else {
      return refuse("unknown argument '" + std::string(arg) + "'");
    }
  }
  if (options.program.empty()) options.program = defaultProgram();
  return -1;
}

class Trace {
 public:
  Trace() {
    if (const char* path = std::getenv("PARSCREEN_TRACE"); path && *path) {
      file_ = std::fopen(path, "w");
      if (file_) std::setvbuf(file_, nullptr, _IOLBF, 0);
    }
  }
  ~Trace() {
    if (file_) std::fclose(file_);
  }
  void note(const char* what, long long value = -1) {
    if (!file_) return;
    if (value >= 0) std::fprintf(file_, "%s %lld %lld\n", what, nowNs(), value);
    else std::fprintf(file_, "%s %lld\n", what, nowNs());
  }

 private:
  std::FILE* file_ = nullptr;
};

// Writes the screen's text in UTF-8 to the file named by PARSCREEN_TEXT,
// replaced whole, so that scripts can read what the window shows.
void writeScreenText(const TerminalModel& model) {
  static const char* path = std::getenv("PARSCREEN_TEXT");
  if (!path || !*path) return;
  std::string text;
  for (int r = 0; r < TerminalModel::kRows; ++r) {
    for (const Cell& c : model.cells()[static_cast<std::size_t>(r)]) platform::cp437::appendGlyph(text, c.ch);
    text += '\n';
  }
  const std::string temporary = std::string(path) + ".tmp";
  if (std::FILE* f = std::fopen(temporary.c_str(), "w")) {
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) == 0 && written) std::rename(temporary.c_str(), path);
  }
}

int nonBlankCells(const TerminalModel& model) {
  int n = 0;
  for (const auto& row : model.cells()) {
    for (const Cell& c : row) n += c.ch != ' ' && c.ch != 0 && c.ch != 0xFF;
  }
  return n;
}

class Window {
 public:
  Window(const ConsoleFont& font, bool windowed) : font_(font), windowed_(windowed) {}
  ~Window() {
    if (window_) SDL_DestroyWindow(window_);
  }

  platform::Status open() {
    SDL_Rect bounds{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720};
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (!windowed_) {
      // Placed over the whole display as well, for an X server with no
      // window manager to make it full screen.
      flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
      if (SDL_GetDisplayBounds(0, &bounds) != 0) bounds = {0, 0, 1024, 768};
    }
    window_ = SDL_CreateWindow("PARDESK", bounds.x, bounds.y, bounds.w, bounds.h, flags);
    if (!window_) return platform::Status::failure(std::string("cannot open the window: ") + SDL_GetError());
    SDL_ShowCursor(SDL_DISABLE);
    // The characters typed come as text, by the keyboard layout.
    SDL_StartTextInput();
    if (!windowed_) SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    return {};
  }

  Uint32 id() const { return SDL_GetWindowID(window_); }
  // The window changed size or was uncovered: everything is drawn again.
  void lost() { surface_ = nullptr; }

  // Draws what changed; whether anything was drawn.
  platform::Result<bool> present(const TerminalModel& model, CellPainter::Phases phases) {
    bool full = false;
    if (!surface_) {
      surface_ = SDL_GetWindowSurface(window_);
      if (!surface_) return platform::Status::failure(std::string("cannot draw in the window: ") + SDL_GetError());
      if (surface_->format->BytesPerPixel != 4) {
        surface_ = nullptr;
        return platform::Status::failure("the display's pixel format is not supported (32 bits a pixel are needed)");
      }
      CellPainter::Palette palette{};
      for (std::size_t i = 0; i < palette.size(); ++i) {
        const Rgb& c = vgaColours()[i];
        palette[i] = SDL_MapRGB(surface_->format, c.r, c.g, c.b);
      }
      if (!painter_ || palette != palette_) painter_ = std::make_unique<CellPainter>(font_, palette);
      palette_ = palette;
      painter_->invalidate();
      viewport_ = fitFourByThree(surface_->w, surface_->h);
      full = true;
    }
    const Rect changed = painter_->paint(model, phases);
    if (!full && changed.empty()) return false;
    if (SDL_MUSTLOCK(surface_)) SDL_LockSurface(surface_);
    auto* pixels = static_cast<std::uint32_t*>(surface_->pixels);
    const int pitch = surface_->pitch / 4;
    if (full) {
      SDL_FillRect(surface_, nullptr, palette_[0]);
      scaleInto(painter_->pixels().data(), {0, 0, CellPainter::kWidth, CellPainter::kHeight}, pixels, pitch, viewport_);
    } else {
      const Rect out = scaleInto(painter_->pixels().data(), changed, pixels, pitch, viewport_);
      dirty_ = {out.x, out.y, out.w, out.h};
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
    const int result = full ? SDL_UpdateWindowSurface(window_) : SDL_UpdateWindowSurfaceRects(window_, &dirty_, 1);
    if (result != 0) surface_ = nullptr;  // drawn in full next time
    return true;
  }

 private:
  const ConsoleFont& font_;
  bool windowed_;
  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  std::unique_ptr<CellPainter> painter_;
  CellPainter::Palette palette_{};
  Rect viewport_{};
  SDL_Rect dirty_{};
};

bool anyBlinking(const TerminalModel& model) {
  for (const auto& row : model.cells()) {
    for (const Cell& c : row) {
      if (c.blink && c.ch != ' ' && c.ch != 0 && c.ch != 0xFF) return true;
    }
  }
  return false;
}

// The window's life with the program inside: sleeps until a window event,
// the program's output or a blink phase, then passes keys on and draws
// what changed.
class Session {
 public:
  Session(Window& window, ProgramInPty& program, Trace& trace) : window_(window), program_(program), trace_(trace) {}

  // Runs until the window is closed; returns the program's exit status.
  int run() {
    while (!quit_) {
      SDL_Event event;
      int got = sleep(event);
      while (got) {
        handle(event);
        got = SDL_PollEvent(&event);
      }
      takeOutput();
      draw();
    }
    return ended_ ? *ended_ : program_.end();
  }

 private:
  bool holding(long long now) const { return model_.awaitingContent() && !ended_ && now < holdUntil_; }

  int sleep(SDL_Event& event) {
    const long long now = nowNs();
    if (redraw_ && !holding(now)) return SDL_PollEvent(&event);
    long long wakeAt = LLONG_MAX;
    if (blinking_) wakeAt = (now / kBlinkPhaseNs + 1) * kBlinkPhaseNs;
    if (model_.cursorVisible()) wakeAt = std::min(wakeAt, (now / kCursorPhaseNs + 1) * kCursorPhaseNs);
    if (holding(now)) wakeAt = std::min(wakeAt, holdUntil_);
    if (wakeAt == LLONG_MAX) return SDL_WaitEvent(&event);
    const long long ms = std::max(0LL, (wakeAt - now + 999'999) / 1'000'000);
    return SDL_WaitEventTimeout(&event, static_cast<int>(std::min(ms, 1'000'000LL)));
  }

  void send(const KeyPress& key, const LayoutText& layout) {
    const std::string bytes = encodeKey(key, model_.keyboardFlags(), model_.applicationCursorKeys(), layout);
    if (!bytes.empty()) {
      trace_.note("key");
      program_.send(bytes);
    }
  }

  void handle(const SDL_Event& event) {
    // A typing key whose next event brings no text typed nothing (a dead
    // key, whose accent comes with the next key's text).
    if (event.type != SDL_TEXTINPUT) typingKey_.reset();
    switch (event.type) {
      case SDL_QUIT: quit_ = true; break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) quit_ = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_RESTORED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
          window_.lost();
          redraw_ = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (ended_) break;
        KeyPress key;
        key.scancode = event.key.keysym.scancode;
        key.modifiers = event.key.keysym.mod;
        key.repeat = event.key.repeat != 0;
        key.release = event.type == SDL_KEYUP;

        // A key that types a character waits for the text the layout gives
        // it (the next event); combinations with Ctrl, Alt or the system
        // key go by the key's position at once, and type nothing.
        typingKey_.reset();
        const Uint16 combining = KMOD_CTRL | KMOD_LALT | KMOD_GUI;
        if (!key.release && typesText(key.scancode) && (key.modifiers & combining) == 0) {
          typingKey_ = key;
          typingLayoutKey_ = event.key.keysym.sym;
          break;
        }
        send(key, {});
        break;
      }
      case SDL_TEXTINPUT: {
        if (ended_ || !typingKey_) break;
        send(*typingKey_, LayoutText{typingLayoutKey_, event.text.text});
        typingKey_.reset();
        break;
      }
      default: break;
    }
  }

  void takeOutput() {
    const std::string output = program_.takeOutput();
    if (!output.empty()) {
      model_.feed(output);
      program_.send(model_.takeReplies());
      if (model_.takeBells() > 0) ringBell();
    }
    if (!ended_) {
      ended_ = program_.exitStatus();
      if (ended_) {
        trace_.note("ended", *ended_);
        redraw_ = true;
      }
    }
    if (model_.awaitingContent() && !wasAwaiting_) holdUntil_ = nowNs() + kHandOverHoldNs;
    wasAwaiting_ = model_.awaitingContent();
    if (model_.version() != seenVersion_) {
      seenVersion_ = model_.version();
      blinking_ = anyBlinking(model_);
      redraw_ = true;
    }
  }

  // The terminal bell of a program that rings it: the PC's beep.
  void ringBell() {
    if (!bell_ && !bellFailed_) {
      if (auto opened = platform::SdlAudio::open()) bell_ = std::move(*opened);
      bellFailed_ = !bell_;
    }
    if (bell_) bell_->beep();
  }

  void draw() {
    const long long now = nowNs();
    // A screen cleared for a hand-over, and output still arriving, wait.
    if (holding(now) || program_.outputWaiting()) return;
    CellPainter::Phases phases;
    phases.blinkShown = (now / kBlinkPhaseNs) % 2 == 0;
    phases.cursorShown = (now / kCursorPhaseNs) % 2 == 0;
    redraw_ = false;
    const platform::Result<bool> drawn = window_.present(model_, phases);
    if (!drawn) {
      std::fprintf(stderr, "parscreen: %s\n", drawn.why().c_str());
    } else if (*drawn) {
      trace_.note("drawn", nonBlankCells(model_));
      if (model_.version() != textVersion_) {
        textVersion_ = model_.version();
        writeScreenText(model_);
      }
    }
  }

  Window& window_;
  ProgramInPty& program_;
  Trace& trace_;
  TerminalModel model_;
  bool blinking_ = false;
  std::uint64_t seenVersion_ = ~0ULL;
  std::uint64_t textVersion_ = ~0ULL;
  bool wasAwaiting_ = true;
  long long holdUntil_ = nowNs() + kHandOverHoldNs;
  bool redraw_ = true;
  bool quit_ = false;
  std::optional<int> ended_;
  // A key that types text, until the layout's text for it arrives.
  std::optional<KeyPress> typingKey_;
  SDL_Keycode typingLayoutKey_ = SDLK_UNKNOWN;
  std::unique_ptr<platform::SdlAudio> bell_;
  bool bellFailed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  Trace trace;
  trace.note("start");
  Options options;
  if (const int code = parseOptions(argc, argv, options); code >= 0) return code;

  const char* fontSetting = std::getenv("PARSCREEN_FONT");
  const std::string fontPath = fontSetting && *fontSetting ? fontSetting : defaultFontPath();
  const platform::Result<ConsoleFont> font = ConsoleFont::load(fontPath);
  if (!font) {
    std::fprintf(stderr,
                 "parscreen: cannot use the screen font %s: %s\n"
                 "(the PC's font comes with Debian's console-data package; PARSCREEN_FONT names another)\n",
                 fontPath.c_str(), font.why().c_str());
    return 1;
  }
  if (::access(options.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "parscreen: cannot run %s: %s\n", options.program.c_str(), std::strerror(errno));
    return 1;
  }

  // The desktop's own shortcuts go to the kiosk while its window has the keyboard.
  SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");
  SDL_SetHint(SDL_HINT_ALLOW_ALT_TAB_WHILE_GRABBED, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr, "parscreen: cannot reach the display: %s\n", SDL_GetError());
    return 1;
  }
  // On X11 the window's own shared-memory picture is drawn into directly:
  // SDL's default of a texture behind it would start a whole OpenGL stack
  // (in software where there is no graphics card) for a 720 x 400 picture.
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "x11") == 0) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  std::unique_ptr<ConsoleGuard> console;
  if (const char* driver = SDL_GetCurrentVideoDriver(); driver && std::strcmp(driver, "KMSDRM") == 0) {
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    platform::Result<std::unique_ptr<ConsoleGuard>> engaged = ConsoleGuard::engage(tty);
    if (engaged) {
      console = std::move(*engaged);
    } else {
      std::fprintf(stderr, "parscreen: the console's own keys stay on: %s\n", engaged.why().c_str());
      if (tty >= 0) ::close(tty);
    }
  }

  int exitCode = 1;
  {
    Window window(*font, options.windowed);
    if (const platform::Status opened = window.open(); !opened) {
      std::fprintf(stderr, "parscreen: %s\n", opened.why().c_str());
      SDL_Quit();
      return 1;
    }
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    ProgramInPty program([wakeEvent] {
      SDL_Event event{};
      event.type = wakeEvent;
      SDL_PushEvent(&event);
    });
    std::vector<std::string> argvOfProgram{options.program};
    argvOfProgram.insert(argvOfProgram.end(), options.programArguments.begin(), options.programArguments.end());
    if (const platform::Status started = program.start(argvOfProgram, kTerm); !started) {
      std::fprintf(stderr, "parscreen: %s\n", started.why().c_str());
      SDL_Quit();
      return 1;
    }

    Session session(window, program, trace);
    exitCode = session.run();
  }
  console.reset();
  SDL_Quit();
  return exitCode;
}
