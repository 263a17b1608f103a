#include "kiosk/data/score_csv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>

#include "kiosk/data/handicap.h"

namespace kiosk {
namespace {

constexpr int kLastCardNumber = 32767;

std::string where(std::string_view fileName, int line) {
  return std::string(fileName) + ":" + std::to_string(line) + ": ";
}

std::optional<int> wholeNumber(std::string_view text) {
  int value = 0;
  if (text.empty()) return std::nullopt;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Whether a text can be a name of at most width letters; the failure tells
// why not.
platform::Status checkName(std::string_view name, std::size_t width) {
  using platform::Status;
  if (name.empty()) return Status::failure("is empty");
  if (name.size() > width) return Status::failure("is longer than " + std::to_string(width) + " characters");
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || c == '\'')) {
      return Status::failure("holds a character other than the letters A to Z and '");
    }
  }
  return {};
}

platform::Status checkPassword(std::string_view password) {
  using platform::Status;
  if (password.empty()) return Status::failure("is empty");
  if (password.size() > 8) return Status::failure("is longer than 8 characters");
  for (const char c : password) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
      return Status::failure("holds a character other than A to Z and 0 to 9");
    }
  }
  return {};
}

std::string twoDecimals(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  return text;
}

void appendRow(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    out += csvField(fields[i]);
  }
  out += "\r\n";
}

// Score entry's steps for one score: the slots shifted, the score and
// rating in slot 1, the last typed pair and the count.
void shiftInScore(GolferRecord& record, int score, float rating) {
  for (int k = kScoreSlots - 1; k >= 1; --k) {
    record.scores[static_cast<std::size_t>(k)] = record.scores[static_cast<std::size_t>(k - 1)];
    record.ratings[static_cast<std::size_t>(k)] = record.ratings[static_cast<std::size_t>(k - 1)];
  }
  record.scores[0] = static_cast<std::int16_t>(score);
  record.ratings[0] = Float32::of(rating);
  record.newScore = static_cast<std::int16_t>(score);
  record.newRating = Float32::of(rating);
  record.totalScores = static_cast<std::int16_t>(std::min<int>(record.totalScores + 1, 32767));
}

// The same, and the classic handicap computed as score entry computes it.
void enterClassicScore(GolferRecord& record, int score, float rating) {
  shiftInScore(record, score, rating);
  ScoreTable table;
  loadScoreTable(record, table);
  record.handicap = Float32::of(computeHandicap(table, record.totalScores));
}

int heldRounds(const world::Standing& s) {
  int n = s.waitingNine ? 1 : 0;
  for (const world::Differential& d : s.differentials) n += d.secondRound >= 0 ? 2 : 1;
  return n;
}

// Reads the quoted field that starts at text[i] into field, i past its
// closing quote; line counts the line ends inside it (the row starts on
// rowLine).
platform::Status readQuotedField(std::string_view text, std::size_t& i, int& line, int rowLine,
                                 std::string_view fileName, std::string& field) {
  ++i;
  for (;;) {
    if (i >= text.size()) return platform::Status::failure(where(fileName, rowLine) + "a quoted field is not closed");
    if (text[i] == '"') {
      if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    if (text[i] == '\n') ++line;
    field += text[i++];
  }
  if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
    return platform::Status::failure(where(fileName, line) + "text after a closing quote");
  }
  return {};
}

// Reads the field that starts at text[i] into field, i past it.
platform::Status readField(std::string_view text, std::size_t& i, int& line, int rowLine, std::string_view fileName,
                           std::string& field) {
  field.clear();
  if (i < text.size() && text[i] == '"') return readQuotedField(text, i, line, rowLine, fileName, field);
  const std::size_t end = text.find_first_of(",\r\n\"", i);
  const std::size_t stop = end == std::string_view::npos ? text.size() : end;
  if (stop < text.size() && text[stop] == '"') {
    return platform::Status::failure(where(fileName, line) + "a quote inside an unquoted field");
  }
  field.assign(text.substr(i, stop - i));
  i = stop;
  return {};
}

