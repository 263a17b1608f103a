/*
 * Turns the bytes of ITEM.003 into ClubSettings and back. Reading runs in two stages: FieldReader
 * splits the text into raw fields, then decodeSettings collects them in groups of seven and takes
 * the settings offset off each character. Writing adds the offset and joins the fields in the
 * order kFieldNames lists, so both directions depend on the same field numbers. Expected failures
 * come back as a message in the result, and loadSettings puts the file access in front of the
 * decoding.
 */
#include "kiosk/navigation/club_settings.h"

#include <array>
#include <vector>

namespace kiosk {
namespace {

constexpr char kSettingsFile[] = "ITEM.003";
constexpr int kFields = 7;
constexpr const char* kFieldNames[kFields] = {
    "the club name", "the second club line", "the default course rating", "the printer flag",
    "the first next-program flag", "the second next-program flag", "the course size",
};

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

// Reads the fields of the sequential text convention one by one.
class FieldReader {
 public:
  explicit FieldReader(std::string_view bytes) : bytes_(bytes) {
    // A DOS end-of-file mark ends the text.
    const std::size_t mark = bytes_.find('\x1A');
    if (mark != std::string_view::npos) bytes_ = bytes_.substr(0, mark);
  }

  // True when nothing but blanks and line ends is left.
  bool atEnd() {
    while (pos_ < bytes_.size() && (bytes_[pos_] == ' ' || isLineEnd(bytes_[pos_]))) ++pos_;
    return pos_ >= bytes_.size();
  }

  // The next field; empty when the text has ended.
  std::optional<std::string> next() {
    while (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
    if (pos_ >= bytes_.size()) return std::nullopt;
    std::string field;
    if (bytes_[pos_] == '"') {
      // The field runs to the next quote, so commas, line ends and blanks inside are kept; without
      // a closing quote it takes the rest of the text.
      const std::size_t close = bytes_.find('"', pos_ + 1);
      const std::size_t end = close == std::string_view::npos ? bytes_.size() : close;
      field = std::string(bytes_.substr(pos_ + 1, end - pos_ - 1));
      pos_ = close == std::string_view::npos ? bytes_.size() : close + 1;
      // Whatever follows the closing quote up to the separator is ignored.
      while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) ++pos_;
    } else {
      const std::size_t start = pos_;
      while (pos_ < bytes_.size() && bytes_[pos_] != ',' && !isLineEnd(bytes_[pos_])) ++pos_;
      field = std::string(bytes_.substr(start, pos_ - start));
      while (!field.empty() && field.back() == ' ') field.pop_back();
    }
    skipSeparator();
    return field;
  }

