/*
 * Runs the parsetup commands that change, import, export or show a club's handicap data.
 * runHandicapCommand picks a function by the first word of the command line and returns its exit
 * code, or nothing when the word is not one of its commands. The command functions check their own
 * words first, mostly with splitFolder, so a wrong command line is refused before the club's files
 * are touched. Commands that change the club go through withClub, which does the load, the change
 * and the save as one step under the records lock. exportCommand takes that lock shared instead
 * and sends CSV blocks to standard output or to an ExportFile, which replaces its target only when
 * complete.
 */
#include "tools/parsetup/handicap_commands.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "kiosk/data/club_handicap.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/handicap_club.h"
#include "kiosk/data/handicap_file.h"
#include "kiosk/data/score_csv.h"
#include "platform/command_line.h"
#include "platform/posix/posix_files.h"

namespace kiosk {

// The extern declaration in the header gives this constant external linkage; without it, a const
// at namespace scope would be local to its own source file. The lines are indented to continue the
// "Usage:" text that parsetup's main file puts before them.
const char* const kHandicapUsage =
    "       parsetup --handicap-rules world|classic [DIR]\n"
    "                                          the handicap rules: today's (World Handicap\n"
    "                                          System) or the classic ones (the default)\n"
    "       parsetup --add-tee NAME --par N --rating CR --slope S [--front-rating CR\n"
    "                --front-slope S --back-rating CR --back-slope S] [DIR]\n"
    "                                          add or replace one of the club's tees\n"
    "       parsetup --remove-tee NAME [DIR]   remove a tee\n"
    "       parsetup --pcc YYYY-MM-DD VALUE [DIR]\n"
    "                                          the playing conditions of a day, -1 to 3\n"
    "       parsetup --import-scores FILE [DIR]\n"
    "                                          score histories from a CSV file\n"
    "       parsetup --export-golfers FILE|- [DIR]\n"
    "       parsetup --export-scores FILE|- [DIR]\n"
    "                                          the golfers or their scores as CSV\n";

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = platform::kExitUsage;

// Returns the code it was given, so that a caller can print the message and leave in one
// statement. Only a wrong command line gets the hint about --help; a failure while working does
// not.
int refuse(const std::string& message, int code) {
  std::fprintf(stderr, "parsetup: %s\n", message.c_str());
  if (code == kExitUsage) std::fputs("Try 'parsetup --help'.\n", stderr);
  return code;
}

// Called between tries for the lock, with the number of the try; false means give up. With a pause
// of 100 ms a try, the notice comes after about one second (try 10) and the end after about ten
// minutes (6000 x 0.1 s). The equality test makes the notice appear once instead of at every try.
bool waitForKiosks(int attempt) {
  if (attempt == 10) std::fputs("parsetup: waiting for a kiosk to finish writing the golfer file\n", stderr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return attempt < 6000;
}

// The error_code overload does not throw: a missing folder, or one that cannot be examined, is
// simply no folder.
bool isFolder(const std::string& folder) {
  std::error_code ec;
  return std::filesystem::is_directory(folder, ec);
}

// Each part begins with a comma because callers append the text directly to a slope. A tee without
// ratings for its nines gives an empty text, which leaves the sentence intact.
std::string holesText(const Tee& t) {
  std::string text;
  if (t.front) text += ", front nine " + tenthsText(t.front->ratingTenths) + " / " + std::to_string(t.front->slope);
  if (t.back) text += ", back nine " + tenthsText(t.back->ratingTenths) + " / " + std::to_string(t.back->slope);
  return text;
}

// Settings that cannot be loaded count as a course that is not nine holes, so the handicap
// commands still work in a folder without a readable settings file.
bool nineHoleCourse(platform::FileSystem& files) {
  const SettingsResult settings = loadSettings(files);
  return settings && settings->nineHoles();
}

// mm-dd-yyyy of today, as the kiosk dates a registration.
std::string registrationDate() {
  // tm_mon counts from 0 and tm_year from 1900, hence the additions: tm_mon 4, tm_mday 7 and
  // tm_year 124 give 05-07-2024. The local date is used, not the UTC one.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[48];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
  return text;
}

// The words after the command: the command's own values, then one folder
// at most (also given as -C DIR).
struct Words {
  // Filled only when splitFolder succeeds, and then it holds exactly valueCount words, so callers
  // may index it without a check of their own.
  std::vector<std::string> values;
  std::string folder = ".";
};

// Returns what is wrong, to be put after the command's name, or nothing on success. The words are
// taken by value because a -C pair is cut out of them, wherever it stands. With one value
// expected, "world club" gives the value world and the folder club, and "-C club world" gives the
// same. "-C club world other" is refused, as two words remain and the folder is already known.
std::optional<std::string> splitFolder(std::vector<std::string> words, std::size_t valueCount, Words& out) {
  std::optional<std::string> folder;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (words[i] != "-C") continue;
    if (i + 1 >= words.size()) return std::string("-C needs a folder");
    folder = words[i + 1];
    // Both -C and its folder go, so that the rest can be counted by position. The loop must stop
    // here: the erase has moved the later words forward. A second -C stays among the words and is
    // counted as one of them.
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(i), words.begin() + static_cast<std::ptrdiff_t>(i) + 2);
    break;
  }
  if (words.size() < valueCount) return "needs " + std::to_string(valueCount) + " value(s)";
  // A folder given with -C uses up the one place for a folder; without it, one word more than the
  // values is allowed.
  if (words.size() > valueCount + (folder ? 0 : 1)) return std::string("takes one club folder");
  out.values.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(valueCount));
  if (words.size() == valueCount + 1) folder = words.back();
  if (folder) out.folder = *folder;
  return std::nullopt;
}

