// Runs of the built parsetup program, which sits beside the test binary, in
// a scratch folder of its own: its exit status and what it wrote.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Each test gets a new temporary folder, and a run inside it passes the child's three standard
// streams through files there. The parent waits for the child to end before it reads the output
// files back, so large output cannot block on a full pipe. A later run in the same test overwrites
// those files, while earlier outcomes keep their own copies.
extern char** environ;

namespace parsetup_run {

namespace fs = std::filesystem;

struct Outcome {
  // Stays -1 when the program could not be started, a value no finished run gives.
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class ParsetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "parsetup_XXXXXX").string();
    // mkdtemp replaces the X's in place, so name holds the real folder afterwards.
    ASSERT_NE(::mkdtemp(name.data()), nullptr);
    root_ = name;
    program_ = fs::read_symlink("/proc/self/exe").parent_path() / "parsetup";
    ASSERT_TRUE(fs::exists(program_)) << program_;
  }
  void TearDown() override { fs::remove_all(root_); }

  // Runs parsetup with the input on its standard input (no terminal).
  Outcome run(std::vector<std::string> args, const std::string& input = "") {
    const std::string outPath = (root_ / "stdout").string(), errPath = (root_ / "stderr").string();
    const std::string inPath = (root_ / "stdin").string();
    writeFile(inPath, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    args.insert(args.begin(), program_.string());
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // These pointers reach into the strings of args, so args must not change from here until the
    // spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Outcome result;
    pid_t pid = 0;
    const int rc = ::posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal is told as a shell does: signal 11 gives 139.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
  }

  fs::path root_;
  fs::path program_;
};

}  // namespace parsetup_run
