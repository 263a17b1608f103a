// Files of the club folder on a POSIX system.
#pragma once

#include <string>

#include "platform/files.h"

namespace platform {

class PosixFileSystem : public FileSystem {
 public:
  // Names are taken relative to folder ("." for the current directory).
  explicit PosixFileSystem(std::string folder = ".");
  ~PosixFileSystem() override;

  Result<std::unique_ptr<RandomFile>> openRandom(const std::string& name) override;
  Result<std::string> readAll(const std::string& name) override;
  Status appendAndSync(const std::string& name, std::string_view bytes) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  bool exists(const std::string& name) override;
  Result<FileIdentity> identity(const std::string& name) override;
  Result<std::unique_ptr<LockFile>> openLockFile(const std::string& name) override;

 private:
  std::string path(const std::string& name) const;
  Status syncFolder();

  std::string folder_;
};

}  // namespace platform
