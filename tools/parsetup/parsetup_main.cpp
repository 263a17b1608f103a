// parsetup: writes a club folder's settings file ITEM.003 from command-line
// options, or shows an existing one decoded.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "kiosk/navigation/club_settings.h"
#include "platform/posix/posix_files.h"
#include "platform/terminal/cp437.h"

namespace {

constexpr const char* kUsage =
    "Usage: parsetup [-C DIR] --club-name TEXT [options]   write DIR/ITEM.003\n"
    "       parsetup [-C DIR] --show                       show DIR/ITEM.003 decoded\n"
    "       parsetup --demo DIR                            create DIR with a demo club's settings\n"
    "\n"
    "Settings (text in UTF-8; each character must exist in code page 437 with a code up to 155):\n"
    "  --club-name TEXT       the club's name, shown as \"Welcome to\" and the name\n"
    "  --club-line2 TEXT      a second line about the club (default: empty)\n"
    "  --default-rating TEXT  the course rating offered at score entry (default: 72.0)\n"
    "  --printer CHAR         N: no printer, printing is refused; any other character\n"
    "                         allows printing (default: N)\n"
    "  --next1 yes|no         leaving the welcome screen starts PARNEXT1 (default: no)\n"
    "  --next2 yes|no         ... starts PARNEXT2 when --next1 is no (default: no)\n"
    "  --holes TEXT           9 for the nine-hole score ranges, anything else for\n"
    "                         eighteen holes (default: 18)\n"
    "Other options:\n"
    "  -C DIR                 the club folder (default: the current folder)\n"
    "  --help, --version\n";

int fail(const std::string& message) {
  std::fprintf(stderr, "parsetup: %s\n", message.c_str());
  return 1;
}

// UTF-8 text to code page 437 bytes; empty with a reason when a character
// has no code.
std::optional<std::string> toCodePage(std::string_view utf8, const char* option, std::string& why) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    char32_t ch = 0;
    int length = 1;
    if (lead < 0x80) {
      ch = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      ch = lead & 0x1F, length = 2;
    } else if ((lead & 0xF0) == 0xE0) {
      ch = lead & 0x0F, length = 3;
    } else if ((lead & 0xF8) == 0xF0) {
      ch = lead & 0x07, length = 4;
    } else {
      why = std::string(option) + " is not valid UTF-8 text";
      return std::nullopt;
    }
    if (i + static_cast<std::size_t>(length) > utf8.size()) {
      why = std::string(option) + " is not valid UTF-8 text";
      return std::nullopt;
    }
    for (int k = 1; k < length; ++k) {
      const unsigned char cont = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      if ((cont & 0xC0) != 0x80) {
        why = std::string(option) + " is not valid UTF-8 text";
        return std::nullopt;
      }
      ch = (ch << 6) | (cont & 0x3F);
    }
    i += static_cast<std::size_t>(length);
    if (ch < 32 || ch == 127) {
      why = std::string(option) + " holds a control character, which the kiosk cannot show";
      return std::nullopt;
    }
    const auto code = ch < 128 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(ch)) : platform::cp437::fromUnicode(ch);
    if (!code || *code > 255 - kiosk::settingsOffset) {
      why = std::string(option) + " holds a character that cannot be stored in the settings file";
      return std::nullopt;
    }
    out.push_back(static_cast<char>(*code));
  }
  return out;
}

std::string toUtf8(std::string_view codePage) {
  std::string out;
  for (char c : codePage) platform::cp437::appendUtf8(out, platform::cp437::toUnicode(static_cast<std::uint8_t>(c)));
  return out;
}

std::optional<bool> yesNo(std::string_view value) {
  if (value == "yes" || value == "y" || value == "true" || value == "1") return true;
  if (value == "no" || value == "n" || value == "false" || value == "0") return false;
  return std::nullopt;
}

