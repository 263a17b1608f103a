/*
 * Checks how a program is found by a name in any case and how it then takes over the running
 * process. find looks for candidates in the given folder and, for some names, beside the running
 * program; startInPlace passes over files that fail its check, reports them, calls beforeHandOver
 * and replaces the process, so it returns only when it failed. A hand-over expected to work is
 * therefore run in a forked child: the script it starts exits with 0 and leaves a line in a file,
 * which the parent reads, while 91 means that startInPlace came back.
 */
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/posix/posix_programs.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// A folder that lives as long as the object. gtest's ASSERT macros cannot be used in a
// constructor, so a failure is thrown.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "program-start-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  // Gives a string, not an fs::path, and binds tighter than +, so folder / "parshow" + " is not
  // ..." appends the text to the finished path.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void script(const std::string& name, const std::string& body, fs::perms perms = fs::perms::owner_all) const {
    // The temporary stream is closed at the end of this statement. That matters, as Linux refuses
    // to execute a file that is still open for writing.
    std::ofstream(*this / name) << body;
    fs::permissions(*this / name, perms);
  }

 private:
  std::string path_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  // Inserts nothing when the file is missing, so the result is empty: a script that never ran
  // shows up as a mismatch and not as an exception.
  text << in.rdbuf();
  return text.str();
}

// Runs body in a child process, so a program started in place replaces the
// child and not the test. Returns the child's exit status, or -1 when it
// did not exit normally.
int inChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit skips the destructors of the caller's objects, so the child does not delete the
  // TempFolders that the parent still uses.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An empty folder name leaves that place out of the search; without a programFolder the not-found
// reason names the club folder alone.
ProgramStartOptions in(const TempFolder& folder, std::string programFolder = "") {
  ProgramStartOptions options;
  options.folder = folder.path();
  options.programFolder = std::move(programFolder);
  options.installedFolder = "";
  return options;
}

// The path found, or nothing.
std::string pathOf(const Result<std::string>& found) { return found ? *found : std::string(); }

TEST(ProgramLookup, MatchesTheNameWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> files;
    std::string found;  // empty: none
  };
  // Among several matches the bare name goes before parshow.exe and the exact spelling before the
  // others. Between two inexact spellings the capital letter sorts first, so pArshow is taken
  // before parshow.
  const std::vector<Case> cases = {
      {{"ParShow"}, "ParShow"},
      {{"parshow"}, "parshow"},
      {{"parshow.exe"}, "parshow.exe"},
      {{"PARSHOW.COM", "parshow.exe"}, "PARSHOW.COM"},
      {{"parshow.exe", "parshow"}, "parshow"},
      {{"parshow", "PARSHOW", "ParShow"}, "PARSHOW"},
      {{"parshow", "pArshow"}, "pArshow"},
      {{"parshowx", "xparshow", "parshow.bat", "parshow.exe.old"}, ""},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const std::string& file : c.files) folder.script(file, "#!/bin/sh\n");
    const Result<std::string> found = PosixProgramStarter(in(folder)).find("PARSHOW");
    if (c.found.empty()) {
      EXPECT_FALSE(found) << c.files.front();
      // The reason names the folder with symbolic links resolved, while a path that was found
      // keeps the folder as it was given.
      EXPECT_EQ(found.why(), "PARSHOW was not found in " + fs::canonical(folder.path()).string());
    } else {
      EXPECT_EQ(pathOf(found), folder / c.found) << c.files.front();
      EXPECT_TRUE(found) << found.why();
    }
  }
}

TEST(ProgramLookup, SkipsWhatCannotBeRun) {
  TempFolder folder;
  folder.script("parshow", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(folder / "PARSHOW.EXE");
  EXPECT_EQ(PosixProgramStarter(in(folder)).find("PARSHOW").why(),
            folder / "parshow" + " is not an executable program; " + folder / "PARSHOW.EXE" + " is not a regular file");
  folder.script("ParShow.com", "#!/bin/sh\n");
  EXPECT_EQ(pathOf(PosixProgramStarter(in(folder)).find("PARSHOW")), folder / "ParShow.com");
}

TEST(ProgramLookup, RefusesNamesThatAreNoPlainFileName) {
  TempFolder folder;
  // A slash would lead out of the folder, and a C call would read the last name, 8 bytes with a
  // zero in the middle, as just "par".
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../parshow", "sub/parshow", std::string("par\0show", 8)}) {
    const Result<std::string> found = PosixProgramStarter(in(folder)).find(name);
    EXPECT_FALSE(found);
    EXPECT_NE(found.why().find("is not a program name"), std::string::npos) << name;
  }
}

