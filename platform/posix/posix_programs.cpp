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

extern char** environ;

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

std::string ownedBy(uid_t uid) {
  return "owned by " + userName(uid) +
         (::geteuid() == 0 ? ", not by root" : ", neither by root nor by " + userName(::geteuid()));
}

bool trustedOwner(uid_t uid) { return uid == 0 || uid == ::geteuid(); }

// Whether the user the program runs as may run a file of this mode.
bool mayRun(const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  if (st.st_uid == ::geteuid()) return (st.st_mode & S_IXUSR) != 0;
  return (st.st_mode & (S_IXGRP | S_IXOTH)) != 0;
}

// One name of a path opened without following it.
int openStep(int folder, const std::string& name) {
  return ::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parentOf(const std::string& folder) {
  const std::size_t slash = folder.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : folder.substr(0, slash);
}

// Walks path from the root folder one name at a time, each opened without
// following it: every folder on the way and every link must be owned by
// root or the program's user, no folder may be open to others' writes but
// one with the sticky bit (as /tmp), and the file itself must be a regular
// file of those owners that only they can change, with a run bit, in a
// folder others cannot write, and with no second name where its folder's
// group or others could have made one. The file is kept open: what is
// started is the file checked, whatever is renamed meanwhile.
class ProgramWalk {
 public:
  explicit ProgramWalk(std::string path) : path_(std::move(path)) {}
  ProgramWalk(const ProgramWalk&) = delete;
  ProgramWalk& operator=(const ProgramWalk&) = delete;
  ~ProgramWalk() {
    if (folder_ >= 0) ::close(folder_);
    if (file_ >= 0) ::close(file_);
  }

  // The open file (O_PATH) of the program, kept by the walk until
  // release(); or why it must not be started.
  Result<int> open() {
    if (const int file = walk(); file >= 0) return file;
    return Status::failure(why_);
  }

  // The open file, which the caller now closes.
  int release() { return std::exchange(file_, -1); }

 private:
  // The open file, or -1 with why_ set.
  int walk() {
    std::string start = path_;
    if (start.empty() || start[0] != '/') {
      char* here = ::getcwd(nullptr, 0);
      if (!here) return refuse(path_ + " cannot be examined: " + std::strerror(errno));
      start = std::string(here) + "/" + start;
      std::free(here);
    }
    if (!enterRoot()) return -1;
    left_ = namesOf(start);
    while (!left_.empty()) {
      const std::string name = left_.back();
      left_.pop_back();
      const Step step = walkTo(name);
      if (step == Step::refused) return -1;
      if (step == Step::found) return file_;
    }
    return refuse(path_ + " is not a regular file");
  }

  enum class Step { on, found, refused };

  // One name of the walk, in the folder it has reached.
  Step walkTo(const std::string& name) {
    if (name.empty() || name == ".") return Step::on;
    if (name == "..") return enterFolder(openStep(folder_, ".."), parentOf(shown_)) ? Step::on : Step::refused;
    const std::string here = joined(shown_, name);
    const int step = openStep(folder_, name);
    struct stat st {};
    if (step < 0 || ::fstat(step, &st) != 0) {
      const int error = errno;
      if (step >= 0) ::close(step);
      refuse(path_ + " cannot be examined: " + std::strerror(error));
      return Step::refused;
    }
    if (S_ISLNK(st.st_mode)) return followLink(step, st, here) ? Step::on : Step::refused;
    if (S_ISDIR(st.st_mode) && !left_.empty()) return enterFolder(step, here) ? Step::on : Step::refused;
    if (!left_.empty()) {
      ::close(step);
      refuse(path_ + " cannot be examined: " + here + " is not a folder");
      return Step::refused;
    }
    file_ = step;
    return checkFile(st) >= 0 ? Step::found : Step::refused;
  }

  // Goes on with the names a link of a trusted owner holds.
  bool followLink(int link, const struct stat& st, const std::string& here) {
    std::string target;
    const bool read = readLink(link, target);
    ::close(link);
    std::string why;
    if (!trustedOwner(st.st_uid)) {
      why = through(here, "a link") + " " + ownedBy(st.st_uid);
    } else if (!read) {
      why = path_ + " cannot be examined: its link " + here + " cannot be read";
    } else if (++links_ > 40) {
      why = path_ + " leads through too many links";
    }
    if (!why.empty()) {
      refuse(std::move(why));
      return false;
    }
    const std::vector<std::string> more = namesOf(target);
    left_.insert(left_.end(), more.begin(), more.end());
    return target[0] != '/' || enterRoot();
  }

  // The names of a path, the first last, to be taken from the back.
  static std::vector<std::string> namesOf(const std::string& path) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (from <= path.size()) {
      const std::size_t slash = std::min(path.find('/', from), path.size());
      names.push_back(path.substr(from, slash - from));
      from = slash + 1;
    }
    std::reverse(names.begin(), names.end());
    return names;
  }

  static bool readLink(int link, std::string& target) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlinkat(link, "", buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return false;
    target.assign(buffer, static_cast<std::size_t>(n));
    return true;
  }

  std::string through(const std::string& here, const char* what) const {
    return here == path_ ? path_ + " is " + what : path_ + " leads through " + what + " " + here;
  }

  bool enterRoot() { return enterFolder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC), "/"); }

  // Makes the open folder the one the walk is in, once checked.
  bool enterFolder(int folder, const std::string& shown) {
    if (folder_ >= 0) ::close(folder_);
    folder_ = folder;
    shown_ = shown;
    struct stat st {};
    if (folder_ < 0 || ::fstat(folder_, &st) != 0) {
      refuse(path_ + " cannot be examined: " + std::strerror(errno));
      return false;
    }
    folderMode_ = st.st_mode;
    if (!trustedOwner(st.st_uid)) {
      refuse(through(shown, "the folder") + " " + ownedBy(st.st_uid));
      return false;
    }
    if ((st.st_mode & S_IWOTH) && !(st.st_mode & S_ISVTX)) {
      refuse(path_ + " is in a folder other users can change (" + shown + ")");
      return false;
    }
    return true;
  }

  int checkFile(const struct stat& st) {
    if (!S_ISREG(st.st_mode)) return refuse(path_ + " is not a regular file");
    if (!trustedOwner(st.st_uid)) return refuse(path_ + " is " + ownedBy(st.st_uid));
    if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      return refuse(path_ + " can be changed by other users (mode " + octal(st.st_mode) + ")");
    }
    if (folderMode_ & S_IWOTH) return refuse(path_ + " is in a folder other users can change (" + shown_ + ")");
    // Where others may add names, a second name of a file could be theirs.
    if ((folderMode_ & S_IWGRP) && st.st_nlink > 1) {
      return refuse(path_ + " has " + std::to_string(st.st_nlink) +
                    " names (hard links) in a folder its group can change");
    }
    if (!mayRun(st)) return refuse(path_ + " is not an executable program");
    return file_;
  }

  int refuse(std::string why) {
    why_ = std::move(why);
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    return -1;
  }

  std::string path_;
  std::string why_;
  int folder_ = -1;
  int file_ = -1;
  std::string shown_ = "/";
  mode_t folderMode_ = 0;
  std::vector<std::string> left_;  // the names still to walk, the next last
  int links_ = 0;
};

