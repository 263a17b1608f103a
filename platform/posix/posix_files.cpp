#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <utility>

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

// Open file description locks: owned by the open, not by the process, so
// that two opens in one program conflict like two kiosks and closing some
// other descriptor of the file never drops them. The Linux NFS client sends
// them to the server as POSIX locks. Where the kernel or the file system
// has none (EINVAL, ENOLCK), classic POSIX locks are used: they are the
// process's, which is enough between kiosks, as long as the kiosk closes
// none of its opens of the lock file while it runs.
Result<bool> lockSlot(int fd, int slot, short type, bool& classic) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = slot;
  lock.l_len = 1;
  for (;;) {
    if (::fcntl(fd, classic ? F_SETLK : F_OFD_SETLK, &lock) == 0) return true;
    if (errno == EINTR) continue;
    if ((errno == EINVAL || errno == ENOLCK) && !classic) {
      classic = true;
      continue;
    }
    if (errno == EAGAIN || errno == EACCES) return false;
    return Status::failure(std::string("cannot lock the lock file: ") + std::strerror(errno));
  }
}

namespace {

// The failure of what was done to name, with the system's reason.
Status failed(const std::string& what, const std::string& name) {
  return Status::failure(what + " " + name + ": " + std::strerror(errno));
}

// Closes a descriptor at the end of a scope unless it was let go.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

const char* kindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "something else";
}

// Whether what stands under name is a club file: a plain file with no
// other name, which no one can have put there to lead a write elsewhere.
// The failure tells what it is instead.
Status clubFile(const std::string& name, const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return Status::failure(name + " is " + kindOf(st.st_mode) + ", not a plain file");
  if (st.st_nlink > 1) {
    return Status::failure(name + " has " + std::to_string(st.st_nlink) + " names (hard links), not one");
  }
  return {};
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

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

class PosixLockFile : public LockFile {
 public:
  explicit PosixLockFile(int fd) : fd_(fd) {}
  ~PosixLockFile() override { ::close(fd_); }

  Result<bool> tryLock(int slot, LockMode mode) override {
    return lockSlot(fd_, slot, mode == LockMode::shared ? F_RDLCK : F_WRLCK, classic_);
  }
  void unlock(int slot) override { static_cast<void>(lockSlot(fd_, slot, F_UNLCK, classic_)); }

 private:
  int fd_;
  bool classic_ = false;
};

}  // namespace

PosixFileSystem::PosixFileSystem(std::string folder) : folder_(std::move(folder)) {
  folderFd_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) folderErrno_ = errno;
}

PosixFileSystem::~PosixFileSystem() {
  if (folderFd_ >= 0) ::close(folderFd_);
}

Status PosixFileSystem::folderMissing() const {
  return Status::failure("cannot open the club folder " + folder_ + ": " + std::strerror(folderErrno_));
}

