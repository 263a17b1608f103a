#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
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
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  void script(const std::string& name, const std::string& body, fs::perms perms = fs::perms::owner_all) const {
    std::ofstream(*this / name) << body;
    fs::permissions(*this / name, perms);
  }

 private:
  std::string path_;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs body in a child process, so a program started in place replaces the
// child and not the test. Returns the child's exit status, or -1 when it
// did not exit normally.
int inChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ProgramStartOptions in(const TempFolder& folder, std::string programFolder = "") {
  ProgramStartOptions options;
  options.folder = folder.path();
  options.programFolder = std::move(programFolder);
  options.installedFolder = "";
  return options;
}

TEST(ProgramLookup, MatchesTheNameWithoutRegardToCase) {
  struct Case {
    std::vector<std::string> files;
    std::string found;  // empty: none
  };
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
    const PosixProgramStarter::Found found = PosixProgramStarter(in(folder)).find("PARSHOW");
    if (c.found.empty()) {
      EXPECT_EQ(found.path, "") << c.files.front();
      EXPECT_EQ(found.error, "PARSHOW was not found in " + fs::canonical(folder.path()).string());
    } else {
      EXPECT_EQ(found.path, folder / c.found) << c.files.front();
      EXPECT_EQ(found.error, "");
    }
  }
}

TEST(ProgramLookup, SkipsWhatCannotBeRun) {
  TempFolder folder;
  folder.script("parshow", "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(folder / "PARSHOW.EXE");
  EXPECT_EQ(PosixProgramStarter(in(folder)).find("PARSHOW").error,
            folder / "parshow" + " is not an executable program; " + folder / "PARSHOW.EXE" + " is not a regular file");
  folder.script("ParShow.com", "#!/bin/sh\n");
  EXPECT_EQ(PosixProgramStarter(in(folder)).find("PARSHOW").path, folder / "ParShow.com");
}

TEST(ProgramLookup, RefusesNamesThatAreNoPlainFileName) {
  TempFolder folder;
  for (const std::string& name :
       std::vector<std::string>{"", ".", "..", "../parshow", "sub/parshow", std::string("par\0show", 8)}) {
    const PosixProgramStarter::Found found = PosixProgramStarter(in(folder)).find(name);
    EXPECT_EQ(found.path, "");
    EXPECT_NE(found.error.find("is not a program name"), std::string::npos) << name;
  }
}

TEST(ProgramLookup, OwnProgramsAreAlsoFoundBesideTheRunningProgram) {
  TempFolder club, installed;
  installed.script("pardesk", "#!/bin/sh\n");
  installed.script("parnext1", "#!/bin/sh\n");
  const PosixProgramStarter starter(in(club, installed.path()));
  EXPECT_EQ(starter.find("PARDESK").path, installed / "pardesk");
  EXPECT_EQ(starter.find("PARNEXT1").error, "PARNEXT1 was not found in " + fs::canonical(club.path()).string());
  EXPECT_EQ(starter.find("PARSHOW").error, "PARSHOW was not found in " + fs::canonical(club.path()).string() + " or " +
                                               fs::canonical(installed.path()).string());
  club.script("PARDESK", "#!/bin/sh\n");
  EXPECT_EQ(starter.find("PARDESK").path, club / "PARDESK");
}

TEST(ProgramLookup, RunningProgramFolderHoldsTheTestProgram) {
  const std::string folder = runningProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::exists(fs::path(folder) / "platform_tests"));
}

TEST(ProgramStart, ReplacesTheRunningProcessKeepingFolderAndPassingNothing) {
  TempFolder folder;
  folder.script("ParShow",
                "#!/bin/sh\necho \"$$ $# $(pwd)\" > started\n"
                "for fd in /proc/$$/fd/*; do readlink \"$fd\"; done > files\nexit 0\n");
  const int status = inChild([&] {
    if (::chdir(folder.path().c_str()) != 0) return 90;
    std::ofstream("pid") << ::getpid();
    // Left open on purpose: the started program must not inherit it.
    const int leaked = ::open("pid", O_RDONLY);
    if (leaked < 0) return 92;
    ProgramStartOptions options;
    options.programFolder = "";
    options.beforeHandOver = [] { std::ofstream("hook") << "ran"; };
    PosixProgramStarter starter(options);
    starter.startInPlace("PARSHOW");
    return 91;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(slurp(folder / "hook"), "ran");
  EXPECT_EQ(slurp(folder / "started"), slurp(folder / "pid") + " 0 " + fs::canonical(folder.path()).string() + "\n");
  std::istringstream files(slurp(folder / "files"));
  const std::string leaked = fs::canonical(folder / "pid").string();
  int count = 0;
  for (std::string file; std::getline(files, file); ++count) EXPECT_NE(file, leaked);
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
    const std::string script = "#!/bin/sh\necho \"$(basename \"$0\") $*\" > " + ran + "\n";
    for (const ClubFile& f : c.files) {
      std::ofstream(club / f.name) << (f.dos ? std::string("MZ\x90\0\x03\0\0\0\x04\0", 10) : script);
      ASSERT_EQ(::chmod((club / f.name).c_str(), f.mode), 0);
      if (f.ownedByNobody) {
        ASSERT_EQ(::chown((club / f.name).c_str(), 65534, 65534), 0);
      }
    }
    ASSERT_EQ(::chmod(club.path().c_str(), c.folderMode), 0);
    beside.script("parshow", script);
    const int status = inChild([&] {
      ProgramStartOptions options = in(club, beside.path());
      options.ownProgramArguments = {"-C", "/the/club"};
      PosixProgramStarter(options).startInPlace("PARSHOW");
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
  const std::string report = PosixProgramStarter(options).startInPlace("PARNEXT1");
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
  EXPECT_EQ(starter.startInPlace("PARDESK"), "PARDESK was not found in " + fs::canonical(folder.path()).string());
  EXPECT_FALSE(handedOver);
}

TEST(ProgramStart, FailedStartRunsBothHooksAndGivesTheReason) {
  TempFolder folder;
  folder.script("pardesk", "#!/nonexistent/interpreter\n");
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const int status = inChild([&] {
    std::string log;
    ProgramStartOptions options = in(folder);
    options.beforeHandOver = [&] { log += "before;"; };
    options.handOverFailed = [&] { log += "failed;"; };
    log += PosixProgramStarter(options).startInPlace("PARDESK");
    return ::write(pipeFds[1], log.data(), log.size()) == static_cast<ssize_t>(log.size()) ? 0 : 92;
  });
  ::close(pipeFds[1]);
  char buffer[512] = {};
  const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer - 1);
  ::close(pipeFds[0]);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0),
            "before;failed;cannot start " + (folder / "pardesk") + ": No such file or directory");
}

}  // namespace
}  // namespace platform
