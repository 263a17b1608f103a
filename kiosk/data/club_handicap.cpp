/*
 * Keeps the club's handicap settings as text, one entry a line, and checks the tees in them.
 * Loading passes the file through decodeClubHandicap, which cuts it into lines for decodeLine and,
 * for tees, decodeTee; saving sends the text of encodeClubHandicap to the file in one replace.
 * Encoder and decoder share no description of the format, so a change to the words or their order
 * must be made in both. Ratings are whole tenths throughout: 723 is 72.3.
 */
#include "kiosk/data/club_handicap.h"

#include "platform/numbers.h"

namespace kiosk {
namespace {

// Takes the word and one space off the front of rest: "72 723 WHITE" gives "72" and leaves "723
// WHITE". Two spaces together give an empty word, which the number fields then refuse. After the
// last word rest is empty.
std::string_view nextWord(std::string_view& rest) {
  const std::size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return word;
}

std::string rangeText(int low, int high, bool tenths) {
  return tenths ? tenthsText(low) + " to " + tenthsText(high) : std::to_string(low) + " to " + std::to_string(high);
}

}  // namespace

// The match is exact, so the name must already be in the capitals teeName gives. The pointer leads
// into tees and must not outlive the club or a change to that list.
const Tee* ClubHandicap::tee(std::string_view name) const {
  for (const Tee& t : tees) {
    if (t.name == name) return &t;
  }
  return nullptr;
}

// A day without an entry counts as 0.
int ClubHandicap::pccOn(world::Day day) const {
  const auto it = pcc.find(day);
  return it == pcc.end() ? 0 : it->second;
}

// Gives the one stored form of a name, so "Blue" and "BLUE" are the same tee. No line break can
// get through, which would split the tee's line in the file.
std::optional<std::string> teeName(std::string_view typed) {
  std::string name;
  for (char c : typed) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '\'')) return std::nullopt;
    name += c;
  }
  if (name.empty() || name.size() > kLongestTeeName || name.front() == ' ' || name.back() == ' ') return std::nullopt;
  return name;
}

// Tells of the first value out of range and stops there. The name is not looked at; teeName covers
// it.
platform::Status checkTee(const Tee& tee) {
  using namespace world;
  using platform::Status;
  if (tee.par < kLowestPar || tee.par > kHighestPar)
    return Status::failure("par must be " + rangeText(kLowestPar, kHighestPar, false));
  if (tee.ratingTenths < kLowestRating18 || tee.ratingTenths > kHighestRating18) {
    return Status::failure("the course rating must be " + rangeText(kLowestRating18, kHighestRating18, true));
  }
  if (tee.slope < kLowestSlope || tee.slope > kHighestSlope) {
    return Status::failure("the slope rating must be " + rangeText(kLowestSlope, kHighestSlope, false));
  }
  for (const auto& [nine, side] : {std::pair{tee.front, "front"}, std::pair{tee.back, "back"}}) {
    // A tee may have ratings for neither nine, one or both.
    if (!nine) continue;
    if (nine->ratingTenths < kLowestRating9 || nine->ratingTenths > kHighestRating9) {
      return Status::failure(std::string("the ") + side + "-nine course rating must be " +
                             rangeText(kLowestRating9, kHighestRating9, true));
    }
    if (nine->slope < kLowestSlope || nine->slope > kHighestSlope) {
      return Status::failure(std::string("the ") + side + "-nine slope rating must be " +
                             rangeText(kLowestSlope, kHighestSlope, false));
    }
  }
  return {};
}

std::string tenthsText(int tenths) {
  // The sign is taken off first because -5 / 10 is 0 and would lose it: -5 must read "-0.5".
  const int whole = (tenths < 0 ? -tenths : tenths);
  return std::string(tenths < 0 ? "-" : "") + std::to_string(whole / 10) + "." + std::to_string(whole % 10);
}

