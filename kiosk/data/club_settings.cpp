/*
 * Turns the bytes of the settings file into ClubSettings and back, both ways driven by the rows of
 * kSettingFields. Loading reads the whole file, cuts it into fields group after group, and decodes
 * the last group only, by the codec of each row. Saving encodes every setting before the file is
 * replaced, so a value that cannot be stored leaves the old file alone. The fields cut out are
 * views into the bytes read, which must outlive the decoding.
 */
#include "kiosk/data/club_settings.h"

#include <array>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace kiosk {
namespace {

constexpr int kFieldsPerGroup = static_cast<int>(kSettingCount);
// 155 is the highest plain code whose stored form, 155 + 100 = 255, still fits in a byte.
constexpr int kMaxPlainCode = 255 - settingsOffset;

std::string fileMessage(const std::string& text) {
  return std::string("club settings file ") + settingsFileName + ": " + text;
}

std::string fieldLabel(int field, long group) {
  return "field " + std::to_string(field + 1) + " (" + kSettingFields[static_cast<std::size_t>(field)].name +
         ") of group " + std::to_string(group);
}

// The number of fields of a group as a word, as the messages give it.
std::string countWord(int count) {
  constexpr std::array<const char*, 13> kWords = {"no",    "one",   "two",  "three", "four",   "five",  "six",
                                                  "seven", "eight", "nine", "ten",   "eleven", "twelve"};
  return count < static_cast<int>(kWords.size()) ? kWords[static_cast<std::size_t>(count)] : std::to_string(count);
}

SettingsResult failure(std::string message) { return platform::Status::failure(std::move(message)); }

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Walks the fields of the file one by one.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  // True when nothing but blanks and line ends is left.
  bool atEnd() const { return bytes_.find_first_not_of(" \r\n", pos_) == std::string_view::npos; }

  // The next field, or why there is none.
  platform::Result<std::string_view> next(int field, long group) {
    using platform::Status;
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
    // An empty last field still needs a separator after it: a group that stops right behind its
    // sixth comma lands here, with 6 of its seven fields read.
    if (pos_ == bytes_.size()) {
      return Status::failure(fileMessage("the file ends in the middle of group " + std::to_string(group) +
                                         ", which has only " + std::to_string(field) + " of its " +
                                         countWord(kFieldsPerGroup) + " fields"));
    }
    std::string_view value;
    if (bytes_[pos_] == '"') {
      const std::size_t close = bytes_.find('"', pos_ + 1);
      if (close == std::string_view::npos) {
        return Status::failure(fileMessage(fieldLabel(field, group) + " opens a double quote that is never closed"));
      }
      value = bytes_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
      // A separator must follow the quoted part, or skipSeparator() would swallow a character of
      // text.
      if (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) {
        return Status::failure(fileMessage(fieldLabel(field, group) + " has text after its closing double quote"));
      }
    } else {
      // Without a separator the search gives npos, the largest size, and the minimum makes the
      // field run to the end of the file. Blanks before the separator stay part of the value.
      const std::size_t end = std::min(bytes_.find_first_of(",\r\n", pos_), bytes_.size());
      value = bytes_.substr(pos_, end - pos_);
      pos_ = end;
    }
    skipSeparator();
    return value;
  }

 private:
  void skipSeparator() {
    if (pos_ >= bytes_.size()) return;
    const char c = bytes_[pos_++];
    // CR LF is one separator: were the LF left, it would be read as an empty field and shift the
    // fields after it.
    if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Where char is signed, a stored code such as 200 would come out as -56 without the cast.
int storedCode(char c) { return static_cast<unsigned char>(c); }

// Decodes a text field character by character.
platform::Result<std::string> decodeText(std::string_view stored, int field, long group) {
  std::string plain;
  plain.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const int code = storedCode(stored[i]);
    // Stored 165 gives 65, "A"; a code below 100 would give a negative one, so it fails the whole
    // field.
    if (code < settingsOffset) {
      return platform::Status::failure(fileMessage(
          fieldLabel(field, group) + " holds a character that cannot be decoded (stored code " + std::to_string(code) +
          " at character " + std::to_string(i + 1) + ", below " + std::to_string(settingsOffset) + ")"));
    }
    plain.push_back(static_cast<char>(code - settingsOffset));
  }
  return plain;
}

// Empty letters and flags are refused for the whole group first, since the decoding below takes
// their first character unchecked. An empty text is valid and gives an empty setting.
SettingsResult decodeGroup(const std::array<std::string_view, kFieldsPerGroup>& fields, long group) {
  for (int field = 0; field < kFieldsPerGroup; ++field) {
    if (!std::holds_alternative<TextCodec>(kSettingFields[static_cast<std::size_t>(field)].codec) &&
        fields[static_cast<std::size_t>(field)].empty())
      return failure(fileMessage(fieldLabel(field, group) + " is empty"));
  }
  ClubSettings settings;
  for (int field = 0; field < kFieldsPerGroup; ++field) {
    const std::string_view stored = fields[static_cast<std::size_t>(field)];
    const platform::Status decoded = std::visit(
        [&](const auto& codec) -> platform::Status {
          using Codec = std::decay_t<decltype(codec)>;
          if constexpr (std::is_same_v<Codec, TextCodec>) {
            platform::Result<std::string> text = decodeText(stored, field, group);
            if (text) settings.*codec.member = std::move(*text);
            return text.status();
          } else if constexpr (std::is_same_v<Codec, LetterCodec>) {
            // Cut to one character before decoding, so that what follows it is neither decoded nor
            // able to fail.
            const platform::Result<std::string> letter = decodeText(stored.substr(0, 1), field, group);
            if (letter) settings.*codec.member = (*letter)[0];
            return letter.status();
          } else {
            // Stored 99 gives -1 and so true. Every other code gives false, even one below 99, so
            // a flag that is not empty cannot fail.
            settings.*codec.member = storedCode(stored[0]) - settingsOffset == -1;
            return {};
          }
        },
        kSettingFields[static_cast<std::size_t>(field)].codec);
    if (!decoded) return decoded;
  }
  return settings;
}

platform::Result<std::string> encodeText(std::string_view plain, const char* what) {
  std::string stored;
  stored.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const int code = static_cast<unsigned char>(plain[i]);
    if (code > kMaxPlainCode) {
      return platform::Status::failure(std::string("the ") + what + " cannot be stored: its character " +
                                       std::to_string(i + 1) + " has code " + std::to_string(code) + ", and " +
                                       settingsFileName + " holds codes 0 to " + std::to_string(kMaxPlainCode) +
                                       " only");
    }
    stored.push_back(static_cast<char>(code + settingsOffset));
  }
  return stored;
}

}  // namespace

