#include "kiosk/data/club_settings.h"

#include <array>
#include <new>
#include <stdexcept>

namespace kiosk {
namespace {

constexpr int kFieldsPerGroup = 7;
constexpr std::array<const char*, kFieldsPerGroup> kFieldNames =
    {"club name",         "second club line",  "default course rating", "printer attached",
     "run PARNEXT1 flag", "run PARNEXT2 flag", "nine-hole course"};
constexpr const char* kTempName = "ITEM.003.new";
constexpr int kMaxPlainCode = 255 - settingsOffset;

std::string fileMessage(const std::string& text) {
  return std::string("club settings file ") + settingsFileName + ": " + text;
}

std::string fieldLabel(int field, long group) {
  return "field " + std::to_string(field + 1) + " (" + kFieldNames[static_cast<std::size_t>(field)] + ") of group " +
         std::to_string(group);
}

SettingsResult failure(std::string message) { return platform::Status::failure(std::move(message)); }

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Walks the fields of the file one by one.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {}

  // True when nothing but blanks and line ends is left.
  bool atEnd() const { return bytes_.find_first_not_of(" \r\n", pos_) == std::string_view::npos; }

  // The next field, or nullopt with error set.
  std::optional<std::string_view> next(int field, long group, std::string& error) {
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
    if (pos_ == bytes_.size()) {
      error = fileMessage("the file ends in the middle of group " + std::to_string(group) + ", which has only " +
                          std::to_string(field) + " of its seven fields");
      return std::nullopt;
    }
    std::string_view value;
    if (bytes_[pos_] == '"') {
      const std::size_t close = bytes_.find('"', pos_ + 1);
      if (close == std::string_view::npos) {
        error = fileMessage(fieldLabel(field, group) + " opens a double quote that is never closed");
        return std::nullopt;
      }
      value = bytes_.substr(pos_ + 1, close - pos_ - 1);
      pos_ = close + 1;
      while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
      if (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) {
        error = fileMessage(fieldLabel(field, group) + " has text after its closing double quote");
        return std::nullopt;
      }
    } else {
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
    if (c == '\r' && pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

int storedCode(char c) { return static_cast<unsigned char>(c); }

// Decodes a text field character by character.
std::optional<std::string> decodeText(std::string_view stored, int field, long group, std::string& error) {
  std::string plain;
  plain.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const int code = storedCode(stored[i]);
    if (code < settingsOffset) {
      error = fileMessage(fieldLabel(field, group) + " holds a character that cannot be decoded (stored code " +
                          std::to_string(code) + " at character " + std::to_string(i + 1) + ", below " +
                          std::to_string(settingsOffset) + ")");
      return std::nullopt;
    }
    plain.push_back(static_cast<char>(code - settingsOffset));
  }
  return plain;
}

SettingsResult decodeGroup(const std::array<std::string_view, kFieldsPerGroup>& fields, long group) {
  std::string error;
  for (int field : {3, 4, 5}) {
    if (fields[static_cast<std::size_t>(field)].empty())
      return failure(fileMessage(fieldLabel(field, group) + " is empty"));
  }
  ClubSettings settings;
  const auto name = decodeText(fields[0], 0, group, error);
  if (!name) return failure(error);
  const auto line2 = decodeText(fields[1], 1, group, error);
  if (!line2) return failure(error);
  const auto rating = decodeText(fields[2], 2, group, error);
  if (!rating) return failure(error);
  const auto printer = decodeText(fields[3].substr(0, 1), 3, group, error);
  if (!printer) return failure(error);
  const auto holes = decodeText(fields[6], 6, group, error);
  if (!holes) return failure(error);
  settings.clubName = *name;
  settings.clubLine2 = *line2;
  settings.defaultRating = *rating;
  settings.printerAttached = (*printer)[0];
  settings.runNext1 = storedCode(fields[4][0]) - settingsOffset == -1;
  settings.runNext2 = storedCode(fields[5][0]) - settingsOffset == -1;
  settings.nineHoleCourse = *holes;
  return settings;
}

std::string encodeText(std::string_view plain, const char* what, std::string& error) {
  std::string stored;
  stored.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const int code = static_cast<unsigned char>(plain[i]);
    if (code > kMaxPlainCode) {
      error = std::string("the ") + what + " cannot be stored: its character " + std::to_string(i + 1) + " has code " +
              std::to_string(code) + ", and " + settingsFileName + " holds codes 0 to " +
              std::to_string(kMaxPlainCode) + " only";
      return {};
    }
    stored.push_back(static_cast<char>(code + settingsOffset));
  }
  return stored;
}

}  // namespace

SettingsResult decodeSettings(std::string_view fileBytes) {
  if (fileBytes.empty()) return failure(fileMessage("the file is empty"));
  FieldReader reader(fileBytes);
  std::array<std::string_view, kFieldsPerGroup> last{};
  long groups = 0;
  std::string error;
  while (!reader.atEnd()) {
    ++groups;
    for (int field = 0; field < kFieldsPerGroup; ++field) {
      const auto value = reader.next(field, groups, error);
      if (!value) return failure(error);
      last[static_cast<std::size_t>(field)] = *value;
    }
  }
  if (groups == 0) return failure(fileMessage("the file holds only blanks and line ends"));
  return decodeGroup(last, groups);
}

EncodedSettings encodeSettings(const ClubSettings& settings) {
  std::string error;
  std::string bytes;
  const auto text = [&](const std::string& plain, const char* what) {
    if (!error.empty()) return;
    bytes += encodeText(plain, what, error);
    bytes += ',';
  };
  text(settings.clubName, kFieldNames[0]);
  text(settings.clubLine2, kFieldNames[1]);
  text(settings.defaultRating, kFieldNames[2]);
  text(std::string(1, settings.printerAttached), kFieldNames[3]);
  if (!error.empty()) return platform::Status::failure(error);
  bytes += static_cast<char>(settingsOffset + (settings.runNext1 ? -1 : 0));
  bytes += ',';
  bytes += static_cast<char>(settingsOffset + (settings.runNext2 ? -1 : 0));
  bytes += ',';
  bytes += encodeText(settings.nineHoleCourse, kFieldNames[6], error);
  if (!error.empty()) return platform::Status::failure(error);
  bytes += "\r\n";
  return bytes;
}

SettingsResult loadSettings(platform::FileSystem& files) {
  std::optional<platform::Result<std::string>> bytes;
  try {
    bytes = files.readAll(settingsFileName);
  } catch (const std::bad_alloc&) {
    return failure(fileMessage("the file is too large to be read"));
  } catch (const std::length_error&) {
    return failure(fileMessage("the file is too large to be read"));
  }
  if (!*bytes) {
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
  const auto fail = [&](const std::string& what, const platform::Status& cause) {
    std::string message = std::string("cannot write ") + settingsFileName + ": " + what;
    if (!cause.why().empty()) message += " (" + cause.why() + ")";
    (void)files.remove(kTempName);
    return platform::Status::failure(message);
  };
  // A temporary file left by an earlier crash may be longer than this one.
  if (platform::Status removed = files.remove(kTempName); !removed) {
    return fail("cannot remove the old temporary file " + std::string(kTempName), removed);
  }
  {
    const auto file = files.openRandom(kTempName);
    if (!file) return fail("cannot create the temporary file " + std::string(kTempName), file.status());
    if (platform::Status written = (*file)->writeAt(0, *encoded); !written) {
      return fail("cannot write the temporary file " + std::string(kTempName), written);
    }
    if (platform::Status flushed = (*file)->sync(); !flushed) {
      return fail("cannot flush the temporary file " + std::string(kTempName), flushed);
    }
  }
  if (platform::Status renamed = files.rename(kTempName, settingsFileName); !renamed) {
    return fail("cannot put the new file in place", renamed);
  }
  return {};
}

}  // namespace kiosk
