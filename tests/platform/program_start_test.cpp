#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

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
            folder / "parshow" + " is not an executable program");
  folder.script("ParShow.com", "#!/bin/sh\n");
  EXPECT_EQ(PosixProgramStarter(in(folder)).find("PARSHOW").path, folder / "ParShow.com");
}

TEST(ProgramLookup, RefusesNamesThatAreNoPlainFileName) {
  TempFolder folder;
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "../parshow", "sub/parshow", std::string("par\0show", 8)}) {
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
  EXPECT_EQ(starter.find("PARSHOW").error, "PARSHOW was not found in " + fs::canonical(club.path()).string() +
                                               " or " + fs::canonical(installed.path()).string());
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
  EXPECT_EQ(slurp(folder / "started"),
            slurp(folder / "pid") + " 0 " + fs::canonical(folder.path()).string() + "\n");
  std::istringstream files(slurp(folder / "files"));
  const std::string leaked = fs::canonical(folder / "pid").string();
  int count = 0;
  for (std::string file; std::getline(files, file); ++count) EXPECT_NE(file, leaked);
  EXPECT_GE(count, 3);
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
