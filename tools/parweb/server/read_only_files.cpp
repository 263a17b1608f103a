/*
 * Gives the rest of the program a file system that can read but not change the club folder. The
 * open methods resolve a name through files_, open it read-only and hand the descriptor to an
 * object that closes it in its destructor. Reads and shared locks work on that descriptor, while
 * calls that would change a file return a failure without touching the disk.
 */
#include "tools/parweb/server/read_only_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace parweb {

namespace {

using platform::Result;
using platform::Status;

Status refusedWrite(const std::string& name) {
  return Status::failure("the web server does not write the club folder (" + name + ")");
}

// Reads errno, so it must be called straight after the call that failed.
Status failed(const char* what, const std::string& name) {
  return Status::failure(std::string(what) + " " + name + ": " + std::strerror(errno));
}

class ReadOnlyFile : public platform::RandomFile {
 public:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}
  ~ReadOnlyFile() override { ::close(fd_); }

  Result<std::uint64_t> size() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failed("cannot examine", "the golfer file");
    return static_cast<std::uint64_t>(st.st_size);
  }
  // Fills the whole of out or fails; after a failure part of it may be overwritten. pread may
  // deliver less than asked, so the loop continues from what is done. Asking for 100 bytes at
  // offset 950 of a 1000-byte file gets 50, then 0, and fails as ended early.
  Status readAt(std::uint64_t offset, std::span<char> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed("cannot read", "the golfer file");
      if (n == 0) return Status::failure("the golfer file ended early");
      done += static_cast<std::size_t>(n);
    }
    return {};
  }
  Status writeAt(std::uint64_t, std::string_view) override { return refusedWrite("a record"); }
  // Succeeds because nothing is ever written here that would need flushing.
  Status sync() override { return {}; }
  Status truncate(std::uint64_t) override { return refusedWrite("a record"); }
  // Device and inode together tell a file from another one later put under the same name.
  Result<platform::FileIdentity> identity() override {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return failed("cannot examine", "the golfer file");
    return platform::FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  }

 private:
  int fd_;
};

class SharedLockFile : public platform::LockFile {
 public:
  explicit SharedLockFile(int fd) : fd_(fd) {}
  ~SharedLockFile() override { ::close(fd_); }

  Result<bool> tryLock(int slot, platform::LockMode mode) override {
    // A read lock needs only a descriptor open for reading, which is all this object has; an
    // exclusive one would need write access.
    if (mode != platform::LockMode::shared) return Status::failure("the web server takes shared locks only");
    return platform::lockSlot(fd_, slot, F_RDLCK, classic_);
  }
  void unlock(int slot) override { static_cast<void>(platform::lockSlot(fd_, slot, F_UNLCK, classic_)); }

 private:
  int fd_;
  bool classic_ = false;
};

}  // namespace

Result<std::unique_ptr<platform::RandomFile>> ReadOnlyFiles::openRandom(const std::string& name) {
  // Without O_CREAT a missing file is an error and is not made. O_CLOEXEC keeps the descriptor
  // from programs started by exec.
  const int fd = ::open(files_.path(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open", name);
  return std::unique_ptr<platform::RandomFile>(std::make_unique<ReadOnlyFile>(fd));
}

Result<std::unique_ptr<platform::LockFile>> ReadOnlyFiles::openLockFile(const std::string& name) {
  const int fd = ::open(files_.path(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed("cannot open", name);
  return std::unique_ptr<platform::LockFile>(std::make_unique<SharedLockFile>(fd));
}

Status ReadOnlyFiles::appendAndSync(const std::string& name, std::string_view) { return refusedWrite(name); }
Status ReadOnlyFiles::replace(const std::string& name, std::string_view, platform::FileAccess) {
  return refusedWrite(name);
}
Status ReadOnlyFiles::rename(const std::string& from, const std::string&) { return refusedWrite(from); }
Status ReadOnlyFiles::remove(const std::string& name) { return refusedWrite(name); }

}  // namespace parweb