// Runs work on the folder's files while the records lock is held and turns its status into an exit
// code. The folder is checked first, so a mistyped name gets a plain message. Work prints its own
// success message, and a failure from the lock or from work is reported here, with the folder's
// name.
int withClub(const std::string& folder, const std::function<platform::Status(platform::PosixFileSystem&)>& work) {
  if (!isFolder(folder)) return refuse("no club folder " + folder, kExitFailed);
  platform::PosixFileSystem files(folder);
  const platform::Status done = withRecordsLock(files, waitForKiosks, [&] { return work(files); });
  if (!done) return refuse(done.why() + " (in " + folder + ")", kExitFailed);
  return 0;
}

int rulesCommand(const std::vector<std::string>& rest) {
  Words w;
  if (const auto bad = splitFolder(rest, 1, w)) return refuse("--handicap-rules " + *bad, kExitUsage);
  const std::string& value = w.values[0];
  // The exact lower-case words only; past this point the value is one of the two, so the
  // comparison with "world" is enough to choose the rules.
  if (value != "world" && value != "classic") {
    return refuse("--handicap-rules takes world or classic, not \"" + value + "\"", kExitUsage);
  }
  const HandicapRules rules = value == "world" ? HandicapRules::world : HandicapRules::classic;
  return withClub(w.folder, [&](platform::PosixFileSystem& files) -> platform::Status {
    const platform::Result<RulesSwitch> done = switchRules(files, rules, nineHoleCourse(files), today());
    if (!done) return done.status();
    // Asking for the rules already in force is not an error: the command says so and exits with 0.
    if (!done->changed) {
      std::printf("The club already keeps the %s handicap rules.\n", value.c_str());
    } else if (rules == HandicapRules::world) {
      std::printf(
          "The club now keeps today's handicap rules (World Handicap System).\n"
          "The classic scores of %d golfer(s) have no slope, date or holes: they are taken as 18-hole\n"
          "scores at slope %d, in their order, dated %s; each golfer's index is in the handicap field.\n",
          done->golfers, done->slope, world::formatDay(today()).c_str());
    } else {
      std::printf(
          "The club now keeps the classic handicap rules.\n"
          "%d golfer(s) unchanged since the switch have their classic handicap back; the others keep\n"
          "their index until their next score.\n",
          done->restored);
    }
    return {};
  });
}

// parses --par, --rating, --slope and the nine-hole options after the name.
// A refusal of the command line: the message and the exit code.
struct Refusal {
  std::string message;
  int code;
};

// The values of --add-tee's options, as typed.
struct TeeOptions {
  std::optional<int> par, rating, slope, frontRating, frontSlope, backRating, backSlope;
  std::vector<std::string> left;  // the words that are no tee option: the folder
};

