// Runs the built parsetup program, which sits beside this test binary.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kiosk/data/club_settings.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/manager_pin.h"
#include "tests/support/tools/parsetup/parsetup_run.h"

namespace {

namespace fs = std::filesystem;
using parsetup_run::Outcome;
using parsetup_run::readFile;

// Each test runs the program through run() of the base class, which hands back exit status, output
// and error text, and then looks at what is left on disk under root_. The settings are judged
// through the kiosk's own decodeSettings, so a file that parsetup accepts but the kiosk cannot
// read fails here. Status 2 goes with a request that is wrong in itself, status 1 with a folder or
// file that stands in the way.
class Parsetup : public parsetup_run::ParsetupRun {
 protected:
  // A file that does not decode is recorded as a failure with its reason, and default settings
  // come back so that the caller can go on. It has to be EXPECT: a fatal ASSERT returns without a
  // value, which a function that returns settings cannot do.
  kiosk::ClubSettings decoded(const fs::path& folder) {
    const kiosk::SettingsResult result = kiosk::decodeSettings(readFile(folder / "ITEM.003"));
    EXPECT_TRUE(result) << result.why();
    return (result ? *result : kiosk::ClubSettings{});
  }
};

// Three runs on one folder: the first makes it, the second finds the demo settings already there
// and still succeeds, and the third meets settings that differ from the demo ones and must refuse.
TEST_F(Parsetup, DemoCreatesTheFolderAndSettingsTheKioskCanRead) {
  const fs::path club = root_ / "clubs" / "demo";
  Outcome r = run({"--demo", club.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  const kiosk::ClubSettings s = decoded(club);
  EXPECT_FALSE(s.clubName.empty());
  EXPECT_TRUE(s.noPrinter());
  EXPECT_FALSE(s.runNext1);
  EXPECT_FALSE(s.runNext2);
  // Only the finished file may stay in the folder, with no ITEM.003.new beside it.
  EXPECT_FALSE(fs::exists(club / "ITEM.003.new"));

  // Again on the same folder: nothing to do.
  r = run({"--demo", club.string()});
  EXPECT_EQ(r.status, 0) << r.err;

  // A club's own settings are not replaced by the demo ones.
  ASSERT_EQ(run({"--club-name", "REAL CLUB", club.string()}).status, 0);
  // Taken after the club name was changed, so the comparison at the end shows that REAL CLUB
  // survived the refused --demo byte for byte.
  const std::string before = readFile(club / "ITEM.003");
  r = run({"--demo", club.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("already exists; --demo does not replace"), std::string::npos) << r.err;
  EXPECT_EQ(readFile(club / "ITEM.003"), before);
}

// One set of expected settings is carried through write, show and change, so the last comparison
// also proves that the earlier values were kept.
TEST_F(Parsetup, WritesThenShowsTheSettings) {
  const std::string club = root_.string();
  // The values are chosen for their edges: a letter of two UTF-8 bytes, quotes and a comma inside
  // the name, blanks at both ends of the second line, and yes/no words in mixed case. Both ways of
  // giving a value are used, "--option value" and "--option=value".
  Outcome r = run({"--club-name", "Caf\xc3\xa9 \"Lakes\", North", "--club-line2=  Since 1921  ", "--default-rating",
                   "70.3", "--printer", "y", "--next1", "no", "--next2", "YES", "--holes", "9", club});
  ASSERT_EQ(r.status, 0) << r.err;
  kiosk::ClubSettings expected;
  // The two bytes C3 A9 given on the command line are stored as the single byte 82. The show step
  // below turns that byte back into the two.
  expected.clubName = "Caf\x82 \"Lakes\", North";  // code page 437
  expected.clubLine2 = "  Since 1921  ";
  expected.defaultRating = "70.3";
  expected.printerAttached = 'Y';
  expected.runNext1 = false;
  expected.runNext2 = true;
  expected.nineHoleCourse = "9";
  EXPECT_EQ(decoded(root_), expected);

  r = run({"--show", club});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole output is compared, so a changed word, a new line or another order fails here.
  // Quotes inside the name are shown as they are, without escapes. PARNEXT2 is named because next1
  // is off and next2 is on.
  EXPECT_EQ(r.out, "Settings in " + club + "/ITEM.003:\n" +
                       "club-name: \"Caf\xc3\xa9 \"Lakes\", North\"\n"
                       "club-line2: \"  Since 1921  \"\n"
                       "default-rating: \"70.3\"\n"
                       "printer: Y (printing allowed)\n"
                       "next1: no\n"
                       "next2: yes\n"
                       "holes: \"9\" (nine-hole score and rating ranges)\n"
                       "Leaving the welcome screen starts PARNEXT2.\n"
                       "manager-pin: none (the key combination alone opens the manager's menu)\n"
                       "handicap-rules: classic\n"
                       "tees: none\n");

  // A change keeps every setting not given.
  r = run({"--printer", "N", club});
  ASSERT_EQ(r.status, 0) << r.err;
  expected.printerAttached = 'N';
  EXPECT_EQ(decoded(root_), expected);
}

// A refused run must not touch the file, so the bytes are read once before the table and compared
// once after it; a write by one of the rows would show there.
TEST_F(Parsetup, RefusesWhatItCannotStoreAndLeavesTheFile) {
  const std::string club = root_.string();
  ASSERT_EQ(run({"--demo", club}).status, 0);
  const std::string before = readFile(root_ / "ITEM.003");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // The length rows are one past the limit: 70 for 69, 81 for 80 and 24 for 23. The first literal
  // is split before "and" because a hex escape takes in every hex digit that follows, so \xb1
  // would otherwise swallow the a. FF cannot occur in UTF-8 at all, while the euro sign is good
  // UTF-8 with no place in the code page.
  const Case cases[] = {
      {{"--club-name",
        "\xc3\xb1"
        "and\xc3\xba"},
       "--club-name \"\xc3\xb1"
       "and\xc3\xba\" cannot be stored"},
      {{"--club-name", "\xe2\x82\xac"}, "holds a character that code page 437 has not"},
      {{"--club-line2", "\xff"}, "--club-line2 cannot be stored: it is not UTF-8 text"},
      {{"--default-rating", "7\t1"}, "--default-rating cannot hold control characters"},
      {{"--club-name", std::string(70, 'A')}, "--club-name is 70 characters long; at most 69"},
      {{"--club-line2", std::string(81, 'A')}, "at most 80"},
      {{"--default-rating", std::string(24, '7')}, "at most 23"},
      {{"--printer", "maybe"}, "--printer takes Y or N"},
      {{"--next1", "1"}, "--next1 takes yes or no"},
      {{"--holes", "09"}, "--holes takes 9 or 18"},
      {{"--printer"}, "--printer needs a value"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"--show", "--printer", "Y"}, "--show takes no setting options"},
      {{}, "nothing to do"},
  };
  for (const auto& c : cases) {
    // The folder first, so that a missing value is not taken from it.
    std::vector<std::string> args = {club};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = run(args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the error begins with the program's name.
    EXPECT_EQ(r.err.rfind("parsetup: ", 0), 0u) << r.err;
  }
  EXPECT_EQ(readFile(root_ / "ITEM.003"), before);
}

// The same folder goes through three states in order: no settings file, a broken one, and a good
// one written over the broken one. Each step relies on what the step before it left.
TEST_F(Parsetup, TellsAMissingOrUnreadableFile) {
  const std::string club = root_.string();
  Outcome r = run({"--show", club});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ITEM.003 is missing"), std::string::npos) << r.err;

  // Changing one setting needs a file that holds the others. With no file the three texts have to
  // be given, and the refusal must not leave a partly filled ITEM.003 behind.
  r = run({"--printer", "Y", club});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("a new ITEM.003 needs --club-name, --club-line2 and --default-rating"), std::string::npos);
  EXPECT_FALSE(fs::exists(root_ / "ITEM.003"));

  r = run({"--show", (root_ / "nowhere").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no club folder"), std::string::npos) << r.err;

  // The stream is a temporary, so it is closed and its bytes are on disk before the next run
  // starts.
  std::ofstream(root_ / "ITEM.003", std::ios::binary) << "half,a,file";
  r = run({"--show", club});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ends in the middle of group 1"), std::string::npos) << r.err;
  // A broken file cannot supply the settings that were not given, so a single change is refused
  // here too, but with status 1, since the file is at fault and not the request.
  r = run({"--printer", "Y", club});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("give --club-name, --club-line2 and --default-rating to replace it"), std::string::npos);

  // With all three texts given nothing is needed from the old file, so it is replaced. The note
  // about it goes to the error output although the run succeeds.
  r = run({"--club-name", "A", "--club-line2", "B", "--default-rating", "70", club});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("replacing the unreadable"), std::string::npos) << r.err;
  EXPECT_EQ(decoded(root_).clubName, "A");
}

TEST_F(Parsetup, ANewSettingsFileMakesItsClubFolder) {
  const fs::path club = root_ / "srv" / "club";
  // A change to settings that do not exist must not make folders on the way; even the parent srv
  // has to be absent afterwards.
  Outcome r = run({"-C", club.string(), "--printer", "Y"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no club folder"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(root_ / "srv"));

  r = run({"-C", club.string(), "--club-name", "Elm Park", "--club-line2", "Welcome", "--default-rating", "70.5"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(decoded(club).clubName, "Elm Park");
  // The settings stay readable by whatever user runs the kiosk.
  EXPECT_EQ(fs::status(club / "ITEM.003").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  // The folder itself is the kiosk user's and its group's only, however it
  // is named; its parents are as the umask has them.
  const fs::perms userAndGroup = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;
  EXPECT_EQ(fs::status(club).permissions() & fs::perms::all, userAndGroup);
  // This holds only under a umask that leaves others the read bit, such as 022.
  EXPECT_EQ(fs::status(root_ / "srv").permissions() & fs::perms::others_read, fs::perms::others_read);
  // The closing slash gives the path an empty last part. The folder must get the same 0750 as one
  // named without the slash.
  ASSERT_EQ(run({"--demo", (root_ / "demo/").string()}).status, 0);
  EXPECT_EQ(fs::status(root_ / "demo").permissions() & fs::perms::all, userAndGroup);
}

// A club folder copied from a DOS disk: the settings file is item.003.
TEST_F(Parsetup, ChangesAndShowsASettingsFileSpelledInLowerCase) {
  const fs::path club = root_ / "club";
  ASSERT_EQ(run({"--demo", club.string()}).status, 0);
  // This needs a file system that tells upper from lower case; on another one the check below that
  // ITEM.003 is absent would fail.
  fs::rename(club / "ITEM.003", club / "item.003");
  // The mode is narrowed to 0600 first, so that 0644 after the change shows parsetup setting it
  // and not merely leaving it as it was.
  fs::permissions(club / "item.003", fs::perms::owner_read | fs::perms::owner_write);

  Outcome r = run({"--printer", "Y", club.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Wrote " + (club / "item.003").string() + ":");
  // A second file in capitals would leave the folder with two sets of settings.
  EXPECT_FALSE(fs::exists(club / "ITEM.003"));
  // decoded() reads ITEM.003 by that spelling, so the lower-case file is decoded here directly.
  const kiosk::SettingsResult changed = kiosk::decodeSettings(readFile(club / "item.003"));
  ASSERT_TRUE(changed) << changed.why();
  EXPECT_FALSE(changed->noPrinter());
  EXPECT_EQ(fs::status(club / "item.003").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

  r = run({"--show", club.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Settings in " + (club / "item.003").string() + ":");
}

// The same PIN is set in two folders, so whatever differs between the two files cannot come from
// the PIN.
TEST_F(Parsetup, ManagerPinIsStoredOnlyAsASaltedHash) {
  const fs::path first = root_ / "first", second = root_ / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  for (const fs::path& club : {first, second}) {
    // The PIN is typed twice on standard input. The word after --manager-pin is the folder here,
    // not a value; further down "off" in the same place is taken as one. No settings file is
    // needed.
    const Outcome r = run({"--manager-pin", club.string()}, "40917\n40917\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("the manager's menu now asks for it"), std::string::npos) << r.out;
    EXPECT_EQ(fs::status(club / "MANAGER.PIN").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
  }
  const std::string a = readFile(first / "MANAGER.PIN"), b = readFile(second / "MANAGER.PIN");
  EXPECT_EQ(a.rfind("hash $argon2id$", 0), 0u) << a;
  EXPECT_NE(a, b);  // each has its own salt
  // The whole PIN, its first four digits and its last four are searched for, so a part left in
  // plain text is found as well.
  for (const char* digits : {"40917", "4091", "0917"}) EXPECT_EQ(a.find(digits), std::string::npos) << a;
  const auto stored = kiosk::decodePinFile(a);
  ASSERT_TRUE(stored);
  EXPECT_TRUE(kiosk::pinMatches(stored->hash, "40917"));
  EXPECT_FALSE(kiosk::pinMatches(stored->hash, "40918"));
  // A PIN just set starts with an empty lockout record, equal to a default one.
  EXPECT_EQ(stored->lockout, kiosk::PinLockout{});

  Outcome r = run({"--show", first.string()});
  EXPECT_EQ(r.status, 1);  // no settings file, yet the PIN was set
  r = run({"--manager-pin", "off", first.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(first / "MANAGER.PIN"));
}

// A good PIN is stored first, so each refusal can be shown to leave the old one in force.
TEST_F(Parsetup, RefusesAPinThatIsNoPinAndKeepsTheOldOne) {
  const std::string club = root_.string();
  ASSERT_EQ(run({"--manager-pin", club}, "1234\n1234\n").status, 0);
  const std::string before = readFile(root_ / "MANAGER.PIN");
  struct Case {
    std::string input;
    std::string error;
  };
  // Three and thirteen digits lie one outside the range of 4 to 12. A single line counts as two
  // PINs that differ, since the second is absent; only wholly empty input is reported as no PIN.
  const std::vector<Case> cases = {
      {"123\n123\n", "must be 4 to 12 digits"},   {"1234567890123\n1234567890123\n", "must be 4 to 12 digits"},
      {"12a4\n12a4\n", "must be 4 to 12 digits"}, {"5678\n5679\n", "the two PINs differ"},
      {"5678\n", "the two PINs differ"},          {"", "no PIN was given"},
  };
  for (const Case& c : cases) {
    const Outcome r = run({"--manager-pin", club}, c.input);
    EXPECT_EQ(r.status, 2) << c.input;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  EXPECT_EQ(readFile(root_ / "MANAGER.PIN"), before);
  const Outcome r = run({"--manager-pin=on", club});
  EXPECT_EQ(r.status, 2);
  // The PIN itself is good here and only the folder is missing, hence status 1 and not 2.
  EXPECT_EQ(run({"--manager-pin", (root_ / "nowhere").string()}, "1234\n1234\n").status, 1);
}

TEST_F(Parsetup, HelpAndVersion) {
  Outcome r = run({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* option : {"--club-name", "--club-line2", "--default-rating", "--printer", "--next1", "--next2",
                             "--holes", "--show", "--demo", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  r = run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string("parsetup ") + PARDESK_VERSION + "\n");
}

}  // namespace

// parsetup --check on a good club folder and on folders broken in one way
// each: every fault is a FAIL line saying what to do, and the exit status
// is 0 only when nothing needed is missing.
TEST_F(Parsetup, CheckNamesEachFaultOfTheSetUp) {
  const fs::path club = root_ / "club";
  const fs::path backups = root_ / "backups";
  // The backups lie beside the club folder and not in it, because fresh() deletes the club folder
  // for every row.
  fs::create_directories(backups);
  ::setenv("PARDESK_DEFAULTS", "/dev/null", 1);
  ::setenv("PARDESK_BACKUP_DIR", backups.c_str(), 1);
  // Programs started by the test inherit its environment, so values set by whoever runs the tests
  // are cleared to keep them from adding or hiding a fault.
  for (const char* name : {"PARDESK_PRINTER", "PARDESK_SCREEN", "PARDESK_SOUND", "PARDESK_USER"}) ::unsetenv(name);
  // Gives one golfer record as the bytes of the file. The count of scores is the part that varies:
  // 3 and 0 make good records, -5 one that the check must report.
  const auto record = [](std::int16_t totalScores) {
    kiosk::GolferRecord golfer;
    golfer.password.set("ACE");
    golfer.totalScores = totalScores;
    const kiosk::RecordBytes bytes = kiosk::encodeRecord(golfer);
    return std::string(bytes.begin(), bytes.end());
  };
  // Rebuilds a good folder from nothing, which also undoes changed modes and a damaged PIN file
  // from the row before. An ASSERT failing in here leaves only this lambda, not the test.
  const auto fresh = [&] {
    fs::remove_all(club);
    ASSERT_EQ(run({"--demo", club.string()}).status, 0);
    std::ofstream(club / "ITEM.001", std::ios::binary) << record(3) << record(0);
  };

  fresh();
  Outcome good = run({"--check", club.string()});
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(good.out.find("FAIL"), std::string::npos) << good.out;
  EXPECT_NE(good.out.find("2 golfer record(s), all whole"), std::string::npos) << good.out;
  EXPECT_NE(good.out.find("locks work"), std::string::npos) << good.out;

  struct Broken {
    const char* what;
    std::function<void()> breakIt;
    const char* says;
  };
  // The two good records make 366 bytes, so a cut to 200 leaves one whole record of 183 and 17
  // bytes over. The appended bad record is the third, as the message says. A printer value that
  // begins with a bar is a command, and only its first word is looked up.
  const std::vector<Broken> table = {
      {"no folder", [&] { fs::remove_all(club); }, "missing; make it with: parsetup -C"},
      {"folder open to all", [&] { fs::permissions(club, fs::perms::all); },
       "open to every user of the PC; chmod 0750"},
      {"no settings", [&] { fs::remove(club / "ITEM.003"); }, "write them with: parsetup -C"},
      {"golfer file cut short", [&] { fs::resize_file(club / "ITEM.001", 200); },
       "200 bytes, not whole records of 183"},
      {"a record that does not decode",
       [&] { std::ofstream(club / "ITEM.001", std::ios::binary | std::ios::app) << record(-5); },
       "1 of 3 records do not decode (the first is record 3)"},
      {"damaged PIN file", [&] { std::ofstream(club / "MANAGER.PIN") << "not a PIN\n"; },
       "set the PIN again with: parsetup --manager-pin"},
      {"golfer file open to all", [&] { fs::permissions(club / "ITEM.001", fs::perms::all); },
       "open to others; chmod 0660"},
      {"printing allowed, no printer",
       [&] {
         ASSERT_EQ(run({"-C", club.string(), "--printer", "Y"}).status, 0);
       },
       "but the settings allow printing"},
      {"printer device not there", [&] { ::setenv("PARDESK_PRINTER", "/dev/usb/lp-none", 1); },
       "the device /dev/usb/lp-none is not there"},
      {"print command not installed", [&] { ::setenv("PARDESK_PRINTER", "|no-such-print-command --queue x", 1); },
       "the command no-such-print-command is not installed"},
      {"another user's folder", [&] { ::setenv("PARDESK_USER", "nobody", 1); }, "not the kiosk user nobody's"},
  };
  for (const Broken& broken : table) {
    fresh();
    // The fault comes after fresh(), which would otherwise repair it before the check runs.
    broken.breakIt();
    const Outcome r = run({"--check", club.string()});
    EXPECT_EQ(r.status, 1) << broken.what << "\n" << r.out;
    EXPECT_NE(r.out.find("FAIL"), std::string::npos) << broken.what << "\n" << r.out;
    EXPECT_NE(r.out.find(broken.says), std::string::npos) << broken.what << "\n" << r.out;
    // These are the two variables that rows of the table set. Left in place, they would add their
    // fault to the rows that follow.
    for (const char* name : {"PARDESK_PRINTER", "PARDESK_USER"}) ::unsetenv(name);
  }
  // The fault can be produced only on a machine without a display device, so elsewhere this part
  // is passed over.
  if (!fs::exists("/dev/dri")) {
    fresh();
    ::setenv("PARDESK_SCREEN", "window", 1);
    const Outcome r = run({"--check", club.string()});
    ::unsetenv("PARDESK_SCREEN");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("PARDESK_SCREEN=window, but there is no display device"), std::string::npos) << r.out;
  }
  ::unsetenv("PARDESK_DEFAULTS");
  ::unsetenv("PARDESK_BACKUP_DIR");
}
