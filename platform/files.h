// Files in the club folder. Every operation reports failure; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A file opened for random access, reading and writing.
class RandomFile {
 public:
  virtual ~RandomFile() = default;
  [[nodiscard]] virtual std::optional<std::uint64_t> size() = 0;
  // Reads exactly out.size() bytes at offset; false on a short read or error.
  [[nodiscard]] virtual bool readAt(std::uint64_t offset, std::span<char> out) = 0;
  // Writes all bytes at offset in one write; false unless all were written.
  [[nodiscard]] virtual bool writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  // Flushes what was written to the disk.
  [[nodiscard]] virtual bool sync() = 0;
  // Cuts the file back to size bytes.
  [[nodiscard]] virtual bool truncate(std::uint64_t size) = 0;
};

// Who may read a file the program creates: its owner and group, or its
// owner alone.
enum class FileAccess { ownerAndGroup, ownerOnly };

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file for reading and writing, created empty when missing;
  // null on failure.
  virtual std::unique_ptr<RandomFile> openRandom(const std::string& name) = 0;
  // The whole content of a file; empty when it is missing or unreadable.
  virtual std::optional<std::string> readAll(const std::string& name) = 0;
  // Appends bytes (creating the file when missing) and flushes them to disk.
  [[nodiscard]] virtual bool appendAndSync(const std::string& name, std::string_view bytes) = 0;
  // Replaces a file in one step with the bytes: they go to a temporary file
  // that is flushed to the disk and renamed over it, so the file is always
  // the old one or the new one, whole.
  [[nodiscard]] virtual bool replace(const std::string& name, std::string_view bytes, FileAccess access) = 0;
  // Renames in one step, replacing the target; the folder is flushed after.
  [[nodiscard]] virtual bool rename(const std::string& from, const std::string& to) = 0;
  // Removes a file; removing a missing file succeeds.
  [[nodiscard]] virtual bool remove(const std::string& name) = 0;
  virtual bool exists(const std::string& name) = 0;
  // Holds the club folder for this program's run, so that a second kiosk on
  // the same folder is refused; false when another holds it.
  [[nodiscard]] virtual bool lockFolder() = 0;
  // A plain description of the last failure.
  virtual std::string lastError() const = 0;
};

}  // namespace platform
