// The rules by which kiosks share one club folder, each case a kiosk on a
// headless PC over the fault-injection file system, with another kiosk's
// write slipped in at the moment this one takes the records lock, or a lock
// held by another kiosk.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kiosk/data/shared_writes.h"
#include "tests/support/kiosk/kiosk_fixture.h"
#include "tests/support/kiosk/records/faulty_files.h"
#include "tests/support/kiosk/scoring/dialogue_script.h"

namespace kiosk {
namespace {

namespace keys = platform::keys;
using platform::LockMode;
using testing::bytesOf;
using testing::FaultyFiles;
using testing::golfer;

// Whether a lock attempt took the lock.
bool taken(const platform::Result<LockState>& attempt) { return attempt && *attempt == LockState::taken; }

// BOB is record 1 and ACE record 2 in the file the tests start from.
const GolferRecord kBob = testing::golfer("BOB", "BROWN");
const GolferRecord kAce = testing::withScores(testing::golfer("ACE", "ARCHER"), {{80, 70.0f}});

// One kiosk under test together with the means to act as a second one on the same folder. The
// helpers that write files go straight to the disk, past this kiosk's locks and injected faults,
// so they can change ITEM.001 at a moment the kiosk does not expect.
struct SharedKiosk {
  SharedKiosk()
      : folder(testing::freshFolder()),
        pc(folder.string()),
        files(folder.string()),
        machine{pc.screen, pc.keyboard, pc.clock, pc.sound, files, pc.printer, pc.programs},
        settings(testing::demoSettings()),
        traps(testing::kAccessScanCode),
        console(machine),
        state(console, settings, traps),
        otherFiles(folder.string()),
        other(otherFiles) {
    console.setSpecialKeys(&traps);
    write(bytesOf(kBob) + bytesOf(kAce));
  }