// A value of a tee option: a rating with at most one decimal, or a whole
// number; the refusal otherwise.
std::optional<Refusal> teeValue(const std::string& option, const std::string& value, bool tenths,
                                std::optional<int>& out) {
  // Whole numbers go through the same parser as ratings and are recognised by a tenths digit of 0.
  // "113" is 1130 tenths and is stored as 113 for a slope, while "72.5" is 725 tenths: kept as 725
  // for a rating, refused for a par.
  const auto typed = parseTenths(value);
  if (typed && (tenths || *typed % 10 == 0)) {
    out = tenths ? *typed : *typed / 10;
    return std::nullopt;
  }
  std::string message = option;
  message += tenths ? " takes a rating with at most one decimal" : " takes a whole number";
  message += ", not \"" + value + "\"";
  return Refusal{message, kExitUsage};
}

// Sorts the words after the tee's name into options and leftovers. It checks that the needed
// options are there and that the nines are complete, but not whether the numbers make sense:
// teeCommand leaves that to checkTee. An option given twice keeps its last value.
std::optional<Refusal> parseTeeOptions(const std::vector<std::string>& rest, TeeOptions& o) {
  // The two tables pair each option with the field it fills, and the table an option stands in
  // decides how its value is read. A new option needs a row here and a field in TeeOptions.
  const std::pair<const char*, std::optional<int>*> whole[] = {{"--par", &o.par},
                                                               {"--slope", &o.slope},
                                                               {"--front-slope", &o.frontSlope},
                                                               {"--back-slope", &o.backSlope}};
  const std::pair<const char*, std::optional<int>*> tenths[] = {{"--rating", &o.rating},
                                                                {"--front-rating", &o.frontRating},
                                                                {"--back-rating", &o.backRating}};
  // Starts at 1 because rest[0] is the tee's name, which teeCommand has already checked.
  for (std::size_t i = 1; i < rest.size(); ++i) {
    const std::string& option = rest[i];
    std::optional<int>* target = nullptr;
    bool inTenths = false;
    for (const auto& [name, field] : whole) {
      if (option == name) target = field;
    }
    for (const auto& [name, field] : tenths) {
      if (option == name) target = field, inTenths = true;
    }
    if (!target) {
      // Only a word with two dashes and something after them is an unknown option. "-C" and its
      // folder therefore land in the leftovers, in their order, where splitFolder understands
      // them.
      if (option.size() > 2 && option.substr(0, 2) == "--") return Refusal{"unknown option " + option, kExitUsage};
      o.left.push_back(option);
      continue;
    }
    if (i + 1 >= rest.size()) return Refusal{option + " needs a value", kExitUsage};
    // The increment consumes the value, so it is never taken for an option itself: in "--rating
    // --slope 120" the word "--slope" is read as the rating and refused.
    if (auto refusal = teeValue(option, rest[++i], inTenths, *target)) return refusal;
  }
  if (!o.par || !o.rating || !o.slope) return Refusal{"--add-tee needs --par, --rating and --slope", kExitUsage};
  // The rating and slope of a nine are stored as one NineRating, so half a pair cannot be kept.
  // teeCommand relies on this when it reads the slope after testing only the rating.
  if (o.frontRating.has_value() != o.frontSlope.has_value() || o.backRating.has_value() != o.backSlope.has_value()) {
    return Refusal{"a nine's rating and slope go together: give both or neither", kExitUsage};
  }
  return std::nullopt;
}

