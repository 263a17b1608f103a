/*
 * Turns option values from the command line into club settings and prints settings back as text,
 * all driven by the table kiosk::kSettingFields. takeSetting checks a value by the form of its
 * row, brings it to the text to be stored and puts it into a SettingChanges, whose given flags
 * record the rows that were set. applyTo later copies just those rows over an existing
 * ClubSettings, so settings that were not named survive. The row number ties the table to the
 * given flags, so both must be indexed the same way.
 */
#include "tools/parsetup/setting_options.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/cp437.h"

namespace parsetup {
namespace {

using kiosk::SettingField;
using kiosk::SettingForm;

constexpr std::size_t kHelpColumn = 25;
constexpr std::size_t kHelpWidth = 80;

// Changes the letters A to Z and leaves other bytes as they are, so the result does not depend on
// the locale.
std::string lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string optionName(const SettingField& field) { return std::string("--") + field.option; }

// The values of a setting that takes one of a few: "Y|N" is Y and N.
std::vector<std::string> choicesOf(const SettingField& field) {
  std::vector<std::string> choices;
  const std::string_view values = field.values;
  // The loop ends from inside, after the last piece is added, so even an empty values text yields
  // one choice. Callers rely on this when they use front() and back() unchecked.
  for (std::size_t from = 0;;) {
    const std::size_t bar = values.find('|', from);
    // At the last piece bar is npos and the length is huge; substr cuts it to the end of the text.
    // For "Y|N" the pieces are (0, 1) and then everything from 2.
    choices.emplace_back(values.substr(from, bar - from));
    if (bar == std::string_view::npos) break;
    from = bar + 1;
  }
  return choices;
}

// "9 or 18"; "a, b or c"; with "and", "a, b and c".
std::string spelled(const std::vector<std::string>& choices, const char* last = " or ") {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The last separator goes before the final choice only: with three choices, i = 1 adds a comma
    // and i = 2 adds last.
    if (i > 0) text += i + 1 == choices.size() ? last : ", ";
    text += choices[i];
  }
  return text;
}

// The text as it will be stored, or why it cannot be.
platform::Result<std::string> toStoredText(const std::string& option, const std::string& utf8, std::size_t maxLength) {
  // The checks below run on the converted bytes, where one byte is one character, so the positions
  // and lengths in the messages count characters as the user sees them.
  const std::optional<std::string> cp437 = platform::cp437::fromUtf8(utf8).bytes;
  if (!cp437) {
    return platform::Status::failure(
        option + " cannot be stored: it is not UTF-8 text or holds a character that code page 437 has not");
  }
  for (std::size_t i = 0; i < cp437->size(); ++i) {
    // Goes through unsigned char because a plain char may be signed, and codes from 128 up would
    // then turn negative and pass for control characters.
    const int code = static_cast<unsigned char>((*cp437)[i]);
    if (code < 32 || code == 127) {
      return platform::Status::failure(option + " cannot hold control characters (character " + std::to_string(i + 1) +
                                       ")");
    }
    // A code plus settingsOffset must stay within 255, the largest value a byte holds.
    if (code > 255 - kiosk::settingsOffset) {
      std::string message = option;
      message += " \"";
      message += utf8;
      message += "\" cannot be stored: its character ";
      message += std::to_string(i + 1);
      message += " (";
      message += platform::cp437::toUtf8(cp437->substr(i, 1));
      message += ") is not one that ITEM.003 can hold";
      return platform::Status::failure(message);
    }
  }
  // Measured after conversion: an é takes two bytes in UTF-8 but counts once here. A text of
  // exactly maxLength is accepted.
  if (cp437->size() > maxLength) {
    return platform::Status::failure(option + " is " + std::to_string(cp437->size()) + " characters long; at most " +
                                     std::to_string(maxLength) + " fit on the kiosk's screen");
  }
  return *cp437;
}

// Puts a value taken from the command line into its member: a letter is the
// first character of the value, a flag is true for the first of its values.
void store(const SettingField& field, const std::string& value, kiosk::ClubSettings& settings) {
  // The type of the codec picks the branch at compile time. The last branch takes every codec that
  // is neither text nor letter and treats its member as a flag, so a new kind of codec needs a
  // branch of its own before it.
  std::visit(
      [&](const auto& codec) {
        using Codec = std::decay_t<decltype(codec)>;
        if constexpr (std::is_same_v<Codec, kiosk::TextCodec>) {
          settings.*codec.member = value;
        } else if constexpr (std::is_same_v<Codec, kiosk::LetterCodec>) {
          // An empty value has no first character, so a blank is stored instead.
          settings.*codec.member = value.empty() ? ' ' : value[0];
        } else {
          // Anything but the first choice becomes false, without complaint; the value must have
          // been checked before, as takeSetting does.
          settings.*codec.member = value == choicesOf(field).front();
        }
      },
      field.codec);
}

// The stored value as --show gives it: a text in double quotes, a letter
// alone, a flag as the first or second of its values.
std::string shownValue(const SettingField& field, const kiosk::ClubSettings& settings) {
  return std::visit(
      [&](const auto& codec) -> std::string {
        using Codec = std::decay_t<decltype(codec)>;
        if constexpr (std::is_same_v<Codec, kiosk::TextCodec>) {
          // The member holds code page 437 bytes, so it has to pass through forDisplay before it
          // reaches a terminal.
          return "\"" + forDisplay(settings.*codec.member) + "\"";
        } else if constexpr (std::is_same_v<Codec, kiosk::LetterCodec>) {
          return forDisplay(std::string(1, settings.*codec.member));
        } else {
          const std::vector<std::string> choices = choicesOf(field);
          return settings.*codec.member ? choices.front() : choices.back();
        }
      },
      field.codec);
}

// Words laid out from column kHelpColumn, broken before kHelpWidth; a note
// such as "(default N)" is kept whole.
std::string wrapped(std::string line, const std::string& text, const std::vector<std::string>& notes) {
  // The views point into text and notes, which the caller keeps alive for the whole call.
  std::vector<std::string_view> words;
  for (std::size_t from = 0; from < text.size();) {
    // The last word has no blank after it; min turns npos into the end of the text, which also
    // ends the loop.
    const std::size_t blank = std::min(text.find(' ', from), text.size());
    words.push_back(std::string_view(text).substr(from, blank - from));
    from = blank + 1;
  }
  for (const std::string& note : notes) words.emplace_back(note);
  // Leaves at least one blank after the option, even when it already reaches past the help column:
  // 10 characters are padded to 25, but 30 become 31.
  line.resize(std::max(line.size() + 1, kHelpColumn), ' ');
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Counts the blank and the next word from the start of the current output line. With 70
    // columns used, a word of 9 gives 80 and still fits, while one of 10 gives 81 and moves down.
    // The first word is never moved, and a word too long for the width is not split.
    if (i > 0 && line.size() - lineStart + 1 + words[i].size() > kHelpWidth) {
      line += '\n';
      lineStart = line.size();
      line.append(kHelpColumn, ' ');
    } else if (i > 0) {
      line += ' ';
    }
    line += words[i];
  }
  return line + "\n";
}

}  // namespace

