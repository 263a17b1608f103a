#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {
namespace {

class PosixRandomFile : public RandomFile {
 public:
  PosixRandomFile(int fd, std::string* lastError) : fd_(fd), lastError_(lastError) {}
  ~PosixRandomFile() override { ::close(fd_); }

  std::optional<std::uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return error("cannot read the file size");
    return static_cast<std::uint64_t>(st.st_size);
  }

  bool readAt(std::uint64_t offset, std::span<char> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = 0;
        error("cannot read the file");
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool writeAt(std::uint64_t offset, std::string_view bytes) override {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        error("cannot write the file");
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool sync() override {
    if (::fdatasync(fd_) != 0) {
      error("cannot flush the file to the disk");
      return false;
    }
    return true;
  }

  std::optional<FileIdentity> identity() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return error("cannot read the file's identity");
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

 private:
  std::nullopt_t error(const char* what) {
    *lastError_ = std::string(what) + (errno ? std::string(": ") + std::strerror(errno) : std::string());
    return std::nullopt;
  }
  int fd_;
  std::string* lastError_;
};

// Open file description locks: owned by the open, not by the process, so
// that two opens in one program conflict like two kiosks and closing some
// other descriptor of the file never drops them. The Linux NFS client sends
// them to the server as POSIX locks. Where the kernel has none (EINVAL),
// classic POSIX locks are used; the kiosk opens its lock file once.
class PosixLockFile : public LockFile {
 public:
  PosixLockFile(int fd, std::string* lastError) : fd_(fd), lastError_(lastError) {}
  ~PosixLockFile() override { ::close(fd_); }

  LockState tryLock(int slot, LockMode mode) override {
    return set(slot, mode == LockMode::shared ? F_RDLCK : F_WRLCK) ? LockState::taken : state_;
  }
  void unlock(int slot) override { static_cast<void>(set(slot, F_UNLCK)); }

 private:
  bool set(int slot, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = slot;
    lock.l_len = 1;
    for (;;) {
      if (::fcntl(fd_, classic_ ? F_SETLK : F_OFD_SETLK, &lock) == 0) return true;
      if (errno == EINTR) continue;
      if (errno == EINVAL && !classic_) {
        classic_ = true;
        continue;
      }
      if (errno == EAGAIN || errno == EACCES) {
        state_ = LockState::busy;
      } else {
        state_ = LockState::failed;
        *lastError_ = std::string("cannot lock the lock file: ") + std::strerror(errno);
      }
      return false;
    }
  }

  int fd_;
  std::string* lastError_;
  bool classic_ = false;
  LockState state_ = LockState::failed;
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string folder) : folder_(std::move(folder)) {}

PosixFileSystem::~PosixFileSystem() = default;

std::string PosixFileSystem::path(const std::string& name) const { return folder_ + "/" + name; }

bool PosixFileSystem::fail(const std::string& what, const std::string& name) {
  lastError_ = what + " " + name + ": " + std::strerror(errno);
  return false;
}

std::unique_ptr<RandomFile> PosixFileSystem::openRandom(const std::string& name) {
  const int fd = ::open(path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    fail("cannot open", name);
    return nullptr;
  }
  return std::make_unique<PosixRandomFile>(fd, &lastError_);
}

std::optional<std::string> PosixFileSystem::readAll(const std::string& name) {
  // Non-blocking, so that a pipe or device in a file's place cannot stall
  // the caller; only regular files are read.
  const int fd = ::open(path(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    fail("cannot open", name);
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    errno = EINVAL;
    lastError_ = name + " is not a regular file";
    return std::nullopt;
  }
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      fail("cannot read", name);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return content;
}

bool PosixFileSystem::appendAndSync(const std::string& name, std::string_view bytes) {
  const int fd = ::open(path(name).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot open", name);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      fail("cannot write", name);
      ::close(fd);
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::fdatasync(fd) != 0) {
    fail("cannot flush", name);
    ::close(fd);
    return false;
  }
  if (::close(fd) != 0) return fail("cannot close", name);
  return syncFolder();
}

bool PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (::rename(path(from).c_str(), path(to).c_str()) != 0) return fail("cannot rename", from + " to " + to);
  return syncFolder();
}

bool PosixFileSystem::remove(const std::string& name) {
  if (::unlink(path(name).c_str()) != 0 && errno != ENOENT) return fail("cannot remove", name);
  return syncFolder();
}

bool PosixFileSystem::exists(const std::string& name) {
  struct stat st {};
  return ::stat(path(name).c_str(), &st) == 0;
}

std::optional<FileIdentity> PosixFileSystem::identity(const std::string& name) {
  struct stat st {};
  if (::stat(path(name).c_str(), &st) != 0) {
    fail("cannot find", name);
    return std::nullopt;
  }
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::unique_ptr<LockFile> PosixFileSystem::openLockFile(const std::string& name) {
  // Read and write: a write lock needs a descriptor open for writing.
  const int fd = ::open(path(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
  if (fd < 0) {
    fail("cannot open", name);
    return nullptr;
  }
  return std::make_unique<PosixLockFile>(fd, &lastError_);
}

bool PosixFileSystem::syncFolder() {
  const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail("cannot open the club folder", folder_);
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) return fail("cannot flush the club folder", folder_);
  return true;
}

}  // namespace platform
