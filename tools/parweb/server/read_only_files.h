// The club folder as parweb sees it: every file opened for reading only,
// the record locks taken shared on a lock file opened for reading, and
// every write refused. The web server never changes the club folder, and
// its service may give it the folder read-only.
#pragma once

#include <memory>
#include <string>

#include "platform/files.h"
#include "platform/posix/posix_files.h"

namespace parweb {

class ReadOnlyFiles : public platform::FileSystem {
 public:
  explicit ReadOnlyFiles(std::string folder) : folder_(std::move(folder)), files_(folder_) {}

  // Opens for reading; fails when the file is missing.
  platform::Result<std::unique_ptr<platform::RandomFile>> openRandom(const std::string& name) override;
  platform::Result<std::string> readAll(const std::string& name) override { return files_.readAll(name); }
  platform::Status appendAndSync(const std::string& name, std::string_view bytes) override;
  platform::Status replace(const std::string& name, std::string_view bytes, platform::FileAccess access) override;
  platform::Status rename(const std::string& from, const std::string& to) override;
  platform::Status remove(const std::string& name) override;
  bool exists(const std::string& name) override { return files_.exists(name); }
  platform::Result<platform::FileIdentity> identity(const std::string& name) override { return files_.identity(name); }
  // Opens the lock file for reading: only shared locks can be had. Fails
  // when it is missing.
  platform::Result<std::unique_ptr<platform::LockFile>> openLockFile(const std::string& name) override;

  const std::string& folder() const { return folder_; }
  // The path of a file as spelled in the folder.
  std::string path(const std::string& name) const { return files_.path(name); }

 private:
  std::string folder_;
  platform::PosixFileSystem files_;
};

}  // namespace parweb