// Steps past the comma or the line end after a field; true when the field
// ended its row.
bool fieldEndsRow(std::string_view text, std::size_t& i, int& line) {
  if (i >= text.size()) return true;
  if (text[i] == ',') {
    ++i;
    return false;
  }
  if (text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  ++line;
  return true;
}

}  // namespace

platform::Status forEachCsvRow(std::string_view text, std::string_view fileName,
                               const std::function<platform::Status(const CsvRow&)>& each) {
  std::size_t i = 0;
  int line = 1;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") i = 3;
  CsvRow row;
  std::size_t used = 0;  // fields of row in use; the others keep their room
  while (i < text.size()) {
    row.line = line;
    used = 0;
    bool rowDone = false;
    while (!rowDone) {
      if (used == row.fields.size()) row.fields.emplace_back();
      std::string& field = row.fields[used++];
      if (platform::Status fieldRead = readField(text, i, line, row.line, fileName, field); !fieldRead) {
        return fieldRead;
      }
      rowDone = fieldEndsRow(text, i, line);
    }
    // A line with nothing on it is no row.
    if (used == 1 && row.fields[0].empty()) continue;
    const std::size_t room = row.fields.size();
    row.fields.resize(used);
    if (platform::Status taken = each(row); !taken) return taken;
    row.fields.resize(room);
  }
  return {};
}