TEST(ProgramLookup, OwnProgramsAreAlsoFoundBesideTheRunningProgram) {
  TempFolder club, installed;
  installed.script("pardesk", "#!/bin/sh\n");
  installed.script("parnext1", "#!/bin/sh\n");
  const PosixProgramStarter starter(in(club, installed.path()));
  EXPECT_EQ(pathOf(starter.find("PARDESK")), installed / "pardesk");
  // installed holds parnext1, yet the reason names the club folder alone: the folder beside the
  // running program serves only some names, PARDESK and PARSHOW among them.
  EXPECT_EQ(starter.find("PARNEXT1").why(), "PARNEXT1 was not found in " + fs::canonical(club.path()).string());
  EXPECT_EQ(starter.find("PARSHOW").why(), "PARSHOW was not found in " + fs::canonical(club.path()).string() + " or " +
                                               fs::canonical(installed.path()).string());
  club.script("PARDESK", "#!/bin/sh\n");
  EXPECT_EQ(pathOf(starter.find("PARDESK")), club / "PARDESK");
}

TEST(ProgramLookup, RunningProgramFolderHoldsTheTestProgram) {
  const std::string folder = runningProgramFolder();
  ASSERT_FALSE(folder.empty());
  // Ties the test to the name of the test binary: building it under another name breaks this
  // check.
  EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_tests"));
}