bool SettingChanges::any() const {
  for (bool g : given) {
    if (g) return true;
  }
  return false;
}

// A null byDefault marks a setting that the user has to supply.
bool SettingChanges::enoughForANewFile() const {
  for (std::size_t row = 0; row < kiosk::kSettingCount; ++row) {
    if (!kiosk::kSettingFields[row].byDefault && !given[row]) return false;
  }
  return true;
}

// The codec's member pointer names the one member that belongs to the row, and the same pointer
// serves for reading and for writing.
void SettingChanges::applyTo(kiosk::ClubSettings& settings) const {
  for (std::size_t row = 0; row < kiosk::kSettingCount; ++row) {
    if (!given[row]) continue;
    std::visit([&](const auto& codec) { settings.*codec.member = values.*codec.member; },
               kiosk::kSettingFields[row].codec);
  }
}

// The row must be below kSettingCount; it is not checked here. Both writes to changes come last,
// so a refused value leaves changes as it was, and an option given twice keeps the later value.
platform::Status takeSetting(std::size_t row, const std::string& value, SettingChanges& changes) {
  const SettingField& field = kiosk::kSettingFields[row];
  const std::string option = optionName(field);
  std::string stored;
  switch (field.form) {
    case SettingForm::text: {
      platform::Result<std::string> text = toStoredText(option, value, field.maxLength);
      if (!text) return text.status();
      stored = *text;
      break;
    }
    case SettingForm::yesNo: {
      const std::vector<std::string> choices = choicesOf(field);
      // Yes and no are accepted in any case and replaced by the setting's own first or last value:
      // with "Y|N", "YES" is stored as "Y".
      const std::string v = lower(value);
      if (v == "yes" || v == "y") {
        stored = choices.front();
      } else if (v == "no" || v == "n") {
        stored = choices.back();
      } else {
        return platform::Status::failure(option + " takes " + spelled(choices) + ", not \"" + value + "\"");
      }
      break;
    }
    case SettingForm::choice: {
      const std::vector<std::string> choices = choicesOf(field);
      // Unlike yes and no, a choice must match exactly, upper and lower case included.
      if (std::find(choices.begin(), choices.end(), value) == choices.end()) {
        return platform::Status::failure(option + " takes " + spelled(choices) + ", not \"" + value + "\"");
      }
      stored = value;
      break;
    }
  }
  store(field, stored, changes.values);
  changes.given[row] = true;
  return {};
}

