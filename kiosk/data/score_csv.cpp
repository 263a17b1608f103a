/*
 * Carries golfers and their rounds between CSV text and golfer records, both ways. On import a row
 * scanner feeds a reader that takes the first row as the header and checks the later ones against
 * it; the checked rows name their golfers by position in a list. Those golfers are then matched to
 * records or registered, and their rows sorted and posted one golfer at a time. On export, rows
 * gather in a buffer that a sink empties block by block. The club's rules, world or classic,
 * decide which figures are computed in either direction.
 */
#include "kiosk/data/score_csv.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <span>
#include <tuple>
#include <unordered_map>

#include "kiosk/data/handicap.h"
#include "platform/numbers.h"

namespace kiosk {
namespace {

// The largest number a 16-bit card field can hold.
constexpr int kLastCardNumber = 32767;

// Gives the start of a message, such as "scores.csv:12: ".
std::string where(std::string_view fileName, int line) {
  return std::string(fileName) + ":" + std::to_string(line) + ": ";
}

// Takes off blanks and tabs only; a line end inside a quoted field stays. The result points into
// the text passed, so it lives no longer than that.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Changes a to z alone, whatever the locale. An accented letter passes through as it is and is
// then refused by checkName or checkPassword.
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

// Expects text already put in capitals, as golfer() does: ab12 in the file arrives here as AB12,
// while lower case passed directly is refused.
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

// Passing each field through csvField keeps a comma or quote in a name from splitting the row.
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
  // Runs from the last slot down, so that each pair is copied before it is overwritten; counting
  // up would spread slot 1 over all of them. The pair in the last slot drops out.
  for (int k = kScoreSlots - 1; k >= 1; --k) {
    record.scores[static_cast<std::size_t>(k)] = record.scores[static_cast<std::size_t>(k - 1)];
    record.ratings[static_cast<std::size_t>(k)] = record.ratings[static_cast<std::size_t>(k - 1)];
  }
  record.scores[0] = static_cast<std::int16_t>(score);
  record.ratings[0] = Float32::of(rating);
  record.newScore = static_cast<std::int16_t>(score);
  record.newRating = Float32::of(rating);
  // The count goes on past the 20 slots held and stops at 32767, where one more would not fit its
  // 16 bits.
  record.totalScores = static_cast<std::int16_t>(std::min<int>(record.totalScores + 1, 32767));
}

// The same, and the classic handicap computed as score entry computes it.
void enterClassicScore(GolferRecord& record, int score, float rating) {
  shiftInScore(record, score, rating);
  ScoreTable table;
  // Loaded after the shift, so that the new score takes part; the count passed below already
  // includes it too.
  loadScoreTable(record, table);
  record.handicap = Float32::of(computeHandicap(table, record.totalScores));
}

// A differential made of two nines stands for two rounds. Three differentials, one of them such a
// pair, and a waiting nine give 1 + 1 + 1 + 2 = 5.
int heldRounds(const world::Standing& s) {
  int n = s.waitingNine ? 1 : 0;
  for (const world::Differential& d : s.differentials) n += d.secondRound >= 0 ? 2 : 1;
  return n;
}

}  // namespace

namespace {

// One field from text at i into field: quoted or not, up to the comma or
// line end after it (i is left there); line counts the line ends passed.
platform::Status readField(std::string_view text, std::size_t& i, int& line, std::string& field,
                           std::string_view fileName, int rowLine) {
  field.clear();
  // At the end of the text this branch gives an empty field, so a text ending in a comma still has
  // its last field.
  if (i >= text.size() || text[i] != '"') {
    const std::size_t end = text.find_first_of(",\r\n\"", i);
    const std::size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop < text.size() && text[stop] == '"') {
      return platform::Status::failure(where(fileName, line) + "a quote inside an unquoted field");
    }
    field.assign(text.substr(i, stop - i));
    i = stop;
    return {};
  }
  for (++i;;) {
    // Names the line the row began on, because line has by now moved on to the end of the text.
    if (i >= text.size()) return platform::Status::failure(where(fileName, rowLine) + "a quoted field is not closed");
    if (text[i] == '"') {
      // A doubled quote stands for one: "A""B" is read as A"B. Looking ahead one character tells
      // it from the closing quote.
      if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        i += 2;
        continue;
      }
      ++i;
      break;
    }
    // Only LF is counted, so a CR LF inside the quotes counts as one line.
    if (text[i] == '\n') ++line;
    field += text[i++];
  }
  // Even a blank after the closing quote is refused; only a comma, a line end or the end of the
  // text may follow.
  if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
    return platform::Status::failure(where(fileName, line) + "text after a closing quote");
  }
  return {};
}

