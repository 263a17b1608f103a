#include "platform/posix/posix_programs.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/posix/posix_files.h"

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
  return lower == "parshow" || lower == "pardesk" || lower == "parscreen";
}

std::string shownFolder(const std::string& folder) {
  char* real = ::realpath(folder.c_str(), nullptr);
  if (!real) return folder;
  std::string out(real);
  std::free(real);
  return out;
}

bool sameFolder(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string userName(uid_t uid) {
  if (const passwd* user = ::getpwuid(uid)) return user->pw_name;
  return "user " + std::to_string(uid);
}

// Why the file at path must not be started; empty when it may.
std::string unsafeBecause(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return path + " cannot be examined: " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return path + " is not a regular file";
  if (st.st_uid != 0 && st.st_uid != ::geteuid()) {
    return path + " is owned by " + userName(st.st_uid) +
           (::geteuid() == 0 ? ", not by root" : ", neither by root nor by " + userName(::geteuid()));
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) return path + " can be changed by other users (mode " + octal(st.st_mode) + ")";
  // The folder of the name and, for a link, the folder of the file itself.
  char* real = ::realpath(path.c_str(), nullptr);
  const std::string target = real ? real : path;
  std::free(real);
  for (const std::string& file : {path, target}) {
    const std::size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat fst {};
    if (::stat(folder.c_str(), &fst) != 0) return path + ": its folder cannot be examined: " + std::strerror(errno);
    if (fst.st_mode & S_IWOTH) return path + " is in a folder other users can change (" + shownFolder(folder) + ")";
  }
  if (::access(path.c_str(), X_OK) != 0) return path + " is not an executable program";
  return "";
}

// The files called name (with .COM or .EXE) in folder, in the order they
// are tried: by suffix, then exact spelling, then byte order.
std::vector<std::string> matchesIn(const std::string& folder, const std::string& name) {
  DirHandle dir(::opendir(folder.c_str()));
  if (!dir) return {};
  const std::string wanted = lowered(name);
  const std::string_view suffixes[] = {"", ".com", ".exe"};
  std::vector<std::tuple<int, bool, std::string>> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string file = entry->d_name;
    const std::string lower = lowered(file);
    for (int i = 0; i < 3; ++i) {
      if (lower == wanted + std::string(suffixes[i])) {
        found.emplace_back(i, file.compare(0, name.size(), name) != 0, file);
      }
    }
  }
  std::sort(found.begin(), found.end());
  std::vector<std::string> paths;
  paths.reserve(found.size());
  for (const auto& f : found) paths.push_back(folder + "/" + std::get<2>(f));
  return paths;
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
  // Best effort: a terminal that takes nothing more is left as it is.
  static_cast<void>(writeWhole(STDOUT_FILENO, bytes));
}

}  // namespace

PosixProgramStarter::PosixProgramStarter(ProgramStartOptions options) : options_(std::move(options)) {
  if (!options_.programFolder) options_.programFolder = runningProgramFolder();
}

PosixProgramStarter::Lookup PosixProgramStarter::lookUp(const std::string& name) const {
  Lookup lookup;
  if (!isProgramName(name)) {
    lookup.error = "\"" + name + "\" is not a program name";
    return lookup;
  }
  std::vector<std::string> folders{options_.folder};
  if (isOwnProgram(name)) {
    for (const std::string& other : {*options_.programFolder, options_.installedFolder}) {
      if (other.empty()) continue;
      bool seen = false;
      for (const std::string& f : folders) seen = seen || sameFolder(f, other);
      if (!seen) folders.push_back(other);
    }
  }
  for (std::size_t i = 0; i < folders.size(); ++i) {
    lookup.folders += (i == 0 ? "" : " or ") + shownFolder(folders[i]);
    for (std::string& path : matchesIn(folders[i], name)) {
      std::string why = unsafeBecause(path);
      lookup.candidates.push_back({std::move(path), std::move(why), i > 0});
    }
  }
  return lookup;
}

PosixProgramStarter::Found PosixProgramStarter::find(const std::string& name) const {
  const Lookup lookup = lookUp(name);
  if (!lookup.error.empty()) return {"", lookup.error};
  std::string reasons;
  for (const Candidate& c : lookup.candidates) {
    if (c.passedOver.empty()) return {c.path, ""};
    reasons += (reasons.empty() ? "" : "; ") + c.passedOver;
  }
  if (!reasons.empty()) return {"", reasons};
  return {"", name + " was not found in " + lookup.folders};
}

std::string PosixProgramStarter::startInPlace(const std::string& name) {
  const Lookup lookup = lookUp(name);
  if (!lookup.error.empty()) return lookup.error;
  std::string reasons;
  auto passOver = [&](const std::string& why) {
    if (options_.journal)
      options_.journal->write(Journal::Level::warning, "starting " + name + ", passed over: " + why);
    reasons += (reasons.empty() ? "" : "; ") + why;
  };
  bool handingOver = false;
  sigset_t previous;
  for (const Candidate& candidate : lookup.candidates) {
    if (!candidate.passedOver.empty()) {
      passOver(candidate.passedOver);
      continue;
    }
    if (!handingOver) {
      std::fflush(nullptr);
      if (options_.beforeHandOver) options_.beforeHandOver();
      closeFilesOnExec();
      // The next program starts with no signal blocked, whatever this one
      // did.
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, &previous);
      handingOver = true;
    }
    std::string path = candidate.path;
    std::vector<std::string> words{path};
    if (candidate.ownArguments)
      words.insert(words.end(), options_.ownProgramArguments.begin(), options_.ownProgramArguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    const int error = errno;
    passOver("cannot start " + candidate.path + ": " + std::strerror(error));
  }
  if (handingOver) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (options_.handOverFailed) options_.handOverFailed();
  }
  if (!reasons.empty()) return reasons;
  return name + " was not found in " + lookup.folders;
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