int teeCommand(const std::vector<std::string>& rest) {
  if (rest.empty()) return refuse("--add-tee needs the tee's NAME", kExitUsage);
  // The name as teeName returns it is used from here on, for the comparison with the club's tees
  // as well as for storing; the typed word appears only in the refusal.
  const auto name = teeName(rest[0]);
  if (!name) {
    return refuse("--add-tee: a tee's name is 1 to 16 letters, digits, blanks, \"-\" or \"'\", not \"" + rest[0] + "\"",
                  kExitUsage);
  }
  TeeOptions o;
  if (const auto refusal = parseTeeOptions(rest, o)) return refuse(refusal->message, refusal->code);
  Tee tee;
  tee.name = *name;
  tee.par = *o.par;
  tee.ratingTenths = *o.rating;
  tee.slope = *o.slope;
  if (o.frontRating) tee.front = NineRating{*o.frontRating, *o.frontSlope};
  if (o.backRating) tee.back = NineRating{*o.backRating, *o.backSlope};
  // The whole tee is checked before the folder is looked at, so values out of range count as a
  // wrong command line (exit code of usage) and not as a failed write.
  if (const platform::Status within = checkTee(tee); !within) {
    return refuse("--add-tee " + tee.name + ": " + within.why(), kExitUsage);
  }
  Words w;
  // No values are expected here, since the name and the options are already taken out; at most the
  // folder is left.
  if (const auto bad = splitFolder(o.left, 0, w)) return refuse("--add-tee " + *bad, kExitUsage);
  return withClub(w.folder, [&](platform::PosixFileSystem& files) -> platform::Status {
    platform::Result<ClubHandicap> club = loadClubHandicap(files);
    if (!club) return club.status();
    bool replaced = false;
    for (Tee& t : club->tees) {
      if (t.name == tee.name) {
        // The whole tee is overwritten, nothing is merged: ratings of a nine that the old tee had
        // and the new command does not give are gone. The tee keeps its place in the list.
        t = tee;
        replaced = true;
      }
    }
    if (!replaced) club->tees.push_back(tee);
    if (platform::Status saved = saveClubHandicap(files, *club); !saved) return saved;
    std::printf("%s the tee %s: par %d, course rating %s, slope %d%s.\n", replaced ? "Replaced" : "Added",
                tee.name.c_str(), tee.par, tenthsText(tee.ratingTenths).c_str(), tee.slope, holesText(tee).c_str());
    return {};
  });
}

int removeTeeCommand(const std::vector<std::string>& rest) {
  Words w;
  if (const auto bad = splitFolder(rest, 1, w)) return refuse("--remove-tee " + *bad, kExitUsage);
  const auto name = teeName(w.values[0]);
  if (!name) return refuse("no tee can be named \"" + w.values[0] + "\"", kExitUsage);
  return withClub(w.folder, [&](platform::PosixFileSystem& files) -> platform::Status {
    platform::Result<ClubHandicap> club = loadClubHandicap(files);
    if (!club) return club.status();
    // The size before and after tells whether anything was removed. With no match the command
    // fails without saving, so a mistyped name is not reported as done.
    const auto before = club->tees.size();
    std::erase_if(club->tees, [&](const Tee& t) { return t.name == *name; });
    if (club->tees.size() == before) return platform::Status::failure("the club has no tee " + *name);
    if (platform::Status saved = saveClubHandicap(files, *club); !saved) return saved;
    std::printf("Removed the tee %s; scores posted from it keep its ratings.\n", name->c_str());
    return {};
  });
}

int pccCommand(const std::vector<std::string>& rest) {
  Words w;
  if (const auto bad = splitFolder(rest, 2, w)) return refuse("--pcc " + *bad, kExitUsage);
  const auto day = world::parseDay(w.values[0]);
  if (!day) return refuse("--pcc takes a date YYYY-MM-DD, not \"" + w.values[0] + "\"", kExitUsage);
  const auto value = parseTenths(w.values[1]);
  // The value is in tenths, so a whole number must be a multiple of 10: "-1" gives -10 and passes
  // as -1, "1.5" gives 15 and is refused, "4" gives 40 and is above the highest.
  if (!value || *value % 10 != 0 || *value / 10 < world::kLowestPcc || *value / 10 > world::kHighestPcc) {
    return refuse("--pcc takes a value from -1 to 3, not \"" + w.values[1] + "\"", kExitUsage);
  }
  return withClub(w.folder, [&](platform::PosixFileSystem& files) -> platform::Status {
    platform::Result<ClubHandicap> club = loadClubHandicap(files);
    if (!club) return club.status();
    // A day with the value 0 is not stored but taken out, so 0 also undoes an earlier entry; for a
    // day without one, the erase does nothing.
    if (*value == 0) {
      club->pcc.erase(*day);
    } else {
      club->pcc[*day] = *value / 10;
    }
    if (platform::Status saved = saveClubHandicap(files, *club); !saved) return saved;
    std::printf("The playing conditions of %s are %+d; scores of that day posted from now on take them.\n",
                world::formatDay(*day).c_str(), *value / 10);
    return {};
  });
}