platform::Result<std::vector<CsvRow>> parseCsv(std::string_view text, std::string_view fileName) {
  std::vector<CsvRow> rows;
  const platform::Status parsed = forEachCsvRow(text, fileName, [&](const CsvRow& row) {
    rows.push_back(row);
    return platform::Status();
  });
  if (!parsed) return parsed;
  return rows;
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

namespace {

const char* const kColumns[] = {"password", "last_name",     "first_name",   "date", "holes",
                                "score",    "course_rating", "slope_rating", "pcc"};
constexpr int kColumnCount = 9;

// Reads a score file's rows as they come: the header, which names the
// columns, then one round a row.
class ScoreRowReader {
 public:
  ScoreRowReader(std::string_view fileName, bool worldRules, bool nineHoleCourse)
      : fileName_(fileName), worldRules_(worldRules), nineHoleCourse_(nineHoleCourse) {}

  platform::Status read(const CsvRow& row) {
    if (header_) return readHeader(row);
    if (row.fields.size() != headerFields_) {
      return platform::Status::failure(where(fileName_, row.line) + "the row has " + std::to_string(row.fields.size()) +
                                       " fields, the header " + std::to_string(headerFields_));
    }
    ScoreRow s;
    s.line = row.line;
    if (platform::Status golfer = readGolfer(row, s); !golfer) return golfer;
    if (platform::Status round = readRound(row, s); !round) return round;
    out_.rows.push_back(s);
    return {};
  }
  bool headerRead() const { return !header_; }
  ScoreRows& rows() { return out_; }

 private:
  platform::Status readHeader(const CsvRow& row);
  platform::Status readGolfer(const CsvRow& row, ScoreRow& s);
  platform::Status readRound(const CsvRow& row, ScoreRow& s) const;
  platform::Status readWorldColumns(const CsvRow& row, ScoreRow& s) const;

  platform::Status bad(const CsvRow& row, int column, const std::string& why) const {
    return platform::Status::failure(where(fileName_, row.line) + kColumns[column] + ": " + why);
  }
  std::string_view field(const CsvRow& row, int column) const {
    return at_[column] < 0 ? std::string_view() : trimmed(row.fields[static_cast<std::size_t>(at_[column])]);
  }

  std::string_view fileName_;
  bool worldRules_;
  bool nineHoleCourse_;
  int at_[kColumnCount] = {};
  std::size_t headerFields_ = 0;
  bool header_ = true;
  ScoreRows out_;
  std::unordered_map<std::string, int> golferOf_;
  std::string password_, lastName_, firstName_;
};

platform::Status ScoreRowReader::readHeader(const CsvRow& row) {
  header_ = false;
  headerFields_ = row.fields.size();
  for (int c = 0; c < kColumnCount; ++c) {
    at_[c] = -1;
    for (std::size_t f = 0; f < row.fields.size(); ++f) {
      if (trimmed(row.fields[f]) != kColumns[c]) continue;
      if (at_[c] >= 0) {
        return platform::Status::failure(where(fileName_, row.line) + kColumns[c] + ": the column is named twice");
      }
      at_[c] = static_cast<int>(f);
    }
    if (at_[c] < 0 && c != 8) {
      return platform::Status::failure(where(fileName_, row.line) + kColumns[c] + ": the column is missing");
    }
  }
  return {};
}

// The golfer of a row: the same password always names the same golfer.
platform::Status ScoreRowReader::readGolfer(const CsvRow& row, ScoreRow& s) {
  password_ = upper(field(row, 0));
  if (const platform::Status ok = checkPassword(password_); !ok) return bad(row, 0, ok.why());
  lastName_ = upper(field(row, 1));
  if (const platform::Status ok = checkName(lastName_, 18); !ok) return bad(row, 1, ok.why());
  firstName_ = upper(field(row, 2));
  if (const platform::Status ok = checkName(firstName_, 12); !ok) return bad(row, 2, ok.why());
  const auto [known, added] = golferOf_.try_emplace(password_, static_cast<int>(out_.golfers.size()));
  if (added) {
    out_.golfers.push_back({password_, lastName_, firstName_, row.line});
  } else {
    const ScoreGolfer& g = out_.golfers[static_cast<std::size_t>(known->second)];
    if (g.lastName != lastName_) {
      return bad(row, 1, "password " + password_ + " is " + g.lastName + " on line " + std::to_string(g.line));
    }
    if (g.firstName != firstName_) {
      return bad(row, 2, "password " + password_ + " is " + g.firstName + " on line " + std::to_string(g.line));
    }
  }
  s.golfer = known->second;
  return {};
}

// The round of a row: its date, holes, score and rating, and under today's
// rules its slope and PCC.
platform::Status ScoreRowReader::readRound(const CsvRow& row, ScoreRow& s) const {
  const auto date = world::parseDay(field(row, 3));
  if (!date) return bad(row, 3, "\"" + std::string(field(row, 3)) + "\" is no date of the form YYYY-MM-DD");
  s.date = *date;
  const auto holes = wholeNumber(field(row, 4));
  if (!holes || (*holes != 9 && *holes != 18)) return bad(row, 4, "must be 9 or 18");
  s.holes = static_cast<std::int8_t>(*holes);
  if (!worldRules_ && (s.holes == 9) != nineHoleCourse_) {
    return bad(row, 4,
               std::string("the club's classic scores are ") + (nineHoleCourse_ ? "nine" : "18") + "-hole scores");
  }
  const bool nine = s.holes == 9;
  const auto score = wholeNumber(field(row, 5));
  const int lowScore = nine ? 28 : 54;
  const int highScore = nine ? 68 : 134;
  if (!score || *score < lowScore || *score > highScore) {
    return bad(row, 5, "must be a whole number from " + std::to_string(lowScore) + " to " + std::to_string(highScore));
  }
  s.score = static_cast<std::int16_t>(*score);
  const auto rating = parseTenths(field(row, 6));
  const int lowRating = nine ? world::kLowestRating9 : world::kLowestRating18;
  const int highRating = nine ? world::kHighestRating9 : world::kHighestRating18;
  if (!rating || *rating < lowRating || *rating > highRating) {
    return bad(row, 6,
               "must be " + tenthsText(lowRating) + " to " + tenthsText(highRating) + " with at most one decimal");
  }
  s.ratingTenths = static_cast<std::int16_t>(*rating);
  return readWorldColumns(row, s);
}

platform::Status ScoreRowReader::readWorldColumns(const CsvRow& row, ScoreRow& s) const {
  if (worldRules_) {
    const auto slope = wholeNumber(field(row, 7));
    if (!slope || *slope < world::kLowestSlope || *slope > world::kHighestSlope) {
      return bad(row, 7,
                 "must be a whole number from " + std::to_string(world::kLowestSlope) + " to " +
                     std::to_string(world::kHighestSlope));
    }
    s.slope = static_cast<std::int16_t>(*slope);
  }
  if (!field(row, 8).empty()) {
    const auto pcc = wholeNumber(field(row, 8));
    if (!pcc || *pcc < world::kLowestPcc || *pcc > world::kHighestPcc) return bad(row, 8, "must be -1 to 3");
    s.pcc = static_cast<std::int8_t>(*pcc);
  }
  return {};
}

}  // namespace

platform::Result<ScoreRows> readScoreRows(std::string_view text, std::string_view fileName, bool worldRules,
                                          bool nineHoleCourse) {
  ScoreRowReader reader(fileName, worldRules, nineHoleCourse);
  const platform::Status read = forEachCsvRow(text, fileName, [&](const CsvRow& row) { return reader.read(row); });
  if (!read) return read;
  if (!reader.headerRead()) return platform::Status::failure(std::string(fileName) + ": no header row");
  return std::move(reader.rows());
}

namespace {

// The record of each golfer of the file, registered when new (counted in
// registered), in the order the file first names them.
platform::Result<std::vector<std::size_t>> recordsOfGolfers(std::vector<GolferRecord>& records, const ScoreRows& rows,
                                                            std::string_view registrationDate,
                                                            std::string_view fileName, int& registered) {
  std::unordered_map<std::string, std::size_t> byPassword;
  byPassword.reserve(records.size() + rows.golfers.size());
  for (std::size_t i = 0; i < records.size(); ++i) byPassword.emplace(records[i].password.trimmed(), i);
  std::vector<std::size_t> recordOf;
  recordOf.reserve(rows.golfers.size());
  for (const ScoreGolfer& g : rows.golfers) {
    auto it = byPassword.find(g.password);
    if (it == byPassword.end()) {
      const std::size_t recordNumber = records.size() + 1;
      if (recordNumber + 1 > static_cast<std::size_t>(kLastCardNumber)) {
        return platform::Status::failure(where(fileName, g.line) +
                                         "password: the golfer file is full; no more golfers can be registered");
      }
      GolferRecord golfer;
      golfer.password.set(g.password);
      golfer.startDate.set(registrationDate);
      golfer.lastName.set(g.lastName);
      golfer.firstName.set(g.firstName);
      golfer.cardNumber = static_cast<std::int16_t>(recordNumber + 1);
      records.push_back(golfer);
      it = byPassword.emplace(g.password, records.size() - 1).first;
      ++registered;
    }
    const GolferRecord& golfer = records[it->second];
    if (golfer.lastName.trimmed() != g.lastName) {
      return platform::Status::failure(where(fileName, g.line) + "last_name: password " + g.password + " belongs to " +
                                       golfer.lastName.trimmed());
    }
    if (golfer.firstName.trimmed() != g.firstName) {
      return platform::Status::failure(where(fileName, g.line) + "first_name: password " + g.password + " belongs to " +
                                       golfer.firstName.trimmed());
    }
    recordOf.push_back(it->second);
  }
  return recordOf;
}

}  // namespace

platform::Result<ImportCount> importScores(std::vector<GolferRecord>& records, HandicapEntries& entries,
                                           const ClubHandicap& club, const ScoreRows& rows,
                                           std::string_view registrationDate, std::string_view fileName) {
  ImportCount count;
  const platform::Result<std::vector<std::size_t>> recordOf =
      recordsOfGolfers(records, rows, registrationDate, fileName, count.registered);
  if (!recordOf) return recordOf.status();
  // Each golfer's rows in date order, rows of one date in the file's order.
  std::vector<const ScoreRow*> ordered;
  ordered.reserve(rows.rows.size());
  for (const ScoreRow& row : rows.rows) ordered.push_back(&row);
  std::stable_sort(ordered.begin(), ordered.end(), [](const ScoreRow* a, const ScoreRow* b) {
    return a->golfer != b->golfer ? a->golfer < b->golfer : a->date < b->date;
  });
  for (std::size_t from = 0; from < ordered.size();) {
    std::size_t to = from;
    while (to < ordered.size() && ordered[to]->golfer == ordered[from]->golfer) ++to;
    ++count.golfers;
    GolferRecord& record = records[(*recordOf)[static_cast<std::size_t>(ordered[from]->golfer)]];
    const GolferRecord before = record;
    world::Golfer golfer;
    if (club.world()) golfer = golferOf(entries, record, club);
    for (std::size_t i = from; i < to; ++i) {
      const ScoreRow& row = *ordered[i];
      const float rating = static_cast<float>(row.ratingTenths / 10.0);
      if (club.world()) {
        // The slots as score entry fills them; the handicap field takes the
        // index once all the golfer's rows are posted.
        shiftInScore(record, row.score, rating);
        world::Round r;
        r.date = row.date;
        r.holes = row.holes == 9 ? world::Holes::nine : world::Holes::eighteen;
        r.score = row.score;
        r.ratingTenths = row.ratingTenths;
        r.slope = row.slope;
        r.pcc = row.pcc;
        world::post(golfer, r);
      } else {
        enterClassicScore(record, row.score, rating);
      }
      ++count.scores;
    }
    if (club.world()) {
      record.handicap = indexField(world::standingOf(golfer).index);
      putGolfer(entries, &before, record, golfer);
    }
    from = to;
  }
  return count;
}

namespace {
constexpr std::size_t kSinkBlock = 1 << 20;

std::string whole(const std::function<bool(const CsvSink&)>& run) {
  std::string all;
  run([&](std::string& text) {
    all += text;
    text.clear();
    return true;
  });
  return all;
}
}  // namespace

std::string exportGolfers(const std::vector<GolferRecord>& records, const HandicapEntries& entries,
                          const ClubHandicap& club) {
  return whole([&](const CsvSink& sink) { return exportGolfers(records, entries, club, sink); });
}

namespace {

// The rows of a golfer's classic differentials: score - rating, rounded half
// to even, the lowest 10 (of the newest 20) counting.
void appendClassicRows(std::string& out, const GolferRecord& record, bool nineHoleCourse) {
  const std::string password = record.password.trimmed();
  const std::string last = record.lastName.trimmed();
  const std::string first = record.firstName.trimmed();
  const int held = std::clamp<int>(record.totalScores, 0, kScoreSlots);
  std::vector<std::pair<int, int>> diffs;  // value, slot
  for (int k = held; k >= 1; --k) {
    const double d = static_cast<double>(static_cast<float>(record.score(k)) - record.rating(k).value());
    diffs.emplace_back(std::isfinite(d) ? static_cast<int>(std::nearbyint(d)) : 32767, k);
  }
  std::vector<std::pair<int, int>> sorted = diffs;
  std::stable_sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a.first < b.first; });
  std::vector<bool> counting(kScoreSlots + 1, false);
  for (std::size_t i = 0; i < sorted.size() && i < 10; ++i) counting[static_cast<std::size_t>(sorted[i].second)] = true;
  for (const auto& [value, k] : diffs) {
    char rating[32];
    std::snprintf(rating, sizeof rating, "%.1f", static_cast<double>(record.rating(k).value()));
    appendRow(out, {password, last, first, "", nineHoleCourse ? "9" : "18", std::to_string(record.score(k)), rating, "",
                    "0", std::to_string(value), counting[static_cast<std::size_t>(k)] ? "Y" : "N", "", ""});
  }
}

