#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace platform {

bool writeWhole(int fd, std::string_view bytes, std::optional<std::uint64_t> offset) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const char* from = bytes.data() + done;
    const std::size_t left = bytes.size() - done;
    const ssize_t n = offset ? ::pwrite(fd, from, left, static_cast<off_t>(*offset + done)) : ::write(fd, from, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// The failure of what was done to name, with the system's reason.
Status failed(const std::string& what, const std::string& name) {
  return Status::failure(what + " " + name + ": " + std::strerror(errno));
}

class PosixRandomFile : public RandomFile {
 public:
  explicit PosixRandomFile(int fd) : fd_(fd) {}
  ~PosixRandomFile() override { ::close(fd_); }

  Result<std::uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return error("cannot read the file size");
    return static_cast<std::uint64_t>(st.st_size);
  }

  Status readAt(std::uint64_t offset, std::span<char> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = 0;
        return error("cannot read the file");
      }
      done += static_cast<std::size_t>(n);
    }
    return {};
  }

  Status writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (!writeWhole(fd_, bytes, offset)) return error("cannot write the file");
    return {};
  }

  Status truncate(std::uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) return error("cannot cut the file back");
    return {};
  }

  Status sync() override {
    if (::fdatasync(fd_) != 0) return error("cannot flush the file to the disk");
    return {};
  }

  void startSync(std::uint64_t offset, std::uint64_t length) override {
    // Any failure shows again at the sync that follows.
    static_cast<void>(
        ::sync_file_range(fd_, static_cast<off_t>(offset), static_cast<off_t>(length), SYNC_FILE_RANGE_WRITE));
  }

  Result<FileIdentity> identity() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return error("cannot read the file's identity");
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

 private:
  static Status error(const char* what) {
    return Status::failure(std::string(what) + (errno ? std::string(": ") + std::strerror(errno) : std::string()));
  }
  int fd_;
};

mode_t modeFor(FileAccess access) { return access == FileAccess::ownerOnly ? 0600 : 0660; }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// Open file description locks: owned by the open, not by the process, so
// that two opens in one program conflict like two kiosks and closing some
// other descriptor of the file never drops them. The Linux NFS client sends
// them to the server as POSIX locks. Where the kernel or the file system
// has none (EINVAL, ENOLCK), classic POSIX locks are used: they are the
// process's, which is enough between kiosks, as long as the kiosk closes
// none of its opens of the lock file while it runs.
class PosixLockFile : public LockFile {
 public:
  explicit PosixLockFile(int fd) : fd_(fd) {}
  ~PosixLockFile() override { ::close(fd_); }

  Result<bool> tryLock(int slot, LockMode mode) override {
    return set(slot, mode == LockMode::shared ? F_RDLCK : F_WRLCK);
  }
  void unlock(int slot) override { static_cast<void>(set(slot, F_UNLCK)); }

 private:
  Result<bool> set(int slot, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = slot;
    lock.l_len = 1;
    for (;;) {
      if (::fcntl(fd_, classic_ ? F_SETLK : F_OFD_SETLK, &lock) == 0) return true;
      if (errno == EINTR) continue;
      if ((errno == EINVAL || errno == ENOLCK) && !classic_) {
        classic_ = true;
        continue;
      }
      if (errno == EAGAIN || errno == EACCES) return false;
      return Status::failure(std::string("cannot lock the lock file: ") + std::strerror(errno));
    }
  }

  int fd_;
  bool classic_ = false;
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string folder) : folder_(std::move(folder)) {}

PosixFileSystem::~PosixFileSystem() = default;

std::string PosixFileSystem::path(const std::string& name) const {
  std::string exact = folder_ + "/" + name;
  struct stat st {};
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  const std::vector<std::string> others = spellingsOf(name);
  return others.empty() ? exact : folder_ + "/" + others.front();
}

std::vector<std::string> PosixFileSystem::spellingsOf(const std::string& name) const {
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder_.c_str());
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    if (sameLetters(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

bool PosixFileSystem::mayWrite(const std::string& name) const {
  if (!name.empty()) {
    const std::string file = path(name);
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) return ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) == 0;
  }
  return ::faccessat(AT_FDCWD, folder_.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

Result<std::unique_ptr<RandomFile>> PosixFileSystem::openRandom(const std::string& name) {
  const int fd = ::open(path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, modeFor(FileAccess::ownerAndGroup));
  if (fd < 0) return failed("cannot open", name);
  return std::unique_ptr<RandomFile>(std::make_unique<PosixRandomFile>(fd));
}

Result<std::string> PosixFileSystem::readAll(const std::string& name) {
  // Non-blocking, so that a pipe or device in a file's place cannot stall
  // the caller; only regular files are read.
  const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failed("cannot open", name);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return Status::failure(name + " is not a regular file");
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Status why = failed("cannot read", name);
      ::close(fd);
      return why;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

Status PosixFileSystem::appendAndSync(const std::string& name, std::string_view bytes) {
  const std::string file = path(name);
  // The folder is flushed only for a file this append creates: the entry of
  // one that was there is on the disk already.
  bool created = false;
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, modeFor(FileAccess::ownerAndGroup));
    created = true;
  }
  if (fd < 0) return failed("cannot open", name);
  if (!writeWhole(fd, bytes)) {
    Status why = failed("cannot write", name);
    ::close(fd);
    return why;
  }
  if (::fdatasync(fd) != 0) {
    Status why = failed("cannot flush", name);
    ::close(fd);
    return why;
  }
  if (::close(fd) != 0) return failed("cannot close", name);
  return created ? syncFolder() : Status();
}

Status PosixFileSystem::replace(const std::string& name, std::string_view bytes, FileAccess access) {
  const std::string target = path(name);
  const std::string temporary = target + ".new";
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, modeFor(access));
  if (fd < 0) return failed("cannot create", name + ".new");
  // The mode asked for, whatever the umask left of it.
  bool ok = ::fchmod(fd, modeFor(access)) == 0;
  std::size_t done = 0;
  while (ok && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      ok = false;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  ok = ok && ::fsync(fd) == 0;
  const int savedErrno = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    errno = savedErrno;
    Status why = failed("cannot write", name + ".new");
    ::unlink(temporary.c_str());
    return why;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    Status why = failed("cannot put in place", name);
    ::unlink(temporary.c_str());
    return why;
  }
  return syncFolder();
}

Status PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(path(from).c_str(), path(to).c_str()) != 0) return failed("cannot rename", from + " to " + to);
  return syncFolder();
}

Status PosixFileSystem::remove(const std::string& name) {
  if (::unlink(path(name).c_str()) != 0 && errno != ENOENT) return failed("cannot remove", name);
  return syncFolder();
}

bool PosixFileSystem::exists(const std::string& name) {
  struct stat st {};
  return ::stat(path(name).c_str(), &st) == 0;
}

Result<FileIdentity> PosixFileSystem::identity(const std::string& name) {
  struct stat st {};
  if (::stat(path(name).c_str(), &st) != 0) return failed("cannot find", name);
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<std::unique_ptr<LockFile>> PosixFileSystem::openLockFile(const std::string& name) {
  // Read and write: a write lock needs a descriptor open for writing.
  const int fd = ::open(path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) return failed("cannot open", name);
  return std::unique_ptr<LockFile>(std::make_unique<PosixLockFile>(fd));
}

Status PosixFileSystem::syncFolder() {
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open the club folder", folder_);
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) return failed("cannot flush the club folder", folder_);
  return {};
}

}  // namespace platform