int importCommand(const std::vector<std::string>& rest) {
  Words w;
  if (const auto bad = splitFolder(rest, 1, w)) return refuse("--import-scores " + *bad, kExitUsage);
  const std::string& path = w.values[0];
  // The path is taken from the working directory, not from the club folder. The file is read
  // completely before withClub takes the lock, so a slow disk does not keep the kiosks waiting.
  // Binary mode leaves the line ends as they are.
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse("cannot read " + path, kExitFailed);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return refuse("cannot read " + path, kExitFailed);
  return withClub(w.folder, [&](platform::PosixFileSystem& files) -> platform::Status {
    const platform::Result<ImportCount> count =
        importScoreFile(files, std::move(text), path, nineHoleCourse(files), registrationDate());
    if (!count) return platform::Status::failure(count.why() + "; nothing was imported");
    std::printf("Imported %d score(s) of %d golfer(s), %d of them newly registered.\n", count->scores, count->golfers,
                count->registered);
    return {};
  });
}

// Writes the text in blocks to the file at target, put in its place whole:
// the blocks go to a new file beside it (created where nothing stands, no
// link followed, readable by its owner alone), which is flushed and then
// renamed over the target.
class ExportFile {
 public:
  // target_ is declared before temporary_ and so is initialised first; the new name is built from
  // the member because the parameter has been moved from. Standing beside the target keeps both
  // names in one folder, which the rename in finish() needs: it cannot cross file systems.
  explicit ExportFile(std::string target) : target_(std::move(target)), temporary_(target_ + ".new") {}
  // An open descriptor means the export was not finished. Leaving exportCommand early on any
  // refusal after open() thus removes the partial file and leaves the old target as it was.
  ~ExportFile() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(temporary_.c_str());
    }
  }
  platform::Status open() {
    // The passwords are in it: readable by its owner alone. A new file left
    // by a stop of an earlier export goes first.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // O_EXCL makes the call fail when the name exists in any form, so the mode 0600 applies to a
    // file created here and not to one with wider access.
    fd_ = ::open(temporary_.c_str(), kFlags, 0600);
    // Only one more try: if something else creates the name again in between, the export fails
    // with that error.
    if (fd_ < 0 && errno == EEXIST && ::unlink(temporary_.c_str()) == 0) fd_ = ::open(temporary_.c_str(), kFlags, 0600);
    if (fd_ < 0) return platform::Status::failure("cannot create " + temporary_ + ": " + std::strerror(errno));
    return {};
  }
  // A block for the CSV writer: false once writing has failed, the failure
  // kept for finish().
  bool write(std::string& text) {
    // The text is emptied after a successful write so that the CSV writer can fill the same string
    // with its next block.
    if (!platform::writeWhole(fd_, text)) {
      outcome_ = platform::Status::failure("cannot write " + temporary_ + ": " + std::strerror(errno));
      return false;
    }
    text.clear();
    return true;
  }
  platform::Status finish() {
    using platform::Status;
    // A failed write ends here, before the rename, so a truncated export never takes the target's
    // place. The destructor then removes the new file.
    if (!outcome_) return outcome_;
    // The data must reach the disk before the name changes; otherwise a power cut after the rename
    // could leave the target's name on an incomplete file.
    if (::fsync(fd_) != 0) return Status::failure("cannot flush " + temporary_ + ": " + std::strerror(errno));
    ::close(fd_);
    // Tells the destructor that nothing is left to close or remove. From here on, a failed rename
    // has to remove the new file itself.
    fd_ = -1;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      // Taken before the unlink, which may change errno.
      const std::string why = std::strerror(errno);
      ::unlink(temporary_.c_str());
      return Status::failure("cannot put " + temporary_ + " in the place of " + target_ + ": " + why);
    }
    return {};
  }

 private:
  std::string target_;
  std::string temporary_;
  int fd_ = -1;
  // The export so far: success, or the failure of a write.
  platform::Status outcome_;
};