  // Running out of scripted keys is the normal end of a run and leaves the last screen in place
  // for the checks. Any other exception passes through and fails the test.
  void run() {
    try {
      static_cast<void>(runKiosk(state));
    } catch (const platform::ScriptExhausted&) {
    }
  }
  // Runs action once, as another kiosk, when this kiosk first asks for the
  // exclusive records lock (that is, about to write).
  void beforeWrite(const std::function<void()>& action) {
    // The flag lives inside the stored function, which is why the lambda is mutable. It is set
    // before the action runs, so a further request for the lock cannot start the action twice.
    // Shared requests and other locks pass without using up the one chance.
    files.onLock = [action, done = false](int slot, LockMode mode) mutable {
      if (done || slot != static_cast<int>(ClubLock::records) || mode != LockMode::exclusive) return;
      done = true;
      action();
    };
  }
  // Looks at one row at a time, so a message broken over two rows is found only by a part that
  // stands on a single row.
  bool shows(const std::string& text) const {
    for (int r = 1; r <= 25; ++r) {
      if (pc.row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  // Truncates and refills the same file, which changes its content but does not put a new file in
  // its place as replaceFile does.
  void write(const std::string& bytes, const std::string& name = "ITEM.001") const {
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void append(const GolferRecord& g) const {
    std::ofstream out(folder / "ITEM.001", std::ios::binary | std::ios::app);
    const std::string bytes = bytesOf(g);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read() const {
    std::ifstream in(folder / "ITEM.001", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // What a purge at another kiosk does: a new file in the old one's place.
  void replaceFile(const std::string& bytes) const {
    // The bytes go to a second file, which is then renamed over the first. ITEM.001 becomes a
    // different file even when the content is identical, and that difference is what a kiosk has
    // to notice after a purge.
    write(bytes, "ITEM.002");
    std::filesystem::rename(folder / "ITEM.002", folder / "ITEM.001");
  }

  // Members are initialised in this order, whatever the constructor's list says. The machine is
  // built from pc and files, the console from the machine, and the state from the console,
  // settings and traps, so moving one up would use a member before it exists.
  std::filesystem::path folder;
  platform::HeadlessMachine pc;
  FaultyFiles files;
  platform::Machine machine;
  ClubSettings settings;
  TrapTable traps;
  Console console;
  KioskState state;
  // A separate file system object for the second kiosk, so that faults and the lock hook set on
  // files do not affect its locks.
  platform::PosixFileSystem otherFiles;
  ClubLocks other;  // the locks of another kiosk on the folder
};

GolferRecord renamed(GolferRecord g, const char* last) {
  g.lastName.set(last);
  return g;
}

// The golfer ACE logs in to change a record, and saves one field changed.
void changeAce(SharedKiosk& k, const char* field, const char* value) {
  // The first 2 opens the player's menu and the second picks the change dialogue; neither needs
  // Enter.
  k.pc.type("22");
  k.pc.type("ace");
  k.pc.enter();
  k.pc.type(field);
  k.pc.enter();
  k.pc.type(value);
  k.pc.enter();
  k.pc.enter();
  k.pc.type("S");
}

// A save is refused when the record itself, the file or the uniqueness of the password has changed
// since the record was opened. A golfer appended elsewhere is no obstacle, because ACE is still
// record 2 with the same bytes, and the appended record must survive the save.
TEST(SharedFolder, ASaveWritesOnlyOverTheRecordAsItWasOpened) {
  const GolferRecord aceWithScore = testing::withScores(kAce, {{85, 71.0f}, {80, 70.0f}});
  const GolferRecord zed = testing::golfer("ZED", "ZULU");
  struct Case {
    const char* name;
    const char* field;
    const char* value;
    std::function<void(SharedKiosk&)> meanwhile;
    const char* told;      // on the prompt rows; empty: saved
    std::string expected;  // ITEM.001 afterwards
  };
  // In the purge case the new file holds the very same bytes, so comparing the record alone would
  // let the save through; it must be refused because the file was replaced.
  const std::vector<Case> cases = {
      {"nothing else happened", "2", "NEWMAN", [](SharedKiosk&) {}, "",
       bytesOf(kBob) + bytesOf(renamed(kAce, "NEWMAN"))},
      {"a golfer registered elsewhere", "2", "NEWMAN", [&](SharedKiosk& k) { k.append(zed); }, "",
       bytesOf(kBob) + bytesOf(renamed(kAce, "NEWMAN")) + bytesOf(zed)},
      {"the record got a score elsewhere", "2", "NEWMAN",
       [&](SharedKiosk& k) { k.write(bytesOf(kBob) + bytesOf(aceWithScore)); },
       "this record was changed at another kiosk", bytesOf(kBob) + bytesOf(aceWithScore)},
      {"a purge replaced the file", "2", "NEWMAN", [](SharedKiosk& k) { k.replaceFile(bytesOf(kBob) + bytesOf(kAce)); },
       "the golfer file was purged at another kiosk", bytesOf(kBob) + bytesOf(kAce)},
      {"the new password was registered elsewhere", "1", "ZED", [&](SharedKiosk& k) { k.append(zed); },
       "another golfer has just been given this password", bytesOf(kBob) + bytesOf(kAce) + bytesOf(zed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedKiosk k;
    // The action runs when the kiosk asks for the lock to save, after it has read the record and
    // the user has typed the change. The kiosk's copy is then as old as it can get.
    k.beforeWrite([&] { c.meanwhile(k); });
    changeAce(k, c.field, c.value);
    k.run();
    EXPECT_EQ(k.read(), c.expected);
    if (*c.told != '\0') {
      EXPECT_TRUE(k.shows(c.told)) << k.pc.row(21);
      EXPECT_TRUE(k.shows("Not saved:"));
    } else {
      EXPECT_FALSE(k.shows("Not saved:")) << k.pc.row(21);
    }
  }
}

// The password is free when it is typed and another kiosk appends a golfer just before the write.
// If that golfer has the same password, the registration is refused. If not, it goes in behind the
// other one: the newcomer takes record 3, so this golfer becomes record 4 with card 5.
TEST(SharedFolder, ARegistrationChecksThePasswordAgainstTheFileAsItIsNow) {
  const GolferRecord pw = testing::golfer("PW", "PARKER");
  const GolferRecord zed = testing::golfer("ZED", "ZULU");
  for (const bool samePassword : {true, false}) {
    SCOPED_TRACE(samePassword ? "the same password" : "another password");
    SharedKiosk k;
    k.beforeWrite([&] { k.append(samePassword ? pw : zed); });
    k.pc.type("1");
    k.pc.enter();
    for (const char* entry : {"pw", "smith", "jo", "y"}) {
      k.pc.type(entry);
      k.pc.enter();
    }
    k.run();
    const std::string data = k.read();
    if (samePassword) {
      EXPECT_EQ(data, bytesOf(kBob) + bytesOf(kAce) + bytesOf(pw));
      EXPECT_TRUE(k.shows("This password has just been taken at another kiosk"));
    } else {
      // This has to stop the test on failure, because the copy below reads 183 bytes from offset
      // 549 and would run past the end of a shorter file.
      ASSERT_EQ(data.size(), 4 * kRecordSize);
      EXPECT_EQ(data.substr(0, 3 * kRecordSize), bytesOf(kBob) + bytesOf(kAce) + bytesOf(zed));
      RecordBytes raw{};
      std::copy_n(data.begin() + 3 * kRecordSize, kRecordSize, raw.begin());
      const GolferRecord stored = decodeRecord(raw);
      EXPECT_EQ(stored.password.trimmed(), "PW");
      EXPECT_EQ(stored.cardNumber, 5) << "the card number follows the record's place";
      EXPECT_TRUE(k.shows("entered into the golfers database"));
    }
  }
}

// A lock another kiosk keeps: a waiting line after a second, Esc gives up;
// a lock the share cannot give at all is told.
TEST(SharedFolder, ALockThatCannotBeHadIsWaitedForVisiblyOrTold) {
  struct Case {
    const char* name;
    FaultyFiles::Forced forced;
    bool escape;
    const char* told;
  };
  // A busy lock may come free, so the kiosk waits and offers a way out; a failed one will not, so
  // it gives up with the reason.
  const Case cases[] = {
      {"busy, still waiting", FaultyFiles::Forced::busy, false,
       "Waiting for another kiosk to finish writing the golfer file"},
      {"busy, given up", FaultyFiles::Forced::busy, true,
       "The record was not saved: the wait for the golfer file was given"},
      {"no locks on the share", FaultyFiles::Forced::failed, false,
       "The record could not be saved: cannot lock the lock file: No"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedKiosk k;
    // The lock is forced only once the kiosk asks to write, so logging in and editing go through
    // undisturbed.
    k.beforeWrite([&] { k.files.forcedLocks[static_cast<int>(ClubLock::records)] = c.forced; });
    changeAce(k, "2", "NEWMAN");
    // Time passes without a key, long enough for the waiting line to appear. Esc is queued behind
    // these ticks, so it reaches a kiosk that is already waiting.
    for (int i = 0; i < 15; ++i) k.pc.tick(0);
    if (c.escape) k.pc.escape();
    k.run();
    EXPECT_EQ(k.read(), bytesOf(kBob) + bytesOf(kAce));
    EXPECT_TRUE(k.shows(c.told)) << k.pc.row(21) << "\n" << k.pc.row(22);
  }
}

// Another kiosk holds one lock throughout, and the kiosk under test must wait for it, whichever
// side is purging. Dialogues hold their lock in shared mode and so do not shut each other out, but
// a purge cannot start beside them; the purge lock is exclusive and keeps new dialogues from
// opening.
TEST(SharedFolder, APurgeAndTheDialoguesOfOtherKiosksWaitForEachOther) {
  struct Case {
    const char* name;
    ClubLock held;
    LockMode mode;
    std::function<void(SharedKiosk&)> open;
    const char* waitingLine;
  };
  const Case cases[] = {
      {"a purge while another kiosk is in a dialogue", ClubLock::dialogues, LockMode::shared,
       [](SharedKiosk& k) {
         k.pc.press(keys::ctrlAlt('m'));
         k.pc.type("8");
         k.pc.enter();
       },
       "The purge is waiting for the other kiosks"},
      {"a dialogue while another kiosk purges", ClubLock::purge, LockMode::exclusive,
       [](SharedKiosk& k) { k.pc.type("22"); }, "The golfer file is being purged at another kiosk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool escape : {false, true}) {
      SharedKiosk k;
      // A marked golfer gives the purge something to remove. Without one, an unchanged file would
      // not show that the purge was held back.
      GolferRecord marked = kBob;
      marked.deleteMark.set("*");
      k.write(bytesOf(marked) + bytesOf(kAce));
      ASSERT_TRUE(taken(k.other.tryTake(c.held, c.mode)));
      c.open(k);
      for (int i = 0; i < 12; ++i) k.pc.tick(0);
      if (escape) k.pc.escape();
      k.run();
      EXPECT_EQ(k.read(), bytesOf(marked) + bytesOf(kAce)) << "nothing is written";
      if (!escape) {
        EXPECT_TRUE(k.shows(c.waitingLine)) << k.pc.row(22);
        EXPECT_TRUE(k.shows("Press <Esc> to stop waiting."));
      } else {
        EXPECT_FALSE(k.shows(c.waitingLine));
        // Giving up the wait must leave neither lock behind, or this kiosk would go on blocking
        // the others.
        EXPECT_FALSE(k.state.locks.holds(ClubLock::purge));
        EXPECT_FALSE(k.state.locks.holds(ClubLock::dialogues));
      }
    }
  }
}

// Joining the folder at start-up tidies an interrupted purge's files only
// when no purge runs at another kiosk, and is refused during a restore.
TEST(SharedFolder, AKioskJoiningTheFolderLeavesARunningPurgeAlone) {
  struct Case {
    const char* name;
    std::function<void(SharedKiosk&)> setUp;
    bool joins;
    bool leftoverKept;
  };
  // The leftover ITEM.002 is removed only if the kiosk joins and no purge is running, since to a
  // running purge it is the file being written. Another running kiosk holds the kiosks lock in
  // shared mode, which lets this one in; a restore holds it exclusively, which does not.
  const Case cases[] = {
      {"no other kiosk", [](SharedKiosk&) {}, true, false},
      {"another kiosk purging",
       [](SharedKiosk& k) { ASSERT_TRUE(taken(k.other.tryTake(ClubLock::purge, LockMode::exclusive))); }, true, true},
      {"another kiosk running",
       [](SharedKiosk& k) { ASSERT_TRUE(taken(k.other.tryTake(ClubLock::kiosks, LockMode::shared))); }, true, false},
      {"a restore under way",
       [](SharedKiosk& k) { ASSERT_TRUE(taken(k.other.tryTake(ClubLock::kiosks, LockMode::exclusive))); }, false, true},
      {"no locks on the share",
       [](SharedKiosk& k) { k.files.forcedLocks[static_cast<int>(ClubLock::kiosks)] = FaultyFiles::Forced::failed; },
       false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SharedKiosk k;
    k.write("half a purge", "ITEM.002");
    // A failed ASSERT inside setUp returns from that lambda only, so the checks below would still
    // run.
    c.setUp(k);
    // These locks go through the kiosk's own file system, so a forced failure applies to them as
    // well.
    ClubLocks locks(k.files);
    const platform::Status joined = joinClubFolder(locks, k.files, [](int) { return false; });
    EXPECT_EQ(joined.ok(), c.joins) << joined.why();
    // The reason must be empty exactly when joining worked.
    EXPECT_EQ(c.joins, joined.why().empty()) << joined.why();
    EXPECT_EQ(std::filesystem::exists(k.folder / "ITEM.002"), c.leftoverKept);
    if (c.joins) {
      // The kiosks lock is kept after joining, which holds off a restore. The other two must be
      // free again, or no other kiosk could purge or write.
      EXPECT_TRUE(locks.holds(ClubLock::kiosks));
      EXPECT_FALSE(locks.holds(ClubLock::purge));
      EXPECT_FALSE(locks.holds(ClubLock::records));
    }
  }
}

}  // namespace
}  // namespace kiosk
