// The club settings and their file ITEM.003.
//
// ITEM.003 holds text fields in the sequential text convention: a field ends
// at a comma or a line end (CR LF; a lone LF or CR is taken as one too), it
// may be enclosed in double quotes (which are not part of it, and inside
// which commas and line ends are text), and blanks before a field are
// skipped. The fields come in groups of seven, in the order of ClubSettings;
// the last whole group of the file is the one used. Blanks and line ends
// after the last group are no group of their own.
//
// Every stored character is the plain character with settingsOffset added to
// its code. settingsOffset is 100. Printable text (codes 32 to 126) is
// stored as codes 132 to 226, so no stored character of it is a comma (44),
// a double quote (34), a blank (32) or a line end (10, 13), and no stored
// blank is dropped by the reader; every plain code from 0 to 155 fits in a
// byte, and those are the only codes that can be stored. The flags are
// stored as plain letters: "c" (code 99, the value -1) for true and "d"
// (code 100, the value 0) for false.
//
// Decoding of the group used: fields 1, 2, 3 and 7 character by character,
// each stored code at least settingsOffset; field 4 by its first character
// alone (at least settingsOffset, further characters ignored); fields 5 and
// 6 by their first character alone, true exactly when its code is
// settingsOffset - 1. Fields 4, 5 and 6 must not be empty.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

inline constexpr int settingsOffset = 100;
inline constexpr const char* settingsFileName = "ITEM.003";

struct ClubSettings {
  std::string clubName;
  std::string clubLine2;
  std::string defaultRating;
  char printerAttached = 'N';
  bool runNext1 = false;
  bool runNext2 = false;
  std::string nineHoleCourse;

  // Only a capital "N" means there is no printer.
  bool noPrinter() const { return printerAttached == 'N'; }
  // Only the exact text "9" selects the nine-hole ranges.
  bool nineHoles() const { return nineHoleCourse == "9"; }

  bool operator==(const ClubSettings&) const = default;
};

// Either the settings or a plain message telling why there are none.
using SettingsResult = platform::Result<ClubSettings>;

// Either the bytes of a settings file or a plain message naming the value
// that cannot be stored.
using EncodedSettings = platform::Result<std::string>;

// Never fails on content other than with a message; any length is read in
// one pass.
SettingsResult decodeSettings(std::string_view fileBytes);
// One group of seven unquoted fields separated by commas, ending CR LF.
EncodedSettings encodeSettings(const ClubSettings& settings);
// Reads ITEM.003 of the club folder. The caller reports a failure and stops
// before anything is drawn; on success it makes the text cursor visible.
SettingsResult loadSettings(platform::FileSystem& files);
// Replaces ITEM.003 of the club folder in one step: the bytes go to a
// temporary file that is flushed to the disk and then renamed over it, so the
// file is always either the old one or the new one, whole. Used by the
// installer tool; the kiosk never writes the settings.
platform::Status saveSettings(platform::FileSystem& files, const ClubSettings& settings);

}  // namespace kiosk