 private:
  void skipSeparator() {
    if (pos_ >= bytes_.size()) return;
    if (bytes_[pos_] == ',') {
      ++pos_;
    } else if (bytes_[pos_] == '\r') {
      ++pos_;
      // CR LF counts as one separator; a leftover LF would be read as an extra empty field and
      // shift the fields after it.
      if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    } else if (bytes_[pos_] == '\n') {
      ++pos_;
    }
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// Where char is signed, a stored 165 would read as -91 and fall below the offset; as unsigned it
// decodes to 65, "A".
int storedCode(char c) { return static_cast<unsigned char>(c); }

// Decodes every character of a text field; empty when one is below the
// offset.
std::optional<std::string> decodeText(const std::string& stored) {
  std::string plain;
  for (char c : stored) {
    const int code = storedCode(c) - settingsOffset;
    if (code < 0) return std::nullopt;
    plain.push_back(static_cast<char>(code));
  }
  return plain;
}

SettingsResult failure(std::string message) { return SettingsResult{std::nullopt, std::move(message)}; }

}  // namespace

SettingsResult decodeSettings(std::string_view fileBytes) {
  FieldReader reader(fileBytes);
  std::optional<std::array<std::string, kFields>> group;
  int groups = 0;
  while (!reader.atEnd()) {
    std::array<std::string, kFields> fields;
    for (int i = 0; i < kFields; ++i) {
      auto field = reader.next();
      if (!field) {
        return failure("ITEM.003 ends in the middle of a group of seven fields: " + std::string(kFieldNames[i]) +
                       " is missing");
      }
      fields[static_cast<std::size_t>(i)] = std::move(*field);
    }
    // A later group replaces the earlier one, so the last group counts, but a last group cut short
    // fails the whole file.
    group = std::move(fields);
    ++groups;
  }
  if (!group) return failure("ITEM.003 is empty: it holds no club settings");
  const auto& f = *group;
  // The flags are read through their first character below; an empty next-program flag would
  // otherwise yield the terminating null and pass for false.
  for (int i : {3, 4, 5}) {
    if (f[static_cast<std::size_t>(i)].empty()) {
      return failure("ITEM.003 has no value for " + std::string(kFieldNames[i]));
    }
  }

  ClubSettings s;
  // Null entries are the flags, handled apart: a true next-program flag is stored as 99, which
  // decodeText would refuse as below the offset.
  std::string* texts[] = {&s.clubName, &s.clubLine2, &s.defaultRating, nullptr, nullptr, nullptr, &s.nineHoleCourse};
  for (int i = 0; i < kFields; ++i) {
    if (!texts[i]) continue;
    auto plain = decodeText(f[static_cast<std::size_t>(i)]);
    if (!plain) {
      return failure("ITEM.003 is damaged: " + std::string(kFieldNames[i]) +
                     " holds a character that is not stored with the settings offset");
    }
    *texts[i] = std::move(*plain);
  }
  const int printer = storedCode(f[3][0]) - settingsOffset;
  if (printer < 0) {
    return failure("ITEM.003 is damaged: the printer flag is not stored with the settings offset");
  }
  s.printerAttached = static_cast<char>(printer);
  // Only a stored 99 gives -1 and so true; every other first character reads as false.
  s.runNext1 = storedCode(f[4][0]) - settingsOffset == -1;
  s.runNext2 = storedCode(f[5][0]) - settingsOffset == -1;
  return SettingsResult{std::move(s), {}};
}

EncodedSettings encodeSettings(const ClubSettings& settings) {
  struct Text {
    const std::string* value;
    int field;
  };
  std::string out;
  auto encodeText = [&](const std::string& value, int field) -> std::optional<std::string> {
    std::string stored;
    for (char c : value) {
      const int code = storedCode(c) + settingsOffset;
      // Code 155 becomes 255 and still fits in a byte; 156 would wrap round, so it is refused.
      if (code > 255) return std::nullopt;
      stored.push_back(static_cast<char>(code));
    }
    (void)field;
    return stored;
  };
  const std::string printer(1, settings.printerAttached);
  const Text fields[] = {{&settings.clubName, 0}, {&settings.clubLine2, 1}, {&settings.defaultRating, 2},
                         {&printer, 3},           {nullptr, 4},             {nullptr, 5},
                         {&settings.nineHoleCourse, 6}};
  for (const Text& t : fields) {
    if (t.field > 0) out.push_back(',');
    // These two entries carry no text pointer, so they must be written before the value is
    // dereferenced below.
    if (t.field == 4 || t.field == 5) {
      const bool flag = t.field == 4 ? settings.runNext1 : settings.runNext2;
      out.push_back(static_cast<char>(flag ? settingsOffset - 1 : settingsOffset));
      continue;
    }
    auto stored = encodeText(*t.value, t.field);
    if (!stored) {
      return EncodedSettings{std::nullopt, std::string(kFieldNames[t.field]) +
                                               " holds a character with a code above " +
                                               std::to_string(255 - settingsOffset) + ", which cannot be stored"};
    }
    out += *stored;
  }
  // The line end also keeps an empty last field readable: with nothing after the last comma,
  // next() would report that field missing.
  out += "\r\n";
  return EncodedSettings{std::move(out), {}};
}

SettingsResult loadSettings(platform::FileSystem& files) {
  if (!files.exists(kSettingsFile)) {
    return failure("the club settings file ITEM.003 is missing from the club folder (write it with parsetup)");
  }
  const auto bytes = files.readAll(kSettingsFile);
  if (!bytes) return failure("the club settings file ITEM.003 cannot be read: " + files.lastError());
  return decodeSettings(*bytes);
}

}  // namespace kiosk