// Order matters: the output file is created first, so an unwritable place is reported without
// waiting for a lock; then comes the lock, then the reading and writing under it. The file is put
// in place only after the lock is released.
int exportCommand(bool golfers, const std::vector<std::string>& rest) {
  const std::string command = golfers ? "--export-golfers" : "--export-scores";
  Words w;
  if (const auto bad = splitFolder(rest, 1, w)) return refuse(command + " " + *bad, kExitUsage);
  if (!isFolder(w.folder)) return refuse("no club folder " + w.folder, kExitFailed);
  platform::PosixFileSystem files(w.folder);
  const std::string& target = w.values[0];
  const bool toStandardOutput = target == "-";
  std::optional<ExportFile> file;
  if (!toStandardOutput) {
    file.emplace(target);
    if (const platform::Status opened = file->open(); !opened) return refuse(opened.why(), kExitFailed);
  }
  ClubLocks locks(files);
  if (platform::Status opened = locks.open(); !opened) return refuse(opened.why(), kExitFailed);
  const platform::Result<LockState> lock = locks.take(ClubLock::records, platform::LockMode::shared, waitForKiosks);
  if (!lock) return refuse("cannot lock the golfer file: " + lock.why(), kExitFailed);
  // Waiting too long is not an error of the lock call but a different state, so it needs its own
  // test; going on without it could read files in the middle of a change.
  if (*lock != LockState::taken) return refuse("cannot lock the golfer file: a kiosk kept it busy", kExitFailed);
  bool written = false;
  {
    // The files read as one state, under the shared lock.
    HeldLock held(locks, ClubLock::records);
    const platform::Result<ClubHandicap> club = loadClubHandicap(files);
    if (!club) return refuse(club.why(), kExitFailed);
    const platform::Result<std::vector<GolferRecord>> records = readGolfers(files);
    if (!records) return refuse(records.why(), kExitFailed);
    const platform::Result<HandicapEntries> entries = loadHandicapFile(files);
    if (!entries) return refuse(entries.why(), kExitFailed);
    const CsvSink sink = [&](std::string& text) {
      if (file) return file->write(text);
      // Standard output has no temporary file to fall back on: blocks already written stay
      // written, and a failure can only be told by the exit code. A short count means failure.
      const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
      text.clear();
      return ok;
    };
    written = golfers ? exportGolfers(*records, *entries, *club, sink)
                      : exportScores(*records, *entries, *club, nineHoleCourse(files), sink);
  }
  if (file) {
    // For a file, a failed write is reported by finish(), which still has the system's reason; the
    // result in written is needed only for standard output.
    if (const platform::Status finished = file->finish(); !finished) return refuse(finished.why(), kExitFailed);
  } else if (!written || std::fflush(stdout) != 0) {
    return refuse("cannot write the standard output", kExitFailed);
  }
  return 0;
}

}  // namespace

std::optional<int> runHandicapCommand(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  const std::string_view command = argv[1];
  // Copies the words after the command; when there are none the range is empty, and the command's
  // own check says what it needs.
  std::vector<std::string> rest(argv + 2, argv + argc);
  if (command == "--handicap-rules") return rulesCommand(rest);
  if (command == "--add-tee") return teeCommand(rest);
  if (command == "--remove-tee") return removeTeeCommand(rest);
  if (command == "--pcc") return pccCommand(rest);
  if (command == "--import-scores") return importCommand(rest);
  if (command == "--export-golfers") return exportCommand(true, rest);
  if (command == "--export-scores") return exportCommand(false, rest);
  return std::nullopt;
}

void showHandicapSettings(platform::FileSystem& files) {
  const platform::Result<ClubHandicap> club = loadClubHandicap(files);
  // A failure is printed as the value of the line and not returned, so the rest of the caller's
  // output is not affected by it.
  if (!club) {
    std::printf("handicap-rules: %s\n", club.why().c_str());
    return;
  }
  std::printf("handicap-rules: %s\n", club->world() ? "world (World Handicap System)" : "classic");
  if (club->tees.empty()) std::printf("tees: none\n");
  for (const Tee& t : club->tees) {
    std::printf("tee: %s: par %d, course rating %s, slope %d%s\n", t.name.c_str(), t.par,
                tenthsText(t.ratingTenths).c_str(), t.slope, holesText(t).c_str());
  }
  // The sign is always printed, so a day's +1 and -1 are easy to tell apart.
  for (const auto& [day, value] : club->pcc) std::printf("pcc: %s %+d\n", world::formatDay(day).c_str(), value);
}

}  // namespace kiosk
