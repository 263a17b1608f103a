// The club settings and their file ITEM.003.
//
// ITEM.003 holds text fields in the sequential text convention: a field ends
// at a comma or a line end (CR LF; a lone LF or CR is taken as one too), it
// may be enclosed in double quotes (which are not part of it, and inside
// which commas and line ends are text), and blanks before a field are
// skipped. The fields come in groups of one field a setting, in the order of
// kSettingFields; the last whole group of the file is the one used. Blanks
// and line ends after the last group are no group of their own.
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
// Decoding of the group used, by each field's codec: a text character by
// character, each stored code at least settingsOffset; a letter by its first
// character alone (at least settingsOffset, further characters ignored); a
// flag by its first character alone, true exactly when its code is
// settingsOffset - 1. A letter or a flag must not be empty.
#pragma once

#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// How a setting is kept in its field of ITEM.003, and the member of
// ClubSettings that holds it.
struct TextCodec {
  std::string ClubSettings::*member;
};
struct LetterCodec {
  char ClubSettings::*member;
};
struct FlagCodec {
  bool ClubSettings::*member;
};
using SettingCodec = std::variant<TextCodec, LetterCodec, FlagCodec>;

// What the installer tool takes for a setting: any text of at most
// maxLength characters, yes or no (stored as the first or the second of
// values for a letter), or one of values.
enum class SettingForm { text, yesNo, choice };

// One setting: its field of ITEM.003 and its option of parsetup.
struct SettingField {
  const char* name;       // in messages: "the club name cannot be stored"
  const char* option;     // parsetup's long option, and the label --show gives it
  std::size_t maxLength;  // the longest text that fits where the kiosk shows it
  SettingCodec codec;
  SettingForm form;
  const char* values;     // what the option takes, as its help names it: "TEXT", "Y|N", "9|18"
  const char* byDefault;  // what a new file holds unless the option is given; null: a new file needs it
  const char* help;       // what the setting does, for parsetup's help
  // What the stored value means to the kiosk, as --show adds it; may be null.
  const char* (*meaning)(const ClubSettings&);
};

// Every setting, in the order of the fields of a group. A new setting is a
// row here (a member of ClubSettings for it) and the code that uses it.
// The longest texts fit where the kiosk shows them: the welcome line
// "Welcome to " and the name on one 80-column row, the second line on one
// row, and the rating after the 43-character prompt that starts at column
// 15 of its row.
inline constexpr SettingField kSettingFields[] = {
    {.name = "club name",
     .option = "club-name",
     .maxLength = 69,
     .codec = TextCodec{&ClubSettings::clubName},
     .form = SettingForm::text,
     .values = "TEXT",
     .byDefault = nullptr,
     .help = "the club's name, shown as \"Welcome to \" and the name",
     .meaning = nullptr},
    {.name = "second club line",
     .option = "club-line2",
     .maxLength = 80,
     .codec = TextCodec{&ClubSettings::clubLine2},
     .form = SettingForm::text,
     .values = "TEXT",
     .byDefault = nullptr,
     .help = "a second line shown under the name",
     .meaning = nullptr},
    {.name = "default course rating",
     .option = "default-rating",
     .maxLength = 23,
     .codec = TextCodec{&ClubSettings::defaultRating},
     .form = SettingForm::text,
     .values = "TEXT",
     .byDefault = nullptr,
     .help = "the course rating offered when scores are entered",
     .meaning = nullptr},
    {.name = "printer attached",
     .option = "printer",
     .maxLength = 0,
     .codec = LetterCodec{&ClubSettings::printerAttached},
     .form = SettingForm::yesNo,
     .values = "Y|N",
     .byDefault = "N",
     .help = "whether a printer is attached; N refuses every print choice",
     .meaning =
         [](const ClubSettings& s) {
           return s.noPrinter() ? "no printer: print choices are refused" : "printing allowed";
         }},
    {.name = "run PARNEXT1 flag",
     .option = "next1",
     .maxLength = 0,
     .codec = FlagCodec{&ClubSettings::runNext1},
     .form = SettingForm::yesNo,
     .values = "yes|no",
     .byDefault = "no",
     .help = "leaving the welcome screen starts PARNEXT1",
     .meaning = nullptr},
    {.name = "run PARNEXT2 flag",
     .option = "next2",
     .maxLength = 0,
     .codec = FlagCodec{&ClubSettings::runNext2},
     .form = SettingForm::yesNo,
     .values = "yes|no",
     .byDefault = "no",
     .help = "leaving the welcome screen starts PARNEXT2, unless --next1 is yes; with both no PARSHOW is started",
     .meaning = nullptr},
    {.name = "nine-hole course",
     .option = "holes",
     .maxLength = 0,
     .codec = TextCodec{&ClubSettings::nineHoleCourse},
     .form = SettingForm::choice,
     .values = "9|18",
     .byDefault = "18",
     .help = "the course's holes, which choose the score and rating ranges",
     .meaning =
         [](const ClubSettings& s) {
           return s.nineHoles() ? "nine-hole score and rating ranges" : "eighteen-hole score and rating ranges";
         }},
};
inline constexpr std::size_t kSettingCount = std::size(kSettingFields);

// Either the settings or a plain message telling why there are none.
using SettingsResult = platform::Result<ClubSettings>;

// Either the bytes of a settings file or a plain message naming the value
// that cannot be stored.
using EncodedSettings = platform::Result<std::string>;

// Never fails on content other than with a message; any length is read in
// one pass.
SettingsResult decodeSettings(std::string_view fileBytes);
// One group of unquoted fields separated by commas, ending CR LF.
EncodedSettings encodeSettings(const ClubSettings& settings);
// Reads ITEM.003 of the club folder. The caller reports a failure and stops
// before anything is drawn; on success it makes the text cursor visible.
SettingsResult loadSettings(platform::FileSystem& files);
// Replaces ITEM.003 of the club folder in one step (FileSystem::replace), so
// the file is always either the old one or the new one, whole. Used by the
// installer tool; the kiosk never writes the settings.
platform::Status saveSettings(platform::FileSystem& files, const ClubSettings& settings);

}  // namespace kiosk
