#include "platform/posix/posix_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>

namespace platform {
namespace {

std::string lowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool isProgramName(const std::string& name) {
  return !name.empty() && name.size() <= NAME_MAX && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

// The system's own programs, which an installed kiosk also finds beside
// the running program.
bool isOwnProgram(const std::string& name) {
  const std::string lower = lowered(name);
  return lower == "parshow" || lower == "pardesk";
}

std::string shownFolder(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return folder;
  std::string out(real);
  std::free(real);
  return out;
}

bool sameFolder(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

struct Search {
  std::string path;           // the best executable match
  std::string notExecutable;  // a match that cannot be run, for the report
};

Search searchFolder(const std::string& folder, const std::string& name) {
  Search result;
  DirHandle dir(::opendir(folder.c_str()));
  if (!dir) return result;
  const std::string wanted = lowered(name);
  const std::string_view suffixes[] = {"", ".com", ".exe"};
  // Rank by suffix, then exact spelling, then byte order.
  std::tuple<int, bool, std::string> best{INT_MAX, true, ""}, bestUnrunnable = best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string file = entry->d_name;
    const std::string lower = lowered(file);
    int rank = -1;
    for (int i = 0; i < 3; ++i) {
      if (lower == wanted + std::string(suffixes[i])) rank = i;
    }
    if (rank < 0) continue;
    const std::string path = folder + "/" + file;
    struct stat st {};
    const bool runnable =
        ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    const bool inexact = file.compare(0, name.size(), name) != 0;
    std::tuple<int, bool, std::string> candidate{rank, inexact, file};
    auto& bestOfKind = runnable ? best : bestUnrunnable;
    if (candidate < bestOfKind) {
      bestOfKind = std::move(candidate);
      (runnable ? result.path : result.notExecutable) = path;
    }
  }
  return result;
}

// Marks every descriptor above standard error close-on-exec, so the next
// program inherits no files of this one; they stay open should the start
// fail.
void closeFilesOnExec() {
  if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DirHandle dir(::opendir("/proc/self/fd"));
  if (!dir) return;
  const int own = ::dirfd(dir.get());
  while (const dirent* entry = ::readdir(dir.get())) {
    const int fd = std::atoi(entry->d_name);
    if (fd > 2 && fd != own) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
}

void writeToTerminal(std::string_view bytes) {
  if (!::isatty(STDOUT_FILENO)) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

PosixProgramStarter::PosixProgramStarter(ProgramStartOptions options) : options_(std::move(options)) {
  if (!options_.programFolder) options_.programFolder = runningProgramFolder();
}

PosixProgramStarter::Found PosixProgramStarter::find(const std::string& name) const {
  if (!isProgramName(name)) return {"", "\"" + name + "\" is not a program name"};
  std::string folders = shownFolder(options_.folder);
  Search search = searchFolder(options_.folder, name);
  const std::string& beside = *options_.programFolder;
  if (search.path.empty() && isOwnProgram(name) && !beside.empty() &&
      !sameFolder(beside, options_.folder)) {
    Search there = searchFolder(beside, name);
    search.path = there.path;
    if (search.notExecutable.empty()) search.notExecutable = there.notExecutable;
    folders += " or " + shownFolder(beside);
  }
  if (!search.path.empty()) return {search.path, ""};
  if (!search.notExecutable.empty()) return {"", search.notExecutable + " is not an executable program"};
  return {"", name + " was not found in " + folders};
}

std::string PosixProgramStarter::startInPlace(const std::string& name) {
  const Found found = find(name);
  if (!found.error.empty()) return found.error;

  std::fflush(nullptr);
  if (options_.beforeHandOver) options_.beforeHandOver();
  closeFilesOnExec();
  // The next program starts with no signal blocked, whatever this one did.
  sigset_t none, previous;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, &previous);

  std::string path = found.path;
  char* argv[] = {path.data(), nullptr};
  ::execv(path.c_str(), argv);
  const int error = errno;

  ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (options_.handOverFailed) options_.handOverFailed();
  return "cannot start " + found.path + ": " + std::strerror(error);
}

std::string runningProgramFolder() {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  const std::string path(buffer, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void holdScreenForHandOver() { writeToTerminal("\x1b[?1049h\x1b[40m\x1b[2J\x1b[H\x1b[?25l"); }

void releaseHeldScreen() { writeToTerminal("\x1b[0m\x1b[?25h\x1b[?1049l"); }

}  // namespace platform