// The rows of the rounds of a golfer's differentials under today's rules.
void appendWorldRows(std::string& out, const GolferRecord& record, const HandicapEntries& entries,
                     const ClubHandicap& club) {
  const std::string password = record.password.trimmed();
  const std::string last = record.lastName.trimmed();
  const std::string first = record.firstName.trimmed();
  const world::Golfer golfer = golferOf(entries, record, club);
  const world::Standing s = world::standingOf(golfer);
  for (const world::Differential& d : s.differentials) {
    const world::Round& a = golfer.rounds[static_cast<std::size_t>(d.firstRound)];
    int score = a.score;
    int rating = a.ratingTenths;
    int slope = a.slope;
    int pcc = a.pcc;
    std::string tee(a.tee.view());
    if (d.secondRound >= 0) {
      const world::Round& b = golfer.rounds[static_cast<std::size_t>(d.secondRound)];
      score += b.score;
      rating += b.ratingTenths;
      slope = (a.slope + b.slope + 1) / 2;
      pcc = std::max<int>(a.pcc, b.pcc);
      if (b.tee.view() != tee) tee.clear();
    }
    appendRow(out, {password, last, first, world::formatDay(d.date), "18", std::to_string(score), tenthsText(rating),
                    std::to_string(slope), std::to_string(pcc), tenthsText(d.rounded), d.counting ? "Y" : "N",
                    tenthsText(d.reduction), tee});
  }
}

}  // namespace

