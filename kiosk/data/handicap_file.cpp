/*
 * Stores each golfer's rounds under the world rules in a text file beside the golfer records, and
 * works out how a record stands under those rules. The text has a header line and then a group of
 * lines per golfer, written by appendEntry and read back by HandicapDecoder. An entry holds a
 * current and sometimes a previous state, each stamped with a hash of the record's score bytes,
 * and storedGolfer uses a state only when its stamp fits the record in hand. When none fits, the
 * rounds are rebuilt from the record's classic score slots.
 */
#include "kiosk/data/handicap_file.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <algorithm>
#include <cmath>

#include "platform/numbers.h"

namespace kiosk {
namespace {

constexpr std::string_view kHeader = "PARDESK-HANDICAP 1";

// Escapes everything but ASCII letters, digits, hyphen and apostrophe as % and two hex digits, so
// the result never holds a space or a line end, on which the decoder splits: a space becomes %20.
void appendText(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '\'') {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<std::string> readText(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return std::nullopt;
    const int hi = hexDigit(text[i + 1]);
    const int lo = hexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// Cuts off the text up to the next space and drops just that one space, so a blank password,
// written as nothing between two spaces, comes back as an empty word. Without a space the whole
// rest is the word.
std::string_view nextWord(std::string_view& rest) {
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return word;
}

char holesLetter(world::Holes h) {
  switch (h) {
    case world::Holes::front: return 'f';
    case world::Holes::back: return 'b';
    case world::Holes::nine: return 'n';
    case world::Holes::eighteen: break;
  }
  return 'e';
}

std::optional<world::Holes> holesOf(std::string_view letter) {
  if (letter == "e") return world::Holes::eighteen;
  if (letter == "f") return world::Holes::front;
  if (letter == "b") return world::Holes::back;
  if (letter == "n") return world::Holes::nine;
  return std::nullopt;
}

void appendHex(std::string& out, std::uint64_t value, int digits) {
  char text[20];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  out += text;
}

void appendState(std::string& out, const HandicapState& state) {
  out += "S ";
  appendHex(out, state.stamp, 16);
  out += '\n';
  for (const world::Round& r : state.golfer.rounds) {
    out += "R ";
    out += world::formatDay(r.date);
    out += ' ';
    out += holesLetter(r.holes);
    for (const int v : {int{r.score}, int{r.ratingTenths}, int{r.slope}, int{r.pcc}, int{r.reduction}}) {
      out += ' ';
      out += std::to_string(v);
    }
    out += ' ';
    if (r.tee.empty()) {
      // A tee really named '*' is written as %2A, so this mark cannot be mistaken for a name.
      out += '*';
    } else {
      appendText(out, r.tee);
    }
    out += '\n';
  }
  for (const world::Revision& v : state.golfer.history) {
    out += "I ";
    out += world::formatDay(v.date);
    out += ' ';
    out += std::to_string(v.index);
    out += '\n';
  }
}

bool matches(const HandicapState& state, std::uint64_t stamp) { return state.stamp == stamp; }

}  // namespace

// A new password or card number gives the golfer a new key, which is why putGolfer looks up the
// record as it was and stores under the record as it is.
HandicapKey handicapKey(const GolferRecord& record) { return {record.password.trimmed(), record.cardNumber}; }

// Hashes the encoded bytes by an exclusive or and a multiplication for each, wrapping at 64 bits.
// The stamps are saved in the file, so changing the constants, the range or the record's encoding
// would leave the saved states unmatched.
std::uint64_t scoreStamp(const GolferRecord& record) {
  const RecordBytes bytes = encodeRecord(record);
  std::uint64_t hash = 14695981039346656037ULL;
  // Starts at totalScores, so the handicap and all slots count; a changed name, start date or
  // deletion mark leaves the stamp as it is.
  for (std::size_t i = 51; i < kRecordSize; ++i) {
    hash ^= static_cast<unsigned char>(bytes[i]);
    hash *= 1099511628211ULL;
  }
  return hash;
}

namespace {

// About the bytes of the entries encoded: room reserved once.
std::size_t encodedSize(const HandicapEntries& entries) {
  std::size_t size = kHeader.size() + 1;
  for (const auto& [key, entry] : entries) {
    const auto stateSize = [](const HandicapState& s) {
      return 20 + s.golfer.rounds.size() * 44 + s.golfer.history.size() * 18;
    };
    size += 24 + key.password.size() + stateSize(entry.current) + (entry.previous ? stateSize(*entry.previous) : 0);
  }
  return size;
}

void appendEntry(std::string& out, const HandicapKey& key, const HandicapEntry& entry) {
  out += "G ";
  appendText(out, key.password);
  out += ' ';
  out += std::to_string(key.card);
  out += '\n';
  // The K line has to come before the first S line, or the decoder refuses it.
  if (entry.classicHandicap) {
    out += "K ";
    appendHex(out, *entry.classicHandicap, 8);
    out += '\n';
  }
  // The order matters: the decoder takes a golfer's first S line as the current state and the
  // second as the previous one.
  appendState(out, entry.current);
  if (entry.previous) appendState(out, *entry.previous);
}

}  // namespace

std::string encodeHandicapFile(const HandicapEntries& entries) {
  std::string out;
  out.reserve(encodedSize(entries));
  out += kHeader;
  out += '\n';
  for (const auto& [key, entry] : entries) appendEntry(out, key, entry);
  return out;
}

std::string encodeHandicapFile(HandicapEntries&& entries) {
  std::string out;
  out.reserve(encodedSize(entries));
  out += kHeader;
  out += '\n';
  // Each entry goes once it is written, so the text and the entries are not
  // both held whole.
  while (!entries.empty()) {
    appendEntry(out, entries.begin()->first, entries.begin()->second);
    entries.erase(entries.begin());
  }
  return out;
}

// Reads the file's lines as they come, a block of whole lines at a time, so
// that the whole text need not be held beside what it decodes to.
class HandicapDecoder {
 public:
  // Needs whole lines: a piece without a line end is taken as a complete line, so a line split
  // over two calls would be read as two. The line number runs on from call to call.
  platform::Status feed(std::string_view text);
  // Moves the entries out, so it is called once, after the last feed(). No line at all is a
  // failure, while the header alone gives an empty set.
  platform::Result<HandicapEntries> finish() {
    if (lineNumber == 0) return platform::Status::failure(std::string(kHandicapFileName) + " is empty");
    return std::move(entries);
  }

 private:
  // Each kind of line; false when it is damaged.
  bool line(std::string_view rest);
  bool golferLine(std::string_view rest);
  bool stateLine(std::string_view rest);
  bool roundLine(std::string_view rest);

  HandicapEntries entries;
  int lineNumber = 0;
  // Both pointers lead into entries. entry is null before the first G line, and state is null from
  // a G line to its first S line, which is how lines out of order are noticed.
  HandicapEntry* entry = nullptr;
  HandicapState* state = nullptr;
};

std::optional<world::Round> decodeRound(std::string_view rest) {
  world::Round r;
  const auto date = world::parseDay(nextWord(rest));
  const auto holes = holesOf(nextWord(rest));
  if (!date || !holes) return std::nullopt;
  r.date = *date;
  r.holes = *holes;
  int values[5];
  for (int& v : values) {
    const auto n = platform::wholeNumberOf<int>(nextWord(rest));
    // Bounded before the casts to 16 bits, which would otherwise turn 70000 into 4464.
    if (!n || *n < -9999 || *n > 9999) return std::nullopt;
    v = *n;
  }
  r.score = static_cast<std::int16_t>(values[0]);
  r.ratingTenths = static_cast<std::int16_t>(values[1]);
  r.slope = static_cast<std::int16_t>(values[2]);
  if (values[3] < world::kLowestPcc || values[3] > world::kHighestPcc) return std::nullopt;
  r.pcc = static_cast<std::int8_t>(values[3]);
  r.reduction = static_cast<std::int16_t>(values[4]);
  if (r.slope < world::kLowestSlope || r.slope > world::kHighestSlope) return std::nullopt;
  if (rest != "*") {
    const auto tee = readText(rest);
    if (!tee || tee->empty() || tee->size() > world::TeeName::kLongest) return std::nullopt;
    r.tee = *tee;
  }
  return r;
}

bool HandicapDecoder::golferLine(std::string_view rest) {
  const auto password = readText(nextWord(rest));
  const auto card = platform::wholeNumberOf<std::int16_t>(rest);
  if (!password || !card) return false;
  const auto [at, added] = entries.try_emplace(HandicapKey{*password, *card});
  if (!added) return false;
  entry = &at->second;
  // Otherwise the next S line would be stored as this golfer's previous state, leaving the current
  // one unset.
  state = nullptr;
  return true;
}

bool HandicapDecoder::stateLine(std::string_view rest) {
  const auto stamp = platform::wholeNumberOf<std::uint64_t>(rest, 16);
  if (!entry || !stamp || entry->previous) return false;
  if (!state) {
    state = &entry->current;
  } else {
    entry->previous.emplace();
    state = &*entry->previous;
  }
  state->stamp = *stamp;
  return true;
}

bool HandicapDecoder::roundLine(std::string_view rest) {
  const std::optional<world::Round> r = decodeRound(rest);
  if (!state || !r) return false;
  // Rounds have to come oldest first; equal dates pass, as the rounds taken over at a switch all
  // share one day.
  if (!state->golfer.rounds.empty() && state->golfer.rounds.back().date > r->date) return false;
  state->golfer.rounds.push_back(*r);
  return true;
}

bool HandicapDecoder::line(std::string_view rest) {
  const std::string_view kind = nextWord(rest);
  if (kind == "G") return golferLine(rest);
  if (kind == "S") return stateLine(rest);
  if (kind == "R") return roundLine(rest);
  if (kind == "K") {
    const auto bits = platform::wholeNumberOf<std::uint32_t>(rest, 16);
    if (!entry || state || !bits) return false;
    entry->classicHandicap = *bits;
    return true;
  }
  if (kind == "I") {
    const auto date = world::parseDay(nextWord(rest));
    const auto index = platform::wholeNumberOf<int>(rest);
    if (!state || !date || !index) return false;
    state->golfer.history.push_back({*date, *index});
    return true;
  }
  return kind.empty();
}

platform::Status HandicapDecoder::feed(std::string_view text) {
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view rest = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (lineNumber == 1 ? rest != kHeader : !line(rest)) {
      return platform::Status::failure(std::string(kHandicapFileName) + " is damaged in line " +
                                       std::to_string(lineNumber));
    }
  }
  return {};
}

platform::Result<HandicapEntries> decodeHandicapFile(std::string_view text) {
  HandicapDecoder decoder;
  if (platform::Status fed = decoder.feed(text); !fed) return fed;
  return decoder.finish();
}

platform::Result<HandicapEntries> loadHandicapFile(platform::FileSystem& files) {
  if (!files.exists(kHandicapFileName)) return HandicapEntries{};
  const auto cannotRead = [](const std::string& why) {
    return platform::Status::failure("cannot read " + std::string(kHandicapFileName) + " (" + why + ")");
  };
  auto file = files.openRandom(kHandicapFileName);
  if (!file) return cannotRead(file.why());
  const platform::Result<std::uint64_t> size = (*file)->size();
  if (!size) return cannotRead(size.why());
  HandicapDecoder decoder;
  constexpr std::uint64_t kBlock = 1 << 20;
  std::string block;
  std::string carried;  // the start of a line the last block cut
  // Each pass feeds what was carried together with the block up to its last line end, and then
  // carries the remainder. A line cut into "G AB" and " 12" is thus fed once, as "G AB 12". A
  // block without any line end is carried whole.
  for (std::uint64_t at = 0; at < *size; at += kBlock) {
    block.resize(static_cast<std::size_t>(std::min(kBlock, *size - at)));
    if (platform::Status read = (*file)->readAt(at, block); !read) return cannotRead(read.why());
    const std::size_t lastEnd = block.rfind('\n');
    if (lastEnd == std::string::npos) {
      carried += block;
      continue;
    }
    carried.append(block, 0, lastEnd + 1);
    if (platform::Status fed = decoder.feed(carried); !fed) return fed;
    carried.assign(block, lastEnd + 1);
  }
  // The last line may lack its line end; with nothing carried this feeds an empty text and does
  // nothing.
  if (platform::Status fed = decoder.feed(carried); !fed) return fed;
  return decoder.finish();
}

platform::Status saveHandicapFile(platform::FileSystem& files, const HandicapEntries& entries) {
  platform::Status saved =
      files.replace(kHandicapFileName, encodeHandicapFile(entries), platform::FileAccess::ownerAndGroup);
  if (saved) return saved;
  return platform::Status::failure("cannot write " + std::string(kHandicapFileName) + " (" + saved.why() + ")");
}

// The pointer leads into entries and holds until that entry is changed or erased. Null means that
// there is no entry or that neither state fits the record; golferOf and worldView then fall back
// to the classic slots.
const world::Golfer* storedGolfer(const HandicapEntries& entries, const GolferRecord& record) {
  const auto it = entries.find(handicapKey(record));
  if (it == entries.end()) return nullptr;
  const std::uint64_t stamp = scoreStamp(record);
  if (matches(it->second.current, stamp)) return &it->second.current.golfer;
  if (it->second.previous && matches(*it->second.previous, stamp)) return &it->second.previous->golfer;
  return nullptr;
}

// Replaces the entry of before by one for after, keeping the state that fits before as the
// previous one: with the handicap file written ahead of the records, it still serves if the
// records are never replaced. A null before keeps no previous state. golfer must not refer into
// entries, since the old entry may be moved from and erased before golfer is copied.
void putGolfer(HandicapEntries& entries, const GolferRecord* before, const GolferRecord& after,
               const world::Golfer& golfer) {
  HandicapEntry entry;
  if (before) {
    const auto it = entries.find(handicapKey(*before));
    if (it != entries.end()) {
      const std::uint64_t stamp = scoreStamp(*before);
      if (matches(it->second.current, stamp)) {
        entry.previous = std::move(it->second.current);
      } else if (it->second.previous && matches(*it->second.previous, stamp)) {
        entry.previous = std::move(it->second.previous);
      }
      entries.erase(it);
    }
  }
  entry.current = HandicapState{scoreStamp(after), golfer};
  // A record that goes back to bytes it had keeps one state only.
  if (entry.previous && entry.previous->stamp == entry.current.stamp) entry.previous.reset();
  entries[handicapKey(after)] = std::move(entry);
}

// Leaves one state per entry, the one that fits its record, and drops the entries that fit none.
// Of two records with the same key, the first that matches takes the entry and the second finds
// nothing.
void keepMatching(HandicapEntries& entries, const std::vector<GolferRecord>& records) {
  HandicapEntries kept;
  for (const GolferRecord& record : records) {
    const auto it = entries.find(handicapKey(record));
    if (it == entries.end()) continue;
    const std::uint64_t stamp = scoreStamp(record);
    HandicapEntry& e = it->second;
    if (!matches(e.current, stamp)) {
      if (!e.previous || !matches(*e.previous, stamp)) continue;
      e.current = std::move(*e.previous);
    }
    e.previous.reset();
    kept.insert(entries.extract(it));
  }
  entries = std::move(kept);
}

world::Golfer classicRounds(const GolferRecord& record, const ClubHandicap& club, world::Day day) {
  world::Golfer golfer;
  // A count above the twenty slots is held to them, so score(k) stays inside its array; a negative
  // one gives no rounds.
  const int held = std::clamp<int>(record.totalScores, 0, kScoreSlots);
  // Slot 1 is the most recent, so counting down posts the oldest first.
  for (int k = held; k >= 1; --k) {
    world::Round r;
    r.date = day;
    r.score = record.score(k);
    const float rating = record.rating(k).value();
    // The bound keeps ten times the rating within 16 bits; a rating that is not finite, or reaches
    // 3000 either way, counts as 0. A rating of 71.25 gives 712.5, which lround takes to 713.
    r.ratingTenths = std::isfinite(rating) && std::fabs(rating) < 3000.0f
                         ? static_cast<std::int16_t>(std::lround(rating * 10.0f))
                         : std::int16_t{0};
    r.slope = static_cast<std::int16_t>(club.switchSlope());
    world::post(golfer, r);
  }
  return golfer;
}

world::Golfer golferOf(const HandicapEntries& entries, const GolferRecord& record, const ClubHandicap& club) {
  if (const world::Golfer* stored = storedGolfer(entries, record)) return *stored;
  return classicRounds(record, club, club.switched.value_or(today()));
}

Float32 indexField(const std::optional<int>& indexTenths) {
  // 123 tenths become 12.3; a golfer without an index gets 0, the same as an index of 0.
  return Float32::of(indexTenths ? static_cast<float>(*indexTenths) / 10.0f : 0.0f);
}

std::vector<CourseHandicap> courseHandicaps(const ClubHandicap& club, int indexTenths) {
  std::vector<CourseHandicap> out;
  for (const Tee& t : club.tees) {
    out.push_back({t.name, world::Holes::eighteen, world::courseHandicap(indexTenths, t.slope, t.ratingTenths, t.par)});
  }
  return out;
}

WorldView worldView(const HandicapEntries& entries, const GolferRecord& record, const ClubHandicap& club,
                    world::Day day) {
  WorldView view;
  const world::Golfer* stored = storedGolfer(entries, record);
  view.fromClassic = stored == nullptr;
  view.golfer = stored ? *stored : classicRounds(record, club, club.switched.value_or(day));
  view.standing = world::standingOf(view.golfer);
  view.indexToday = world::indexInEffect(view.golfer, day);
  if (view.standing.index) view.courseHandicaps = courseHandicaps(club, *view.standing.index);
  return view;
}

platform::Result<WorldView> loadWorldView(platform::FileSystem& files, const GolferRecord& record, world::Day day) {
  const platform::Result<ClubHandicap> club = loadClubHandicap(files);
  if (!club) return club.status();
  const platform::Result<HandicapEntries> entries = loadHandicapFile(files);
  if (!entries) return entries.status();
  return worldView(*entries, record, *club, day);
}

// Loads the file again only when its identity has changed or cannot be told. The pointer leads to
// the reader's own entries, which the next call may replace; a failed load leaves them as they
// were.
platform::Result<const HandicapEntries*> HandicapReader::entries() {
  if (!files_.exists(kHandicapFileName)) {
    identity_.reset();
    entries_.clear();
    return &entries_;
  }
  // Taken before the load: if the file is replaced in between, the older identity is remembered
  // and the next call loads again, instead of taking older entries for the new file's.
  const platform::Result<platform::FileIdentity> now = files_.identity(kHandicapFileName);
  if (now && identity_ && *now == *identity_) return &entries_;
  platform::Result<HandicapEntries> loaded = loadHandicapFile(files_);
  if (!loaded) return loaded.status();
  entries_ = std::move(*loaded);
  if (now) identity_ = *now;
  return &entries_;
}

world::Day today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const std::chrono::year_month_day ymd{std::chrono::year{local.tm_year + 1900},
                                        std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                        std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
  // Counts days from 1 January 1970 by the local calendar, so the day changes at local midnight; 2
  // January 1970 gives 1.
  return static_cast<world::Day>(std::chrono::sys_days{ymd}.time_since_epoch().count());
}

}  // namespace kiosk