// Reads "72" as 720, "72.3" as 723 and "-1.5" as -15. A digit is needed on both sides of a point,
// so ".5" and "72." are refused, as is a second decimal.
std::optional<int> parseTenths(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Five whole digits keep the result within 999999 tenths, so the sums below cannot overflow a
  // 32-bit int.
  if (whole.empty() || whole.size() > 5 || fraction.size() > 1 ||
      (point != std::string_view::npos && fraction.empty())) {
    return std::nullopt;
  }
  int value = 0;
  for (char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  value *= 10;
  if (!fraction.empty()) {
    if (fraction[0] < '0' || fraction[0] > '9') return std::nullopt;
    value += fraction[0] - '0';
  }
  return negative ? -value : value;
}

std::string encodeClubHandicap(const ClubHandicap& club) {
  std::string text = club.world() ? "rules world\n" : "rules classic\n";
  if (club.switched) text += "switched " + world::formatDay(*club.switched) + "\n";
  for (const Tee& t : club.tees) {
    text += "tee " + std::to_string(t.par) + " " + std::to_string(t.ratingTenths) + " " + std::to_string(t.slope);
    for (const auto& nine : {t.front, t.back}) {
      // A nine without ratings is written as "0 0" to keep the count of numbers before the name at
      // seven, as in "tee 72 723 130 361 128 0 0 WHITE".
      text += nine ? " " + std::to_string(nine->ratingTenths) + " " + std::to_string(nine->slope) : " 0 0";
    }
    text += " " + t.name + "\n";
  }
  for (const auto& [day, value] : club.pcc) text += "pcc " + world::formatDay(day) + " " + std::to_string(value) + "\n";
  return text;
}

namespace {

// A tee line after its "tee": par, ratings and slopes, then the name.
std::optional<Tee> decodeTee(std::string_view rest) {
  // In the encoder's order: par, rating, slope, then rating and slope of the front and of the back
  // nine. Once seven words are taken, rest is the name, inner spaces included.
  long values[7];
  for (long& v : values) {
    const auto n = platform::wholeNumberOf<long>(nextWord(rest));
    if (!n) return std::nullopt;
    v = *n;
  }
  Tee t;
  t.par = static_cast<int>(values[0]);
  t.ratingTenths = static_cast<int>(values[1]);
  t.slope = static_cast<int>(values[2]);
  // The rating alone decides whether the nine is there; after a 0 the slope is ignored.
  if (values[3] != 0) t.front = NineRating{static_cast<int>(values[3]), static_cast<int>(values[4])};
  if (values[5] != 0) t.back = NineRating{static_cast<int>(values[5]), static_cast<int>(values[6])};
  // The file is held to the same rules as any other tee, so a line changed by hand cannot bring in
  // a value out of range.
  const auto name = teeName(rest);
  if (!name || !checkTee(t)) return std::nullopt;
  t.name = *name;
  return t;
}

// One line into the club; false when it is no line of the file.
bool decodeLine(ClubHandicap& club, std::string_view rest) {
  const std::string_view kind = nextWord(rest);
  if (kind == "rules") {
    if (rest != "world" && rest != "classic") return false;
    club.rules = rest == "world" ? HandicapRules::world : HandicapRules::classic;
  } else if (kind == "switched") {
    club.switched = world::parseDay(rest);
    return club.switched.has_value();
  } else if (kind == "tee") {
    const std::optional<Tee> tee = decodeTee(rest);
    // A second tee of the same name is refused, as tee() would never find it.
    if (!tee || club.tee(tee->name)) return false;
    club.tees.push_back(*tee);
  } else if (kind == "pcc") {
    const auto day = world::parseDay(nextWord(rest));
    const auto value = platform::wholeNumberOf<long>(rest);
    if (!day || !value || *value < world::kLowestPcc || *value > world::kHighestPcc) return false;
    // A day given twice keeps the later value.
    club.pcc[*day] = static_cast<int>(*value);
  } else if (!kind.empty()) {
    // A line with an empty first word, such as a blank one, is passed over; any other unknown word
    // is damage.
    return false;
  }
  return true;
}

}  // namespace

// All or nothing: the first bad line fails the whole text, and the club read so far is dropped.
platform::Result<ClubHandicap> decodeClubHandicap(std::string_view text) {
  ClubHandicap club;
  int lineNumber = 0;
  while (!text.empty()) {
    // Counted before decoding and for blank lines too, so the message gives the line as an editor
    // numbers it, from 1.
    ++lineNumber;
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a line break is still read, and a closing line break adds no extra line.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!decodeLine(club, line)) {
      return platform::Status::failure(std::string(kClubHandicapFileName) + " is damaged in line " +
                                       std::to_string(lineNumber));
    }
  }
  return club;
}

platform::Result<ClubHandicap> loadClubHandicap(platform::FileSystem& files) {
  // No file yet means the default settings. A file that is there but cannot be read is a failure,
  // so defaults do not silently take the place of the club's settings.
  if (!files.exists(kClubHandicapFileName)) return ClubHandicap{};
  const platform::Result<std::string> text = files.readAll(kClubHandicapFileName);
  if (!text) {
    return platform::Status::failure("cannot read " + std::string(kClubHandicapFileName) + " (" + text.why() + ")");
  }
  return decodeClubHandicap(*text);
}

platform::Status saveClubHandicap(platform::FileSystem& files, const ClubHandicap& club) {
  platform::Status saved =
      files.replace(kClubHandicapFileName, encodeClubHandicap(club), platform::FileAccess::readableByAll);
  // Only a failure is reworded, to name the file beside the cause.
  if (saved) return saved;
  return platform::Status::failure("cannot write " + std::string(kClubHandicapFileName) + " (" + saved.why() + ")");
}

}  // namespace kiosk