// Whether the file at path may be started; the failure tells why not.
Status mayStart(const std::string& path) {
  ProgramWalk walk(path);
  return walk.open().status();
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

Result<PosixProgramStarter::Lookup> PosixProgramStarter::lookUp(const std::string& name) const {
  if (!isProgramName(name)) return Status::failure("\"" + name + "\" is not a program name");
  Lookup lookup;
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
      Status usable = mayStart(path);
      lookup.candidates.push_back({std::move(path), std::move(usable), i > 0});
    }
  }
  return lookup;
}

Result<std::string> PosixProgramStarter::find(const std::string& name) const {
  const Result<Lookup> lookup = lookUp(name);
  if (!lookup) return lookup.status();
  std::string reasons;
  for (const Candidate& c : lookup->candidates) {
    if (c.usable) return c.path;
    reasons += (reasons.empty() ? "" : "; ") + c.usable.why();
  }
  if (!reasons.empty()) return Status::failure(reasons);
  return Status::failure(name + " was not found in " + lookup->folders);
}

Status PosixProgramStarter::startInPlace(const std::string& name) {
  const Result<Lookup> lookup = lookUp(name);
  if (!lookup) return lookup.status();
  std::string reasons;
  auto passOver = [&](const std::string& why) {
    if (options_.journal)
      options_.journal->write(Journal::Level::warning, "starting " + name + ", passed over: " + why);
    reasons += (reasons.empty() ? "" : "; ") + why;
  };
  bool handingOver = false;
  sigset_t previous;
  for (const Candidate& candidate : lookup->candidates) {
    if (!candidate.usable) {
      passOver(candidate.usable.why());
      continue;
    }
    // Checked again on the file that is started: whatever was put in its
    // place since the look-up is not what runs.
    ProgramWalk walk(candidate.path);
    const Result<int> opened = walk.open();
    if (!opened) {
      passOver(opened.why());
      continue;
    }
    const int program = *opened;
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
    std::vector<std::string> words{candidate.path};
    if (candidate.ownArguments)
      words.insert(words.end(), options_.ownProgramArguments.begin(), options_.ownProgramArguments.end());
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    // A script's interpreter reads it through the descriptor, which must
    // therefore stay open across the start.
    ::fcntl(program, F_SETFD, 0);
    ::fexecve(program, argv.data(), environ);
    const int error = errno;
    ::close(walk.release());
    passOver("cannot start " + candidate.path + ": " + std::strerror(error));
  }
  if (handingOver) {
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    if (options_.handOverFailed) options_.handOverFailed();
  }
  if (!reasons.empty()) return Status::failure(reasons);
  return Status::failure(name + " was not found in " + lookup->folders);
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
