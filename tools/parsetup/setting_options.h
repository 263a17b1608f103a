// parsetup's setting options, one for each row of kiosk::kSettingFields:
// what each takes, its help, and how --show gives the stored value.
#pragma once

#include <array>
#include <string>

#include "kiosk/data/club_settings.h"
#include "platform/result.h"

namespace parsetup {

// The settings a command line gives, as they will be stored.
struct SettingChanges {
  kiosk::ClubSettings values;
  std::array<bool, kiosk::kSettingCount> given{};

  bool any() const;
  // Whether every setting that has no default is given.
  bool enoughForANewFile() const;
  // Puts the given settings into settings, keeping the others.
  void applyTo(kiosk::ClubSettings& settings) const;
};

// Takes the value of the option of row as it will be stored; refuses a value
// the setting cannot take or ITEM.003 cannot hold, with the reason.
platform::Status takeSetting(std::size_t row, const std::string& value, SettingChanges& changes);

// What a new file holds for the settings that have a default.
kiosk::ClubSettings newFileSettings();

// The options a new file needs: "--club-name, --club-line2 and --default-rating".
std::string neededForANewFile();

// The help of the setting options, a few lines for each.
std::string settingsUsage();

// A stored text for the terminal: code page 437 shown as UTF-8, control
// characters as \xNN so that nothing in the file can drive the terminal.
std::string forDisplay(const std::string& plain);

// Prints the settings, one line each, and which program leaving the welcome
// screen starts.
void showSettings(const kiosk::ClubSettings& settings);

}  // namespace parsetup