int show(const std::string& folder) {
  platform::PosixFileSystem files(folder);
  const kiosk::SettingsResult loaded = kiosk::loadSettings(files);
  if (!loaded.settings) return fail(loaded.error);
  const kiosk::ClubSettings& s = *loaded.settings;
  std::printf("club name:      %s\n", toUtf8(s.clubName).c_str());
  std::printf("club line 2:    %s\n", toUtf8(s.clubLine2).c_str());
  std::printf("default rating: %s\n", toUtf8(s.defaultRating).c_str());
  std::printf("printer:        %s (%s)\n", toUtf8(std::string(1, s.printerAttached)).c_str(),
              s.printerAttached == 'N' ? "no printer: printing is refused" : "printing allowed");
  std::printf("run PARNEXT1:   %s\n", s.runNext1 ? "yes" : "no");
  std::printf("run PARNEXT2:   %s\n", s.runNext2 ? "yes" : "no");
  std::printf("course:         %s (%s)\n", toUtf8(s.nineHoleCourse).c_str(),
              s.nineHoleCourse == "9" ? "nine-hole ranges" : "eighteen-hole ranges");
  return 0;
}

int write(const std::string& folder, const kiosk::ClubSettings& settings) {
  const kiosk::EncodedSettings encoded = kiosk::encodeSettings(settings);
  if (!encoded.bytes) return fail(encoded.error);
  platform::PosixFileSystem files(folder);
  // Written beside the file and renamed over it, so that a crash leaves
  // either the old settings or the new ones.
  const std::string temporary = "ITEM.003.new";
  if (!files.remove(temporary) || !files.appendAndSync(temporary, *encoded.bytes) ||
      !files.rename(temporary, "ITEM.003")) {
    const std::string why = files.lastError();
    (void)files.remove(temporary);
    return fail("cannot write " + folder + "/ITEM.003: " + why);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder = ".";
  bool showOnly = false;
  bool demo = false;
  bool haveName = false;
  kiosk::ClubSettings s;
  s.defaultRating = "72.0";
  s.printerAttached = 'N';
  s.nineHoleCourse = "18";
  std::string why;

  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](const char* option) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)option;
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("parsetup %s\n", PARDESK_VERSION);
      return 0;
    }
    if (arg == "--show") {
      showOnly = true;
      continue;
    }
    const char* v = value(argv[i]);
    if (!v) return fail(std::string(arg) + " needs a value (see parsetup --help)");
    if (arg == "-C") {
      folder = v;
    } else if (arg == "--demo") {
      demo = true;
      folder = v;
    } else if (arg == "--club-name" || arg == "--club-line2" || arg == "--default-rating" || arg == "--holes") {
      auto text = toCodePage(v, argv[i - 1], why);
      if (!text) return fail(why);
      if (arg == "--club-name") {
        s.clubName = *text;
        haveName = true;
      } else if (arg == "--club-line2") {
        s.clubLine2 = *text;
      } else if (arg == "--default-rating") {
        s.defaultRating = *text;
      } else {
        s.nineHoleCourse = *text;
      }
    } else if (arg == "--printer") {
      auto text = toCodePage(v, "--printer", why);
      if (!text) return fail(why);
      if (text->size() != 1) return fail("--printer takes one character: N for no printer, Y for a printer");
      s.printerAttached = (*text)[0];
    } else if (arg == "--next1" || arg == "--next2") {
      const auto flag = yesNo(v);
      if (!flag) return fail(std::string(arg) + " takes yes or no");
      (arg == "--next1" ? s.runNext1 : s.runNext2) = *flag;
    } else {
      return fail("unknown option " + std::string(arg) + " (see parsetup --help)");
    }
  }

  if (showOnly) return show(folder);
  if (demo) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fail("cannot create the club folder " + folder + ": " + error.message());
    if (!haveName) {
      s.clubName = "Willow Creek Golf Club";
      s.clubLine2 = "Members and guests welcome";
      s.defaultRating = "70.5";
    }
    return write(folder, s);
  }
  if (!haveName) return fail("--club-name is needed to write the settings (see parsetup --help)");
  return write(folder, s);
}