// Steps past the comma or line end after a field; true when it ended the
// row.
bool passFieldEnd(std::string_view text, std::size_t& i, int& line) {
  if (i < text.size() && text[i] == ',') {
    ++i;
    return false;
  }
  // CR LF, CR alone and LF alone each end one line. The end of the text gets here as well, so a
  // last row without a line end is still completed.
  if (i < text.size() && text[i] == '\r') ++i;
  if (i < text.size() && text[i] == '\n') ++i;
  ++line;
  return true;
}

}  // namespace

platform::Status forEachCsvRow(std::string_view text, std::string_view fileName,
                               const std::function<platform::Status(const CsvRow&)>& each) {
  // Skips the UTF-8 byte order mark, which would otherwise become part of the first column's name
  // and make that column seem missing.
  std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  int line = 1;
  // One row serves for the whole text and is overwritten each time, so each must copy whatever it
  // keeps.
  CsvRow row;
  while (i < text.size()) {
    // Taken before the fields are read, as a quoted field may run over several lines; messages
    // then name the line the row starts on.
    row.line = line;
    std::size_t used = 0;  // fields of row in use; the others keep their room
    for (bool rowDone = false; !rowDone;) {
      if (used == row.fields.size()) row.fields.emplace_back();
      if (platform::Status read = readField(text, i, line, row.fields[used++], fileName, row.line); !read) {
        return read;
      }
      rowDone = passFieldEnd(text, i, line);
    }
    // A line with nothing on it is no row.
    if (used == 1 && row.fields[0].empty()) continue;
    const std::size_t room = row.fields.size();
    // Fields left from a longer earlier row must not be seen by each, which may check their
    // number. After the call the vector gets its old length back, with empty strings at the end.
    row.fields.resize(used);
    if (platform::Status taken = each(row); !taken) return taken;
    row.fields.resize(room);
  }
  return {};
}

platform::Result<std::vector<CsvRow>> parseCsv(std::string_view text, std::string_view fileName) {
  std::vector<CsvRow> rows;
  const platform::Status parsed = forEachCsvRow(text, fileName, [&](const CsvRow& row) {
    // Copied, because the scanner fills the same row again for the next line.
    rows.push_back(row);
    return platform::Status();
  });
  if (!parsed) return parsed;
  return rows;
}

// Text without a comma, quote or line end comes back as it is. Otherwise it is quoted with its
// quotes doubled, A"B becoming "A""B", which is the form readField undoes.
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

// The order must be that of Column, whose values index both this table and at_; a new column goes
// into both at the same place.
constexpr const char* kColumns[] = {"password", "last_name",     "first_name",   "date", "holes",
                                    "score",    "course_rating", "slope_rating", "pcc"};
enum Column { kPassword, kLastName, kFirstName, kDate, kHoles, kScore, kRating, kSlope, kPcc, kColumnCount };

// The rows of an import file, read one at a time: the header's columns,
// then each row checked into out.
class ScoreRowReader {
 public:
  ScoreRowReader(std::string_view fileName, bool worldRules, bool nineHoleCourse)
      : fileName_(fileName), worldRules_(worldRules), nineHoleCourse_(nineHoleCourse) {}

  // A refused header fails the whole scan, so no score row is ever read against a half-filled at_.
  platform::Status take(const CsvRow& row) {
    if (!headerSeen_) {
      headerSeen_ = true;
      return header(row);
    }
    return scoreRow(row);
  }
  bool headerSeen() const { return headerSeen_; }
  ScoreRows out;