TEST(ProgramStart, ReplacesTheRunningProcessKeepingFolderAndPassingNothing) {
  TempFolder folder;
  // Writes its process id, the number of its arguments and its folder, then what each open
  // descriptor points to. Process ids survive exec, so $$ must equal the getpid() written before
  // the hand-over.
  folder.script("ParShow",
                "#!/bin/sh\necho \"$$ $# $(pwd)\" > started\n"
                "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > files\nexit 0\n");
  const int status = inChild([&] {
    if (::chdir(folder.path().c_str()) != 0) return 90;
    std::ofstream("pid") << ::getpid();
    // Left open on purpose: the started program must not inherit it.
    const int leaked = ::open("pid", O_RDONLY);
    if (leaked < 0) return 92;
    // folder is left at its default, and the program is found in the folder chdir went to.
    ProgramStartOptions options;
    options.programFolder = "";
    options.beforeHandOver = [] { std::ofstream("hook") << "ran"; };
    PosixProgramStarter starter(options);
    static_cast<void>(starter.startInPlace("PARSHOW"));
    return 91;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(slurp(folder / "hook"), "ran");
  EXPECT_EQ(slurp(folder / "started"), slurp(folder / "pid") + " 0 " + fs::canonical(folder.path()).string() + "\n");
  std::istringstream files(slurp(folder / "files"));
  const std::string leaked = fs::canonical(folder / "pid").string();
  int count = 0;
  for (std::string file; std::getline(files, file); ++count) EXPECT_NE(file, leaked);
  // At least standard input, output and error are open; without this the loop would also pass on
  // an empty list.
  EXPECT_GE(count, 3);
}

// A file in the club folder for the hand-over table: who owns it, its mode,
// and whether it is a shell script or an old DOS program.
struct ClubFile {
  std::string name;
  mode_t mode = 0755;
  bool ownedByNobody = false;
  bool dos = false;
};

TEST(ProgramStart, StartsOnlyFilesThatNoOtherUserCanChange) {
  struct Case {
    std::string what;
    std::vector<ClubFile> files;
    mode_t folderMode;
    std::string runs;  // "beside": the program beside the running one
  };
  // Whether the group may write matters for the file but not for the folder here: 0775 on the
  // program turns it down, 0775 on the folder does not. Write permission for everyone is refused
  // on both.
  const std::vector<Case> cases = {
      {"a root-owned program", {{"PARSHOW"}}, 0755, "PARSHOW"},
      {"another user's program", {{"PARSHOW", 0755, true}}, 0755, "beside"},
      {"a group-writable program", {{"PARSHOW", 0775}}, 0755, "beside"},
      {"a program anyone can write", {{"parshow", 0757}}, 0755, "beside"},
      {"a folder anyone can write", {{"PARSHOW"}}, 0777, "beside"},
      {"a folder its group can write", {{"PARSHOW"}}, 0775, "PARSHOW"},
      {"an old DOS program", {{"PARSHOW.EXE", 0755, false, true}}, 0755, "beside"},
      {"a DOS program before a good one", {{"parshow", 0755, false, true}, {"ParShow.com"}}, 0755, "ParShow.com"},
      {"a script without a run bit", {{"PARSHOW", 0644}, {"parshow.exe"}}, 0755, "parshow.exe"},
  };
  for (const Case& c : cases) {
    const bool needsRoot =
        std::any_of(c.files.begin(), c.files.end(), [](const ClubFile& f) { return f.ownedByNobody; });
    if (needsRoot && ::geteuid() != 0) {
      std::cout << "skipped \"" << c.what << "\": only root can give a file to another user\n";
      continue;
    }
    TempFolder club, beside, results;
    const std::string ran = results / "ran";
    // A script started from its descriptor knows its name only as
    // /dev/fd/N: each says its own.
    const auto script = [&](const std::string& name) {
      std::string text = "#!/bin/sh\necho \"" + name;
      return text.append(" $*\" > ").append(ran).append("\n");
    };
    for (const ClubFile& f : c.files) {
      // The length 10 keeps the zero bytes, at the first of which the bare literal would end.
      std::ofstream(club / f.name) << (f.dos ? std::string("MZ\x90\0\x03\0\0\0\x04\0", 10) : script(f.name));
      ASSERT_EQ(::chmod((club / f.name).c_str(), f.mode), 0);
      if (f.ownedByNobody) {
        ASSERT_EQ(::chown((club / f.name).c_str(), 65534, 65534), 0);
      }
    }
    ASSERT_EQ(::chmod(club.path().c_str(), c.folderMode), 0);
    beside.script("parshow", script("parshow"));
    const int status = inChild([&] {
      ProgramStartOptions options = in(club, beside.path());
      // These go only to the program found beside the running one: it prints "parshow -C
      // /the/club", while the club's own prints its name, the blank and nothing more.
      options.ownProgramArguments = {"-C", "/the/club"};
      static_cast<void>(PosixProgramStarter(options).startInPlace("PARSHOW"));
      return 91;
    });
    EXPECT_EQ(status, 0) << c.what;
    EXPECT_EQ(slurp(ran), c.runs == "beside" ? "parshow -C /the/club\n" : c.runs + " \n") << c.what;
  }
}

TEST(ProgramStart, PassedOverFilesGoToTheJournalAndTheReport) {
  TempFolder club;
  club.script("PARNEXT1", "#!/bin/sh\n", fs::perms::owner_all | fs::perms::group_write);
  club.script("parnext1.com", "#!/bin/sh\n", fs::perms::owner_read);
  RecordingJournal journal;
  ProgramStartOptions options = in(club);
  options.journal = &journal;
  bool handedOver = false;
  options.beforeHandOver = [&] { handedOver = true; };
  // Called without a child, which works only because both files are passed over and there is no
  // second folder; a start that succeeded would replace the test program.
  const std::string report = PosixProgramStarter(options).startInPlace("PARNEXT1").why();
  EXPECT_FALSE(handedOver);
  EXPECT_EQ(report, club / "PARNEXT1" + " can be changed by other users (mode 0720); " + club / "parnext1.com" +
                        " is not an executable program");
  ASSERT_EQ(journal.lines.size(), 2u);
  EXPECT_EQ(journal.lines[0].first, Journal::Level::warning);
  EXPECT_EQ(journal.lines[0].second,
            "starting PARNEXT1, passed over: " + club / "PARNEXT1" + " can be changed by other users (mode 0720)");
}

TEST(ProgramStart, MissingProgramGivesTheReasonWithoutHandingOver) {
  TempFolder folder;
  bool handedOver = false;
  ProgramStartOptions options = in(folder);
  options.beforeHandOver = [&] { handedOver = true; };
  PosixProgramStarter starter(options);
  EXPECT_EQ(starter.startInPlace("PARDESK").why(), "PARDESK was not found in " + fs::canonical(folder.path()).string());
  EXPECT_FALSE(handedOver);
}

TEST(ProgramStart, FailedStartRunsBothHooksAndGivesTheReason) {
  TempFolder folder;
  // The file is executable and passes the check, but exec fails with ENOENT for the missing
  // interpreter, so the reason says "No such file or directory" although the script is there.
  folder.script("pardesk", "#!/nonexistent/interpreter\n");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int status = inChild([&] {
    std::string log;
    ProgramStartOptions options = in(folder);
    options.beforeHandOver = [&] { log += "before;"; };
    options.handOverFailed = [&] { log += "failed;"; };
    log += PosixProgramStarter(options).startInPlace("PARDESK").why();
    return ::write(pipeFds[1], log.data(), log.size()) == static_cast<ssize_t>(log.size()) ? 0 : 92;
  });
  ::close(pipeFds[1]);
  char buffer[512] = {};
  // With the writing end closed in both processes, the read returns 0 instead of waiting if the
  // child wrote nothing. The text is far shorter than the buffer and comes in one piece.
  const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
  ::close(pipeFds[0]);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0),
            "before;failed;cannot start " + (folder / "pardesk") + ": No such file or directory");
}