std::string exportScores(const std::vector<GolferRecord>& records, const HandicapEntries& entries,
                         const ClubHandicap& club, bool nineHoleCourse) {
  return whole([&](const CsvSink& sink) { return exportScores(records, entries, club, nineHoleCourse, sink); });
}

bool exportGolfers(const std::vector<GolferRecord>& records, const HandicapEntries& entries, const ClubHandicap& club,
                   const CsvSink& sink) {
  std::string out;
  out.reserve(kSinkBlock + 4096);
  appendRow(out, {"password", "last_name", "first_name", "card", "handicap_index", "low_index", "scores"});
  for (const GolferRecord& record : records) {
    std::string index;
    std::string low;
    int scores = std::clamp<int>(record.totalScores, 0, kScoreSlots);
    if (club.world()) {
      const world::Golfer golfer = golferOf(entries, record, club);
      const world::Standing s = world::standingOf(golfer);
      if (s.index) index = tenthsText(*s.index);
      if (s.low) low = tenthsText(*s.low);
      scores = heldRounds(s);
    } else if (record.totalScores > 0) {
      index = twoDecimals(record.handicap.value());
    }
    appendRow(out, {record.password.trimmed(), record.lastName.trimmed(), record.firstName.trimmed(),
                    std::to_string(record.cardNumber), index, low, std::to_string(scores)});
    if (out.size() >= kSinkBlock && !sink(out)) return false;
  }
  return sink(out);
}

bool exportScores(const std::vector<GolferRecord>& records, const HandicapEntries& entries, const ClubHandicap& club,
                  bool nineHoleCourse, const CsvSink& sink) {
  std::string out;
  out.reserve(kSinkBlock + 8192);
  appendRow(out, {"password", "last_name", "first_name", "date", "holes", "score", "course_rating", "slope_rating",
                  "pcc", "differential", "counting", "reduction", "tee"});
  for (const GolferRecord& record : records) {
    if (out.size() >= kSinkBlock && !sink(out)) return false;
    if (club.world()) {
      appendWorldRows(out, record, entries, club);
    } else {
      appendClassicRows(out, record, nineHoleCourse);
    }
  }
  return sink(out);
}

}  // namespace kiosk