 private:
  // Columns may stand in any order, and one with an unknown name is ignored, though counted in
  // headerFields_. Names must match in lower case. Only pcc may be absent; slope_rating is
  // required under classic rules too, although its values are then not looked at.
  platform::Status header(const CsvRow& row) {
    headerFields_ = row.fields.size();
    for (int c = 0; c < kColumnCount; ++c) {
      at_[c] = -1;
      for (std::size_t f = 0; f < row.fields.size(); ++f) {
        if (trimmed(row.fields[f]) != kColumns[c]) continue;
        if (at_[c] >= 0) return refuse(row, c, "the column is named twice");
        at_[c] = static_cast<int>(f);
      }
      if (at_[c] < 0 && c != kPcc) return refuse(row, c, "the column is missing");
    }
    return {};
  }

  platform::Status refuse(const CsvRow& row, int column, const std::string& why) const {
    // For example "scores.csv:7: holes: must be 9 or 18".
    return platform::Status::failure(where(fileName_, row.line) + kColumns[column] + ": " + why);
  }

  std::string_view field(const CsvRow& row, int column) const {
    // A column the header lacks reads as an empty field. The index is within the row because
    // scoreRow has already compared the number of fields with the header's.
    return at_[column] < 0 ? std::string_view() : trimmed(row.fields[static_cast<std::size_t>(at_[column])]);
  }

  platform::Status scoreRow(const CsvRow& row) {
    if (row.fields.size() != headerFields_) {
      return platform::Status::failure(where(fileName_, row.line) + "the row has " + std::to_string(row.fields.size()) +
                                       " fields, the header " + std::to_string(headerFields_));
    }
    ScoreRow s;
    s.line = row.line;
    if (platform::Status named = golfer(row, s); !named) return named;
    if (platform::Status played = round(row, s); !played) return played;
    // Reached only when the whole row passed. A golfer added for a row that then fails does no
    // harm, as readScoreRows gives out nothing after a failure.
    out.rows.push_back(s);
    return {};
  }

  // The password and names, the same on every row of one password.
  platform::Status golfer(const CsvRow& row, ScoreRow& s) {
    // The capitals are the key, so ab1 and AB1 are one golfer.
    password_ = upper(field(row, kPassword));
    if (platform::Status ok = checkPassword(password_); !ok) return refuse(row, kPassword, ok.why());
    lastName_ = upper(field(row, kLastName));
    if (platform::Status ok = checkName(lastName_, 18); !ok) return refuse(row, kLastName, ok.why());
    firstName_ = upper(field(row, kFirstName));
    if (platform::Status ok = checkName(firstName_, 12); !ok) return refuse(row, kFirstName, ok.why());
    // The number offered is the next free position in out.golfers and is taken only if the
    // password is new. Golfers are thus numbered from 0 in the order the file first names them,
    // which recordsOf relies on.
    const auto [known, added] = golferOf_.try_emplace(password_, static_cast<int>(out.golfers.size()));
    s.golfer = known->second;
    if (added) {
      out.golfers.push_back({password_, lastName_, firstName_, row.line});
      return {};
    }
    const ScoreGolfer& g = out.golfers[static_cast<std::size_t>(known->second)];
    const std::string first = " on line " + std::to_string(g.line);
    // A second name under one password stops the import instead of mixing two people's scores; the
    // message points to the line that named the first.
    if (g.lastName != lastName_) return refuse(row, kLastName, "password " + password_ + " is " + g.lastName + first);
    if (g.firstName != firstName_) {
      return refuse(row, kFirstName, "password " + password_ + " is " + g.firstName + first);
    }
    return {};
  }