// Serves as user and as group id alike; chown and setuid take bare numbers, so no such account has
// to exist.
constexpr uid_t kKioskUser = 65534;
// Another user of the kiosk's group, who plants what he can.
constexpr uid_t kOtherUser = 65533;

// Runs body in a child as uid (unless it is the test's own), as inChild.
int inChildAs(uid_t uid, const std::function<int()>& body) {
  return inChild([&] {
    // The groups go first: once setuid has given up root, the process may no longer change them.
    // The 93 tells a failed switch from a start that returned.
    if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) return 93;
    return body();
  });
}

// Puts at path a link to link owned by owner, or else what kind names: a
// hard link to program or a FIFO.
void plantProgram(const std::string& path, const std::string& link, uid_t owner, const std::string& kind,
                  const std::string& program) {
  if (!link.empty()) {
    fs::create_symlink(link, path);
    // lchown changes the link itself; chown would follow it and give away the target.
    ASSERT_EQ(::lchown(path.c_str(), owner, owner), 0);
  } else if (kind == "hard link") {
    fs::create_hard_link(program, path);
  } else if (kind == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0755), 0);
  }
}

// What can stand where a program to hand over to is looked for, planted by
// the folder's owner or by another user of its group.
TEST(ProgramStart, PlantedLinksFoldersAndNamesAreCheckedAllTheWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant files of another user";
  // root and other stay the same; actor is whoever starts the program, first root and then the
  // kiosk's user.
  enum class Who { root, actor, other };
  struct Case {
    std::string what;
    std::string link;  // what PARSHOW is a link to (in the folders below); empty: see planted
    Who linkOwner = Who::actor;
    std::string planted;  // "hard link", "fifo", "dangling"
    mode_t clubMode = 02770;
    mode_t wayMode = 0755;  // the folder "way" the link leads through
    Who wayOwner = Who::root;
    bool runs = false;  // the planted program runs, else the one beside
  };
  // A hard link shares its file's owner and mode, so these cannot show who made it. It is refused
  // in the folder that the group can write (02770) and accepted where the owner alone can (0750).
  const std::vector<Case> cases = {
      {"another user's link to a root program", "/bin/sh", Who::other, "", 02770, 0755, Who::root, false},
      {"the kiosk's own link to a root program", "way/prog", Who::actor, "", 02770, 0755, Who::root, true},
      {"a root link through another user's folder", "way/prog", Who::root, "", 0750, 0755, Who::other, false},
      {"a root link through a folder anyone can write", "way/prog", Who::root, "", 0750, 0777, Who::root, false},
      {"a program in a folder anyone can write, sticky or not", "way/prog", Who::root, "", 0750, 01777, Who::root,
       false},
      {"a link that leads nowhere", "way/nothing", Who::actor, "", 02770, 0755, Who::root, false},
      {"a link to a link of another user", "way/link", Who::actor, "", 02770, 0755, Who::root, false},
      {"a hard link to a root program in a group folder", "", Who::actor, "hard link", 02770, 0755, Who::root, false},
      {"a hard link to a root program in the kiosk's folder", "", Who::actor, "hard link", 0750, 0755, Who::root, true},
      {"a FIFO", "", Who::actor, "fifo", 02770, 0755, Who::root, false},
  };
  for (const uid_t actor : {uid_t{0}, kKioskUser}) {
    for (const Case& c : cases) {
      const auto uidOf = [&](Who who) { return who == Who::root ? 0 : who == Who::actor ? actor : kOtherUser; };
      TempFolder top, beside, results;
      // mkdtemp makes folders with mode 0700, which the kiosk's user could not enter when they
      // belong to root.
      for (const TempFolder* f : {&top, &beside}) ASSERT_EQ(::chmod(f->path().c_str(), 0755), 0);
      ASSERT_EQ(::chmod(results.path().c_str(), 0777), 0);
      const std::string ran = results / "ran";
      const auto script = [&](const std::string& name) {
        std::string text = "#!/bin/sh\necho " + name;
        return text.append(" > ").append(ran).append("\n");
      };
      beside.script("parshow", script("beside"), fs::perms(0755));
      const std::string club = top / "club", way = top / "way";
      fs::create_directory(club);
      fs::create_directory(way);
      std::ofstream(way + "/prog") << script("planted");
      ASSERT_EQ(::chmod((way + "/prog").c_str(), 0755), 0);
      fs::create_symlink("/bin/sh", way + "/link");
      ASSERT_EQ(::lchown((way + "/link").c_str(), kOtherUser, kOtherUser), 0);
      // An absolute or empty link is passed on as it is, the others get top in front, so way/prog
      // leads to the script written above. The test for empty comes first, since an empty link
      // leaves the choice to planted.
      plantProgram(club + "/PARSHOW", c.link.empty() || c.link[0] == '/' ? c.link : top / c.link, uidOf(c.linkOwner),
                   c.planted, way + "/prog");
      ASSERT_EQ(::chown(way.c_str(), uidOf(c.wayOwner), uidOf(c.wayOwner)), 0);
      ASSERT_EQ(::chmod(way.c_str(), c.wayMode), 0);
      ASSERT_EQ(::chown(club.c_str(), actor, actor), 0);
      ASSERT_EQ(::chmod(club.c_str(), c.clubMode), 0);
      const int status = inChildAs(actor, [&] {
        ProgramStartOptions options;
        options.folder = club;
        options.programFolder = beside.path();
        options.installedFolder = "";
        static_cast<void>(PosixProgramStarter(options).startInPlace("PARSHOW"));
        return 91;
      });
      const std::string who = (actor == 0 ? "root: " : "the kiosk's user: ") + c.what;
      EXPECT_EQ(status, 0) << who;
      // Had /bin/sh itself been started, ran would be missing and read as empty, so that fails
      // here too.
      EXPECT_EQ(slurp(ran), c.runs ? "planted\n" : "beside\n") << who;
    }
  }
}