// Each complete group overwrites the one before, so earlier groups must have all their fields and
// closed quotes but are never decoded. A last group cut short fails the file; there is no falling
// back to the group before.
SettingsResult decodeSettings(std::string_view fileBytes) {
  if (fileBytes.empty()) return failure(fileMessage("the file is empty"));
  FieldReader reader(fileBytes);
  std::array<std::string_view, kFieldsPerGroup> last{};
  long groups = 0;
  while (!reader.atEnd()) {
    ++groups;
    for (int field = 0; field < kFieldsPerGroup; ++field) {
      const platform::Result<std::string_view> value = reader.next(field, groups);
      if (!value) return value.status();
      last[static_cast<std::size_t>(field)] = *value;
    }
  }
  if (groups == 0) return failure(fileMessage("the file holds only blanks and line ends"));
  return decodeGroup(last, groups);
}

EncodedSettings encodeSettings(const ClubSettings& settings) {
  std::string bytes;
  for (const SettingField& field : kSettingFields) {
    // The row's address tells the first field, which has no comma before it; this needs field to
    // be a reference into the table, not a copy.
    if (&field != &kSettingFields[0]) bytes += ',';
    const platform::Result<std::string> stored = std::visit(
        [&](const auto& codec) -> platform::Result<std::string> {
          using Codec = std::decay_t<decltype(codec)>;
          if constexpr (std::is_same_v<Codec, TextCodec>) {
            return encodeText(settings.*codec.member, field.name);
          } else if constexpr (std::is_same_v<Codec, LetterCodec>) {
            return encodeText(std::string(1, settings.*codec.member), field.name);
          } else {
            return std::string(1, static_cast<char>(settingsOffset + (settings.*codec.member ? -1 : 0)));
          }
        },
        field.codec);
    if (!stored) return stored.status();
    bytes += *stored;
  }
  // The line end also closes the last field: without it an empty one would leave the file ending
  // in a comma, which decodeSettings() refuses as a group cut short.
  bytes += "\r\n";
  return bytes;
}

SettingsResult loadSettings(platform::FileSystem& files) {
  std::optional<platform::Result<std::string>> bytes;
  try {
    // Reading the file whole can exhaust memory or exceed the longest string; both exceptions
    // become an ordinary failure.
    bytes = files.readAll(settingsFileName);
  } catch (const std::bad_alloc&) {
    return failure(fileMessage("the file is too large to be read"));
  } catch (const std::length_error&) {
    return failure(fileMessage("the file is too large to be read"));
  }
  if (!*bytes) {
    // Asked only after a failed read, to tell a missing file, which parsetup can create, from one
    // that is there but cannot be read.
    if (!files.exists(settingsFileName)) {
      return failure(std::string("the club settings file ") + settingsFileName +
                     " is missing from the club folder (create it with parsetup)");
    }
    return failure(fileMessage("cannot be read: " + bytes->why()));
  }
  return decodeSettings(**bytes);
}

platform::Status saveSettings(platform::FileSystem& files, const ClubSettings& settings) {
  const EncodedSettings encoded = encodeSettings(settings);
  if (!encoded) return encoded.status();
  // Any user a kiosk runs as reads the settings; the installer tool opens
  // them to everyone after the write.
  platform::Status saved = files.replace(settingsFileName, *encoded, platform::FileAccess::ownerAndGroup);
  if (saved) return saved;
  return platform::Status::failure(std::string("cannot write ") + settingsFileName + ": " + saved.why());
}

}  // namespace kiosk