  // The date, holes, score, rating, slope and PCC, each within its range.
  platform::Status round(const CsvRow& row, ScoreRow& s) const {
    const auto date = world::parseDay(field(row, kDate));
    if (!date)
      return refuse(row, kDate, "\"" + std::string(field(row, kDate)) + "\" is no date of the form YYYY-MM-DD");
    s.date = *date;
    const auto holes = platform::wholeNumberOf<int>(field(row, kHoles));
    if (!holes || (*holes != 9 && *holes != 18)) return refuse(row, kHoles, "must be 9 or 18");
    s.holes = static_cast<std::int8_t>(*holes);
    const bool nine = s.holes == 9;
    // Classic posting stores just the score and rating in a slot, not the number of holes, so all
    // rows must match the one length the club plays.
    if (!worldRules_ && nine != nineHoleCourse_) {
      return refuse(row, kHoles,
                    std::string("the club's classic scores are ") + (nineHoleCourse_ ? "nine" : "18") + "-hole scores");
    }
    const int lowScore = nine ? 28 : 54;
    const int highScore = nine ? 68 : 134;
    const auto score = platform::wholeNumberOf<int>(field(row, kScore));
    // Both limits are allowed: nine holes accept 28 and 68 but refuse 27 and 69.
    if (!score || *score < lowScore || *score > highScore) {
      return refuse(row, kScore,
                    "must be a whole number from " + std::to_string(lowScore) + " to " + std::to_string(highScore));
    }
    s.score = static_cast<std::int16_t>(*score);
    const int lowRating = nine ? world::kLowestRating9 : world::kLowestRating18;
    const int highRating = nine ? world::kHighestRating9 : world::kHighestRating18;
    // Ratings are handled in whole tenths, 70.3 as 703, so the limits compare exactly.
    const auto rating = parseTenths(field(row, kRating));
    if (!rating || *rating < lowRating || *rating > highRating) {
      return refuse(row, kRating,
                    "must be " + tenthsText(lowRating) + " to " + tenthsText(highRating) + " with at most one decimal");
    }
    s.ratingTenths = static_cast<std::int16_t>(*rating);
    return slopeAndPcc(row, s);
  }

  platform::Status slopeAndPcc(const CsvRow& row, ScoreRow& s) const {
    // Under classic rules the slope field may hold anything, and s.slope keeps its default.
    if (worldRules_) {
      const auto slope = platform::wholeNumberOf<int>(field(row, kSlope));
      if (!slope || *slope < world::kLowestSlope || *slope > world::kHighestSlope) {
        return refuse(row, kSlope,
                      "must be a whole number from " + std::to_string(world::kLowestSlope) + " to " +
                          std::to_string(world::kHighestSlope));
      }
      s.slope = static_cast<std::int16_t>(*slope);
    }
    // An empty field and a missing column are treated alike: s.pcc keeps its default. A value
    // given is checked under both sets of rules.
    if (!field(row, kPcc).empty()) {
      const auto pcc = platform::wholeNumberOf<int>(field(row, kPcc));
      if (!pcc || *pcc < world::kLowestPcc || *pcc > world::kHighestPcc) return refuse(row, kPcc, "must be -1 to 3");
      s.pcc = static_cast<std::int8_t>(*pcc);
    }
    return {};
  }

  // A view, so the name must outlive the reader.
  std::string_view fileName_;
  bool worldRules_;
  bool nineHoleCourse_;
  bool headerSeen_ = false;
  std::size_t headerFields_ = 0;
  // For each Column, the position of its field in a row, or -1 when the header does not name it.
  int at_[kColumnCount] = {};
  // From password to position in out.golfers.
  std::unordered_map<std::string, int> golferOf_;
  std::string password_, lastName_, firstName_;
};

}  // namespace

platform::Result<ScoreRows> readScoreRows(std::string_view text, std::string_view fileName, bool worldRules,
                                          bool nineHoleCourse) {
  ScoreRowReader reader(fileName, worldRules, nineHoleCourse);
  const platform::Status read = forEachCsvRow(text, fileName, [&](const CsvRow& row) { return reader.take(row); });
  if (!read) return read;
  // Reached when the text is empty or has blank lines only. A header with no rows under it
  // succeeds and gives no scores.
  if (!reader.headerSeen()) return platform::Status::failure(std::string(fileName) + ": no header row");
  return std::move(reader.out);
}