// Runs the defaults through takeSetting, so they are converted just like typed values. The status
// is dropped, so a default that the option refuses would go unnoticed and leave its member as
// ClubSettings makes it; the same holds for settings without a default.
kiosk::ClubSettings newFileSettings() {
  SettingChanges defaults;
  for (std::size_t row = 0; row < kiosk::kSettingCount; ++row) {
    if (kiosk::kSettingFields[row].byDefault) {
      // The defaults are values the options take.
      static_cast<void>(takeSetting(row, kiosk::kSettingFields[row].byDefault, defaults));
    }
  }
  kiosk::ClubSettings settings;
  defaults.applyTo(settings);
  return settings;
}

std::string neededForANewFile() {
  std::vector<std::string> needed;
  for (const SettingField& field : kiosk::kSettingFields) {
    if (!field.byDefault) needed.push_back(optionName(field));
  }
  return spelled(needed, " and ");
}

std::string settingsUsage() {
  std::string usage;
  for (const SettingField& field : kiosk::kSettingFields) {
    std::vector<std::string> notes;
    if (field.form == SettingForm::text)
      notes.push_back("(at most " + std::to_string(field.maxLength) + " characters)");
    if (field.byDefault) notes.push_back(std::string("(default ") + field.byDefault + ")");
    // The notes are passed apart from the help text so that the blanks inside them are not taken
    // as places to break the line.
    usage += wrapped("  " + optionName(field) + " " + field.values, field.help, notes);
  }
  return usage;
}

std::string forDisplay(const std::string& plain) {
  std::string shown;
  for (char c : plain) {
    const int code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      char escaped[8];
      // Four characters and the closing zero fit in the buffer: code 27 becomes \x1B.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(code));
      shown += escaped;
    } else if (code < 128) {
      shown += c;
    } else {
      platform::cp437::appendGlyph(shown, static_cast<std::uint8_t>(code));
    }
  }
  return shown;
}

void showSettings(const kiosk::ClubSettings& settings) {
  for (const SettingField& field : kiosk::kSettingFields) {
    std::string line = std::string(field.option) + ": " + shownValue(field, settings);
    // Only some fields have a meaning function; it gets all the settings, not just the value of
    // its own field.
    if (field.meaning) line += std::string(" (") + field.meaning(settings) + ")";
    std::printf("%s\n", line.c_str());
  }
  if (settings.runNext1 || settings.runNext2) {
    // When both flags are set, runNext1 wins.
    std::printf("Leaving the welcome screen starts %s.\n", settings.runNext1 ? "PARNEXT1" : "PARNEXT2");
  } else {
    std::printf("Leaving the welcome screen starts PARSHOW.\n");
  }
}

}  // namespace parsetup
