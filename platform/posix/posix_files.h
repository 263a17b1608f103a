// Files of the club folder on a POSIX system.
//
// A club folder copied from a DOS disk may hold its files in any mix of
// case (item.001): a name is the file of that exact name when there is one,
// else the one that matches it without regard to case. A file that matches
// none is created as named (the kiosk's names are capitals). Files created
// are readable by their owner and group only, or by the owner alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// Writes every byte to fd, at offset when one is given (else where the file
// stands), calling again after an interrupted or partial write. False, with
// errno set, when a write fails or takes nothing (then ENOSPC).
bool writeWhole(int fd, std::string_view bytes, std::optional<std::uint64_t> offset = std::nullopt);

class PosixFileSystem : public FileSystem {
 public:
  // Names are taken relative to folder ("." for the current directory).
  explicit PosixFileSystem(std::string folder = ".");
  ~PosixFileSystem() override;

  Result<std::unique_ptr<RandomFile>> openRandom(const std::string& name) override;
  Result<std::string> readAll(const std::string& name) override;
  Status appendAndSync(const std::string& name, std::string_view bytes) override;
  Status replace(const std::string& name, std::string_view bytes, FileAccess access) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  bool exists(const std::string& name) override;
  Result<FileIdentity> identity(const std::string& name) override;
  Result<std::unique_ptr<LockFile>> openLockFile(const std::string& name) override;

  // The names in the folder that match name without regard to case, in byte
  // order.
  std::vector<std::string> spellingsOf(const std::string& name) const;
  // Whether this program may write the file (when it is missing: create it
  // in the folder); an empty name asks about the folder itself.
  bool mayWrite(const std::string& name) const;
  // The path of the file a name stands for, spelled as it is in the folder
  // (as named when no file matches).
  std::string path(const std::string& name) const;

 private:
  Status syncFolder();

  std::string folder_;
};

}  // namespace platform