// Another user of the group flips PARSHOW between a link to a program the
// check lets through and a link to his own, hand-over after hand-over: his
// is never started.
TEST(ProgramStart, AProgramSwappedAfterTheCheckNeverRuns) {
  TempFolder top, results;
  ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
  const std::string log = results / "log";
  const auto script = [&](const std::string& name) { return "#!/bin/sh\necho " + name + " >> " + log + "\n"; };
  const std::string club = top / "club", good = top / "good", bad = top / "bad";
  for (const std::string& f : {club, good, bad}) fs::create_directory(f);
  std::ofstream(good + "/prog") << script("good");
  std::ofstream(bad + "/prog") << script("planted");
  ASSERT_EQ(::chmod((good + "/prog").c_str(), 0755), 0);
  // Anyone may change his program: the check never lets it through.
  ASSERT_EQ(::chmod((bad + "/prog").c_str(), 0777), 0);
  ASSERT_EQ(::chmod(club.c_str(), 02770), 0);
  TempFolder beside;
  ASSERT_EQ(::chmod(beside.path().c_str(), 0755), 0);
  beside.script("parshow", script("beside"), fs::perms(0755));

  const pid_t swapper = ::fork();
  if (swapper == 0) {
    const std::string next = club + "/next";
    for (int i = 0;; ++i) {
      ::unlink(next.c_str());
      // Even rounds point to good, odd ones to bad. The link is made under another name and
      // renamed over PARSHOW, which is atomic, so after the first round the lookup finds one link
      // or the other and never a gap.
      if (::symlink(((i % 2 ? bad : good) + "/prog").c_str(), next.c_str()) != 0) ::_exit(1);
      if (::rename(next.c_str(), (club + "/PARSHOW").c_str()) != 0) ::_exit(1);
    }
  }
  int handOvers = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (std::chrono::steady_clock::now() < until) {
    ++handOvers;
    inChild([&] {
      ProgramStartOptions options;
      options.folder = club;
      options.programFolder = beside.path();
      options.installedFolder = "";
      static_cast<void>(PosixProgramStarter(options).startInPlace("PARSHOW"));
      return 91;
    });
  }
  ::kill(swapper, SIGKILL);
  ::waitpid(swapper, nullptr, 0);
  // The swapper runs until killed, and it has been reaped by now, so nothing touches club while
  // the folders are removed.
  std::istringstream lines(slurp(log));
  int good_ = 0, beside_ = 0, planted = 0;
  for (std::string line; std::getline(lines, line);) {
    good_ += line == "good";
    beside_ += line == "beside";
    planted += line == "planted";
  }
  EXPECT_EQ(planted, 0) << "of " << handOvers << " hand-overs";
  // Without one start of the checked program, zero planted ones would prove nothing about the
  // swap.
  EXPECT_GT(good_, 0) << "of " << handOvers << " hand-overs";
  std::cout << handOvers << " hand-overs: " << good_ << " started the checked program, " << beside_
            << " the one beside\n";
}

}  // namespace
}  // namespace platform
