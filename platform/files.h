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
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading and writing, created empty when missing.
  virtual Result<std::unique_ptr<RandomFile>> openRandom(const std::string& name) = 0;
  // The whole content of a file; fails when it is missing or unreadable.
  virtual Result<std::string> readAll(const std::string& name) = 0;
  // Appends bytes (creating the file when missing) and flushes them to disk.
  virtual Status appendAndSync(const std::string& name, std::string_view bytes) = 0;
  // Renames in one step, replacing the target; the folder is flushed after.
  virtual Status rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; removing a missing file succeeds.
  virtual Status remove(const std::string& name) = 0;
  virtual bool exists(const std::string& name) = 0;
  // Holds the club folder for this program's run, so that a second kiosk on
  // the same folder is refused; fails when another holds it.
  virtual Status lockFolder() = 0;
};

}  // namespace platform
