// Files in the club folder. Every operation reports failure with its
// reason; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace platform {

// Which file a name stood for when asked: a file put in a name's place by a
// rename has another identity.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// A file opened for random access, reading and writing.
class RandomFile {
 public:
  virtual ~RandomFile() = default;
  virtual Result<std::uint64_t> size() = 0;
  // Reads exactly out.size() bytes at offset; a short read fails.
  virtual Status readAt(std::uint64_t offset, std::span<char> out) = 0;
  // Writes all bytes at offset in one write; fails unless all were written.
  virtual Status writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Flushes what was written to the disk.
  virtual Status sync() = 0;
  // Starts writing length bytes from offset to the disk without waiting
  // for them, so that a later sync() has less left to wait for. A hint
  // only: the bytes are on the disk once sync() has succeeded.
  virtual void startSync(std::uint64_t /*offset*/, std::uint64_t /*length*/) {}
  // Cuts the file back to size bytes.
  virtual Status truncate(std::uint64_t size) = 0;
  // The file this handle is open on.
  virtual Result<FileIdentity> identity() = 0;
};

enum class LockMode { shared, exclusive };

// Record locks on single bytes of one file, held by this open of the file:
// they are released by unlock(), by closing, and by the system when the
// program dies. Locks of two opens conflict even within one program.
class LockFile {
 public:
  virtual ~LockFile() = default;
  // Takes the lock on byte slot without waiting, or changes the mode of the
  // one this open holds there: true when taken, false when another holds a
  // conflicting one.
  virtual Result<bool> tryLock(int slot, LockMode mode) = 0;
  virtual void unlock(int slot) = 0;
};

// Who may use a file the program creates: its owner and group (several
// kiosks' users may share a club folder), its owner alone (or the group too
// where the folder is shared with one), or everyone to read.
enum class FileAccess { ownerAndGroup, ownerOnly, readableByAll };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading and writing, created empty when missing.
  virtual Result<std::unique_ptr<RandomFile>> openRandom(const std::string& name) = 0;
  // The whole content of a file; fails when it is missing or unreadable.
  virtual Result<std::string> readAll(const std::string& name) = 0;
  // Appends bytes (creating the file when missing) and flushes them to disk.
  virtual Status appendAndSync(const std::string& name, std::string_view bytes) = 0;
  // Replaces a file in one step with the bytes: they go to a temporary file
  // that is flushed to the disk and renamed over it, so the file is always
  // the old one or the new one, whole.
  virtual Status replace(const std::string& name, std::string_view bytes, FileAccess access) = 0;
  // Renames in one step, replacing the target; the folder is flushed after.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; removing a missing file succeeds.
  virtual Status remove(const std::string& name) = 0;
  // Whether anything stands under the name (a link that leads nowhere too).
  virtual bool exists(const std::string& name) = 0;
  // The file a name stands for now; fails when it is missing.
  virtual Result<FileIdentity> identity(const std::string& name) = 0;
  // Opens a file for record locks, created empty when missing.
  virtual Result<std::unique_ptr<LockFile>> openLockFile(const std::string& name) = 0;
};

}  // namespace platform
