// The club settings and their file ITEM.003.
//
// ITEM.003 holds seven text fields in the sequential text convention:
// separated by a comma or a line end, optionally in double quotes, blanks
// before a field skipped. Every stored character is the plain character
// with settingsOffset added to its code.
//
// settingsOffset is 100. Printable text (codes 32 to 126) is stored as codes
// 132 to 226, so no stored character of it is a comma (44), a double quote
// (34), a blank (32) or a line end (10, 13), and no stored blank is dropped
// by the reader; every plain code from 0 to 155 fits in a byte. The flags
// are stored as plain letters: "c" (code 99, the value -1) for true and "d"
// (code 100, the value 0) for false.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kiosk {

inline constexpr int settingsOffset = 100;

struct ClubSettings {
  std::string clubName;
  std::string clubLine2;
  std::string defaultRating;
  char printerAttached = 'N';
  bool runNext1 = false;
  bool runNext2 = false;
  std::string nineHoleCourse;

  bool operator==(const ClubSettings&) const = default;
};

// Either the settings or a plain message telling why there are none.
struct SettingsResult {
  std::optional<ClubSettings> settings;
  std::string error;
};

// Either the bytes of a settings file or a plain message naming the value
// that cannot be stored.
struct EncodedSettings {
  std::optional<std::string> bytes;
  std::string error;
};

[[nodiscard]] SettingsResult decodeSettings(std::string_view fileBytes);
// One group of seven fields separated by commas, ending CR LF.
[[nodiscard]] EncodedSettings encodeSettings(const ClubSettings& settings);
// Reads ITEM.003 of the club folder.
[[nodiscard]] SettingsResult loadSettings(platform::FileSystem& files);

}  // namespace kiosk
