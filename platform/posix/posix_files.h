// Files of the club folder on a POSIX system.
//
// A club folder copied from a DOS disk may hold its files in any mix of
// case (item.001): a name is the file of that exact name when there is one,
// else the one that matches it without regard to case. A file that matches
// none is created as named (the kiosk's names are capitals).
//
// The folder may belong to another user than the program (root's parsetup
// on the kiosk's folder, or a second kiosk user of the folder's group), so
// nothing in it is taken on trust: the folder is opened once, and every
// file is opened in it without following a link, checked on the open file
// (a plain file with one name) and created only where nothing stands. A
// link, a folder, a FIFO or a hard link where a club file belongs is
// refused with a message that names it. Owners and modes are set on the
// open file, never by name.
//
// Files created take the folder's group set-up whatever the umask: readable
// and writable by their owner and group (0660) or by the owner alone
// (0600, but 0660 where the folder is shared with its group), or readable
// by all (0644). In a folder its group may write, new files take the
// folder's group; made by root, they are given the folder's owner and group.
#pragma once

#include <sys/types.h>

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

// Takes (F_RDLCK, F_WRLCK) or gives back (F_UNLCK) the one-byte lock at
// slot of the open lock file fd, as every kiosk takes it: an open file
// description lock, else a classic POSIX lock where there is none (classic
// is then set, for the next call). False when another process holds it.
Result<bool> lockSlot(int fd, int slot, short type, bool& classic);

class PosixFileSystem : public FileSystem {
 public:
  // Names are taken relative to folder ("." for the current directory). The
  // folder's own path is the caller's word: links in it are followed.
  explicit PosixFileSystem(std::string folder = ".");
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  Result<std::unique_ptr<RandomFile>> openRandom(const std::string& name) override;
  Result<std::string> readAll(const std::string& name) override;
  Status appendAndSync(const std::string& name, std::string_view bytes) override;
  Status replace(const std::string& name, std::string_view bytes, FileAccess access) override;
  Status rename(const std::string& from, const std::string& to) override;
  Status remove(const std::string& name) override;
  // Whether anything stands under the name, a link that leads nowhere too.
  bool exists(const std::string& name) override;
  Result<FileIdentity> identity(const std::string& name) override;
  Result<std::unique_ptr<LockFile>> openLockFile(const std::string& name) override;

  // Gives an existing club file the mode of access, on the open file.
  Status setAccess(const std::string& name, FileAccess access);
  // Whether a club file may stand under name: nothing does, or a plain file
  // with one name; otherwise the refusal that names it.
  Status checkClubFile(const std::string& name) const;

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
  // The name as spelled in the folder.
  std::string spelled(const std::string& name) const;
  // A club file opened with flags (O_RDONLY, O_RDWR or O_WRONLY with
  // O_APPEND), created with access when missing; created tells which.
  Result<int> openClubFile(const std::string& name, int flags, std::optional<FileAccess> create, bool* created);
  // The mode and owners of a file just created, set on it.
  Status setUpCreated(int fd, const std::string& name, FileAccess access);
  mode_t modeFor(FileAccess access) const;
  Status folderMissing() const;
  Status syncFolder();

  std::string folder_;
  int folderFd_ = -1;
  int folderErrno_ = 0;
};

}  // namespace platform
