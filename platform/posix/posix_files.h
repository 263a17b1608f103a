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

  std::unique_ptr<RandomFile> openRandom(const std::string& name) override;
  std::optional<std::string> readAll(const std::string& name) override;
  bool appendAndSync(const std::string& name, std::string_view bytes) override;
  bool rename(const std::string& from, const std::string& to) override;
  bool remove(const std::string& name) override;
  bool exists(const std::string& name) override;
  std::optional<FileIdentity> identity(const std::string& name) override;
  std::unique_ptr<LockFile> openLockFile(const std::string& name) override;
  std::string lastError() const override { return lastError_; }

 private:
  std::string path(const std::string& name) const;
  bool fail(const std::string& what, const std::string& name);
  bool syncFolder();

  std::string folder_;
  std::string lastError_;
};

}  // namespace platform