std::string PosixFileSystem::spelled(const std::string& name) const {
  struct stat st {};
  if (folderFd_ < 0 || ::fstatat(folderFd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return name;
  const std::vector<std::string> others = spellingsOf(name);
  return others.empty() ? name : others.front();
}

std::string PosixFileSystem::path(const std::string& name) const { return folder_ + "/" + spelled(name); }

std::vector<std::string> PosixFileSystem::spellingsOf(const std::string& name) const {
  std::vector<std::string> found;
  if (folderFd_ < 0) return found;
  const int fd = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return found;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return found;
  }
  while (const dirent* entry = ::readdir(dir)) {
    if (sameLetters(entry->d_name, name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}

bool PosixFileSystem::mayWrite(const std::string& name) const {
  if (folderFd_ < 0) return false;
  if (!name.empty()) {
    const std::string file = spelled(name);
    struct stat st {};
    if (::fstatat(folderFd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      return S_ISREG(st.st_mode) && ::faccessat(folderFd_, file.c_str(), W_OK, AT_EACCESS) == 0;
    }
  }
  return ::faccessat(folderFd_, ".", W_OK | X_OK, AT_EACCESS) == 0;
}

mode_t PosixFileSystem::modeFor(FileAccess access) const {
  struct stat folder {};
  const bool groupShares = ::fstat(folderFd_, &folder) == 0 && (folder.st_mode & S_IWGRP) != 0;
  switch (access) {
    case FileAccess::ownerAndGroup: return 0660;
    case FileAccess::ownerOnly: return groupShares ? 0660 : 0600;
    case FileAccess::readableByAll: return 0644;
  }
  return 0600;
}

Status PosixFileSystem::setUpCreated(int fd, const std::string& name, FileAccess access) {
  struct stat folder {};
  if (::fstat(folderFd_, &folder) != 0) return failed("cannot examine the club folder", folder_);
  if (::geteuid() == 0) {
    // Root works for the folder's owner: the kiosk's user must be able to
    // use what it made.
    if (::fchown(fd, folder.st_uid, folder.st_gid) != 0) return failed("cannot give its owner to", name);
  } else if (folder.st_mode & S_IWGRP) {
    // A member of the folder's group gives it the group, as a setgid folder
    // does; anyone else cannot, and keeps his own.
    const int given = ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    static_cast<void>(given);
  }
  if (::fchmod(fd, modeFor(access)) != 0) return failed("cannot set the mode of", name);
  return {};
}

Result<int> PosixFileSystem::openClubFile(const std::string& name, int flags, std::optional<FileAccess> create,
                                          bool* created) {
  if (folderFd_ < 0) return folderMissing();
  const std::string file = spelled(name);
  // Not blocking, so that a FIFO in a file's place cannot stall the open.
  const int base = flags | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = -1;
  bool made = false;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    fd = ::openat(folderFd_, file.c_str(), base);
    if (fd >= 0 || errno != ENOENT || !create) break;
    // Created only where nothing stands, a link that leads nowhere included.
    fd = ::openat(folderFd_, file.c_str(), base | O_CREAT | O_EXCL, modeFor(*create));
    if (fd >= 0) {
      made = true;
    } else if (errno != EEXIST) {
      break;
    }
  }
  struct stat st {};
  if (fd < 0) {
    const int why = errno;
    if (::fstatat(folderFd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (Status plain = clubFile(file, st); !plain) return plain;
    }
    errno = why;
    return failed("cannot open", name);
  }
  Descriptor opened(fd);
  if (::fstat(fd, &st) != 0) return failed("cannot examine", name);
  if (Status plain = clubFile(file, st); !plain) return plain;
  if (made) {
    if (Status set = setUpCreated(fd, file, *create); !set) {
      ::unlinkat(folderFd_, file.c_str(), 0);
      return set;
    }
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (created) *created = made;
  return opened.release();
}

Result<std::unique_ptr<RandomFile>> PosixFileSystem::openRandom(const std::string& name) {
  Result<int> fd = openClubFile(name, O_RDWR, FileAccess::ownerAndGroup, nullptr);
  if (!fd) return fd.status();
  return std::unique_ptr<RandomFile>(std::make_unique<PosixRandomFile>(*fd));
}

Result<std::string> PosixFileSystem::readAll(const std::string& name) {
  Result<int> fd = openClubFile(name, O_RDONLY, std::nullopt, nullptr);
  if (!fd) return fd.status();
  Descriptor opened(*fd);
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(opened.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed("cannot read", name);
    if (n == 0) break;
    content.append(buffer, static_cast<std::size_t>(n));
  }
  return content;
}

Status PosixFileSystem::appendAndSync(const std::string& name, std::string_view bytes) {
  // The folder is flushed only for a file this append creates: the entry of
  // one that was there is on the disk already.
  bool created = false;
  Result<int> fd = openClubFile(name, O_WRONLY | O_APPEND, FileAccess::ownerAndGroup, &created);
  if (!fd) return fd.status();
  Descriptor opened(*fd);
  struct stat before {};
  if (::fstat(opened.get(), &before) != 0) return failed("cannot examine", name);
  const bool written = writeWhole(opened.get(), bytes);
  if (!written || ::fdatasync(opened.get()) != 0) {
    Status why = failed(written ? "cannot flush" : "cannot write", name);
    // What a full disk let through is cut off again, so the file never ends
    // in a torn piece.
    if (::ftruncate(opened.get(), before.st_size) == 0) static_cast<void>(::fdatasync(opened.get()));
    return why;
  }
  if (::close(opened.release()) != 0) return failed("cannot close", name);
  return created ? syncFolder() : Status();
}

Status PosixFileSystem::replace(const std::string& name, std::string_view bytes, FileAccess access) {
  if (folderFd_ < 0) return folderMissing();
  const std::string target = spelled(name);
  const std::string temporary = target + ".new";
  struct stat st {};
  if (::fstatat(folderFd_, target.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (Status plain = clubFile(target, st); !plain) return plain;
  }
  // A temporary file left by an earlier run goes (a link there is removed,
  // not followed); the new one is created where nothing stands.
  ::unlinkat(folderFd_, temporary.c_str(), 0);
  const int fd =
      ::openat(folderFd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, modeFor(access));
  if (fd < 0) return failed("cannot create", temporary);
  Descriptor opened(fd);
  Status done = setUpCreated(fd, temporary, access);
  if (done && !writeWhole(fd, bytes)) done = failed("cannot write", temporary);
  if (done && ::fsync(fd) != 0) done = failed("cannot write", temporary);
  if (done && ::close(opened.release()) != 0) done = failed("cannot write", temporary);
  if (done && ::renameat(folderFd_, temporary.c_str(), folderFd_, target.c_str()) != 0) {
    done = failed("cannot put in place", name);
  }
  if (!done) {
    ::unlinkat(folderFd_, temporary.c_str(), 0);
    return done;
  }
  return syncFolder();
}

Status PosixFileSystem::rename(const std::string& from, const std::string& to) {
  if (folderFd_ < 0) return folderMissing();
  const std::string source = spelled(from);
  const std::string target = spelled(to);
  for (const std::string& file : {source, target}) {
    struct stat st {};
    if (::fstatat(folderFd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (Status plain = clubFile(file, st); !plain) return plain;
  }
  if (::renameat(folderFd_, source.c_str(), folderFd_, target.c_str()) != 0) {
    return failed("cannot rename", from + " to " + to);
  }
  return syncFolder();
}

Status PosixFileSystem::remove(const std::string& name) {
  if (folderFd_ < 0) return folderMissing();
  if (::unlinkat(folderFd_, spelled(name).c_str(), 0) != 0 && errno != ENOENT) return failed("cannot remove", name);
  return syncFolder();
}

bool PosixFileSystem::exists(const std::string& name) {
  struct stat st {};
  return folderFd_ >= 0 && ::fstatat(folderFd_, spelled(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<FileIdentity> PosixFileSystem::identity(const std::string& name) {
  if (folderFd_ < 0) return folderMissing();
  struct stat st {};
  if (::fstatat(folderFd_, spelled(name).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return failed("cannot find", name);
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Result<std::unique_ptr<LockFile>> PosixFileSystem::openLockFile(const std::string& name) {
  // Read and write: a write lock needs a descriptor open for writing.
  Result<int> fd = openClubFile(name, O_RDWR, FileAccess::ownerAndGroup, nullptr);
  if (!fd) return fd.status();
  return std::unique_ptr<LockFile>(std::make_unique<PosixLockFile>(*fd));
}

Status PosixFileSystem::setAccess(const std::string& name, FileAccess access) {
  Result<int> fd = openClubFile(name, O_RDONLY, std::nullopt, nullptr);
  if (!fd) return fd.status();
  Descriptor opened(*fd);
  if (::fchmod(opened.get(), modeFor(access)) != 0) return failed("cannot set the mode of", name);
  return {};
}

Status PosixFileSystem::checkClubFile(const std::string& name) const {
  if (folderFd_ < 0) return folderMissing();
  const std::string file = spelled(name);
  struct stat st {};
  if (::fstatat(folderFd_, file.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return {};
  if (Status plain = clubFile(file, st); !plain) return plain;
  return {};
}

Status PosixFileSystem::syncFolder() {
  if (folderFd_ < 0) return folderMissing();
  if (::fsync(folderFd_) != 0) return failed("cannot flush the club folder", folder_);
  return {};
}

}  // namespace platform