namespace {

// The record of each golfer of the file, registered when new (counted in
// registered), in the order the file first names them.
platform::Result<std::vector<std::size_t>> recordsOf(std::vector<GolferRecord>& records, const ScoreRows& rows,
                                                     std::string_view registrationDate, std::string_view fileName,
                                                     int& registered) {
  std::unordered_map<std::string, std::size_t> byPassword;
  byPassword.reserve(records.size() + rows.golfers.size());
  // emplace leaves an entry already there, so of two records with the same password the earlier
  // one gets the scores.
  for (std::size_t i = 0; i < records.size(); ++i) byPassword.emplace(records[i].password.trimmed(), i);
  std::vector<std::size_t> recordOf;
  recordOf.reserve(rows.golfers.size());
  for (const ScoreGolfer& g : rows.golfers) {
    auto it = byPassword.find(g.password);
    if (it == byPassword.end()) {
      const std::size_t recordNumber = records.size() + 1;
      // The new card number is the record number plus 1. With 32765 records held, the next is
      // record 32766 with card 32767 and is accepted; the one after it is refused.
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
    // The password alone finds the record and the names confirm it, so a mistyped password that
    // belongs to someone of another name is refused.
    for (const auto& [column, stored, typed] : {std::tuple{"last_name", golfer.lastName.trimmed(), g.lastName},
                                                std::tuple{"first_name", golfer.firstName.trimmed(), g.firstName}}) {
      if (stored != typed) {
        return platform::Status::failure(where(fileName, g.line) + column + ": password " + g.password +
                                         " belongs to " + stored);
      }
    }
    // A position rather than a pointer, since registering a later golfer can move the records in
    // memory.
    recordOf.push_back(it->second);
  }
  return recordOf;
}

// One golfer's rows, in order, posted to the record (and in today's rules
// to the golfer's rounds and entry).
void postRows(GolferRecord& record, HandicapEntries& entries, const ClubHandicap& club,
              std::span<const ScoreRow* const> rows) {
  // Copied before the first score changes anything, because putGolfer is given the record both as
  // it was and as it became.
  const GolferRecord before = record;
  world::Golfer golfer;
  if (club.world()) golfer = golferOf(entries, record, club);
  for (const ScoreRow* row : rows) {
    const float rating = static_cast<float>(row->ratingTenths / 10.0);
    if (!club.world()) {
      // Computes the handicap anew for each row, so the record ends with the one that follows its
      // last score.
      enterClassicScore(record, row->score, rating);
      continue;
    }
    // The slots as score entry fills them; the handicap field takes the
    // index once all the golfer's rows are posted.
    shiftInScore(record, row->score, rating);
    // The import has no tee column, so the round's tee keeps its default.
    world::Round r;
    r.date = row->date;
    r.holes = row->holes == 9 ? world::Holes::nine : world::Holes::eighteen;
    r.score = row->score;
    r.ratingTenths = row->ratingTenths;
    r.slope = row->slope;
    r.pcc = row->pcc;
    world::post(golfer, r);
  }
  if (club.world()) {
    // Set before putGolfer, which must be given the record in its final state.
    record.handicap = indexField(world::standingOf(golfer).index);
    putGolfer(entries, &before, record, golfer);
  }
}

}  // namespace

platform::Result<ImportCount> importScores(std::vector<GolferRecord>& records, HandicapEntries& entries,
                                           const ClubHandicap& club, const ScoreRows& rows,
                                           std::string_view registrationDate, std::string_view fileName) {
  ImportCount count;
  const platform::Result<std::vector<std::size_t>> recordOf =
      recordsOf(records, rows, registrationDate, fileName, count.registered);
  // A refusal comes before any score is posted, but golfers registered up to that point are
  // already in records.
  if (!recordOf) return recordOf.status();
  // Each golfer's rows in date order, rows of one date in the file's order.
  std::vector<const ScoreRow*> ordered;
  ordered.reserve(rows.rows.size());
  for (const ScoreRow& row : rows.rows) ordered.push_back(&row);
  // Golfer 1 on the 2nd, golfer 0 on the 5th and golfer 0 on the 3rd come out as golfer 0 on the
  // 3rd, then the 5th, then golfer 1. Date order matters because each posting takes slot 1, which
  // the latest row must hold at the end.
  std::stable_sort(ordered.begin(), ordered.end(), [](const ScoreRow* a, const ScoreRow* b) {
    return a->golfer != b->golfer ? a->golfer < b->golfer : a->date < b->date;
  });
  // Each pass takes one golfer's run, from up to but not including to. Golfers 0, 0, 1 give the
  // runs 0 to 2 and 2 to 3, counted as 2 golfers and 3 scores.
  for (std::size_t from = 0; from < ordered.size();) {
    std::size_t to = from;
    while (to < ordered.size() && ordered[to]->golfer == ordered[from]->golfer) ++to;
    ++count.golfers;
    postRows(records[(*recordOf)[static_cast<std::size_t>(ordered[from]->golfer)]], entries, club,
             std::span(ordered).subspan(from, to - from));
    count.scores += static_cast<int>(to - from);
    from = to;
  }
  return count;
}

namespace {
// 1,048,576 bytes: once the buffer holds this much, it goes to the sink.
constexpr std::size_t kSinkBlock = 1 << 20;

// Its sink shows what the exporters expect of one: take the text, empty it and return true. They
// go on appending to the same string, so a sink that left it full would be handed the same rows
// again.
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

std::string exportScores(const std::vector<GolferRecord>& records, const HandicapEntries& entries,
                         const ClubHandicap& club, bool nineHoleCourse) {
  return whole([&](const CsvSink& sink) { return exportScores(records, entries, club, nineHoleCourse, sink); });
}

bool exportGolfers(const std::vector<GolferRecord>& records, const HandicapEntries& entries, const ClubHandicap& club,
                   const CsvSink& sink) {
  std::string out;
  // The room beyond the block is for the row that crosses the limit, sparing the buffer a
  // reallocation.
  out.reserve(kSinkBlock + 4096);
  appendRow(out, {"password", "last_name", "first_name", "card", "handicap_index", "low_index", "scores"});
  for (const GolferRecord& record : records) {
    std::string index;
    std::string low;
    // The count can pass the slots held: 35 is shown as 20, and a negative count as 0.
    int scores = std::clamp<int>(record.totalScores, 0, kScoreSlots);
    if (club.world()) {
      const world::Golfer golfer = golferOf(entries, record, club);
      const world::Standing s = world::standingOf(golfer);
      if (s.index) index = tenthsText(*s.index);
      if (s.low) low = tenthsText(*s.low);
      scores = heldRounds(s);
    } else if (record.totalScores > 0) {
      // Without a score the field stays empty instead of showing a handicap of 0.00; low_index
      // stays empty under classic rules.
      index = twoDecimals(record.handicap.value());
    }
    appendRow(out, {record.password.trimmed(), record.lastName.trimmed(), record.firstName.trimmed(),
                    std::to_string(record.cardNumber), index, low, std::to_string(scores)});
    if (out.size() >= kSinkBlock && !sink(out)) return false;
  }
  // The text may be empty here, when the last golfer's row filled a block, so a sink must accept
  // that.
  return sink(out);
}

namespace {

// The classic differentials of a record: score - rating, rounded half to
// even, the lowest 10 (of the newest 20) counting; oldest first.
void appendClassicRows(std::string& out, const GolferRecord& record, bool nineHoleCourse) {
  const std::string password = record.password.trimmed();
  const std::string last = record.lastName.trimmed();
  const std::string first = record.firstName.trimmed();
  const int held = std::clamp<int>(record.totalScores, 0, kScoreSlots);
  std::vector<std::pair<int, int>> diffs;  // value, slot
  for (int k = held; k >= 1; --k) {
    const double d = static_cast<double>(static_cast<float>(record.score(k)) - record.rating(k).value());
    // With the default rounding mode, 85 - 72.5 = 12.5 gives 12 and 86 - 72.5 = 13.5 gives 14. A
    // rating that is no finite number has no valid conversion to int, so its differential becomes
    // 32767 and sorts last.
    diffs.emplace_back(std::isfinite(d) ? static_cast<int>(std::nearbyint(d)) : 32767, k);
  }
  std::vector<std::pair<int, int>> sorted = diffs;
  // Works on a copy, so diffs keeps the order of the rows. Being stable, it puts the older of two
  // equal differentials first, and that one takes the tenth place if only one fits.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto a, auto b) { return a.first < b.first; });
  // Indexed by slot number from 1, hence the extra element; element 0 is not used.
  std::vector<bool> counting(kScoreSlots + 1, false);
  for (std::size_t i = 0; i < sorted.size() && i < 10; ++i) counting[static_cast<std::size_t>(sorted[i].second)] = true;
  for (const auto& [value, k] : diffs) {
    char rating[32];
    std::snprintf(rating, sizeof rating, "%.1f", static_cast<double>(record.rating(k).value()));
    // Date, slope, reduction and tee are left empty, so that classic rows keep the 13 columns of
    // the header.
    appendRow(out, {password, last, first, "", nineHoleCourse ? "9" : "18", std::to_string(record.score(k)), rating, "",
                    "0", std::to_string(value), counting[static_cast<std::size_t>(k)] ? "Y" : "N", "", ""});
  }
}

// One row per 18-hole differential held; a pair of nines as one row.
void appendWorldRows(std::string& out, const GolferRecord& record, const world::Golfer& golfer) {
  const std::string password = record.password.trimmed();
  const std::string last = record.lastName.trimmed();
  const std::string first = record.firstName.trimmed();
  const world::Standing s = world::standingOf(golfer);
  // A nine still waiting for its partner gets no row here, though heldRounds counts it.
  for (const world::Differential& d : s.differentials) {
    const world::Round& a = golfer.rounds[static_cast<std::size_t>(d.firstRound)];
    int score = a.score;
    int rating = a.ratingTenths;
    int slope = a.slope;
    int pcc = int{a.pcc};
    std::string tee(a.tee.view());
    // A negative secondRound means the differential comes from one round. For a pair, scores and
    // ratings add up: 41 and 44 at 35.1 and 35.4 give 85 at 70.5.
    if (d.secondRound >= 0) {
      const world::Round& b = golfer.rounds[static_cast<std::size_t>(d.secondRound)];
      score += b.score;
      rating += b.ratingTenths;
      // The mean, with a half rounded up: 113 and 120 give 234 / 2 = 117.
      slope = (a.slope + b.slope + 1) / 2;
      pcc = std::max(int{a.pcc}, int{b.pcc});
      // Two nines from different tees have no single tee to name, so the field is left empty.
      if (b.tee.view() != tee) tee.clear();
    }
    appendRow(out, {password, last, first, world::formatDay(d.date), "18", std::to_string(score), tenthsText(rating),
                    std::to_string(slope), std::to_string(pcc), tenthsText(d.rounded), d.counting ? "Y" : "N",
                    tenthsText(d.reduction), tee});
  }
}

}  // namespace

bool exportScores(const std::vector<GolferRecord>& records, const HandicapEntries& entries, const ClubHandicap& club,
                  bool nineHoleCourse, const CsvSink& sink) {
  std::string out;
  out.reserve(kSinkBlock + 8192);
  appendRow(out, {"password", "last_name", "first_name", "date", "holes", "score", "course_rating", "slope_rating",
                  "pcc", "differential", "counting", "reduction", "tee"});
  for (const GolferRecord& record : records) {
    // Checked before each golfer, so one golfer's rows can carry the buffer past the block size;
    // the last golfer's rows go out with the final call.
    if (out.size() >= kSinkBlock && !sink(out)) return false;
    if (club.world()) {
      appendWorldRows(out, record, golferOf(entries, record, club));
    } else {
      appendClassicRows(out, record, nineHoleCourse);
    }
  }
  return sink(out);
}

}  // namespace kiosk
