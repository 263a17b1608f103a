#include "tools/backup/club_backup.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>

#include "kiosk/data/club_locks.h"
#include "kiosk/data/club_settings.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/purge_recovery.h"
#include "kiosk/data/removed_records.h"
#include "platform/posix/posix_files.h"

namespace kiosk {
namespace {

using platform::LockMode;

// A byte of the lock file no program of the folder uses but the check.
constexpr int kCheckSlot = 7;
// The largest file a restore takes: the golfer file is at most 6 MB.
constexpr la_int64_t kLargestFile = 64LL << 20;

std::string systemError(const std::string& what) { return what + ": " + std::strerror(errno); }

struct ArchiveCloser {
  void operator()(archive* a) const { archive_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveCloser>;
struct EntryCloser {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Gives a file made by root the folder's owner, so that the kiosk's user
// can write it; nothing to do for any other user.
std::string giveFolderOwner(const std::string& folder, const std::string& path) {
  if (::geteuid() != 0) return {};
  struct stat owner {};
  if (::stat(folder.c_str(), &owner) != 0) return systemError("cannot read the owner of " + folder);
  if (::chown(path.c_str(), owner.st_uid, owner.st_gid) != 0) return systemError("cannot give " + path + " its owner");
  return {};
}

// Opens the folder's locks, the lock file given the folder's owner.
std::string openLocks(const std::string& folder, ClubLocks& locks) {
  if (const platform::Status opened = locks.open(); !opened) return opened.why();
  return giveFolderOwner(folder, folder + "/" + kLockFileName);
}

std::string syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return systemError("cannot open " + folder);
  const int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 ? std::string() : systemError("cannot flush " + folder);
}

std::string writeWhole(int fd, const std::string& bytes, const std::string& path) {
  if (!platform::writeWhole(fd, bytes)) return systemError("cannot write " + path);
  if (::fsync(fd) != 0) return systemError("cannot flush " + path);
  return {};
}

// The mode the kiosk gives a club file: the golfer files hold the
// passwords, so only the settings are readable by all.
mode_t clubFileMode(const std::string& name) { return name == settingsFileName ? 0644 : 0660; }

// Writes bytes to path in one rename from a file beside it, flushed first.
std::string replaceFile(const std::string& folder, const std::string& path, const std::string& bytes, mode_t mode) {
  const std::string temporary = path + ".part";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return systemError("cannot create " + temporary);
  // A part file left by an earlier run keeps its old mode otherwise.
  std::string error = ::fchmod(fd, mode) == 0 ? std::string() : systemError("cannot set the mode of " + temporary);
  if (error.empty()) error = writeWhole(fd, bytes, temporary);
  if (::close(fd) != 0 && error.empty()) error = systemError("cannot close " + temporary);
  if (error.empty()) error = giveFolderOwner(folder, temporary);
  if (error.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = systemError("cannot put " + temporary + " in the place of " + path);
  }
  if (!error.empty()) {
    ::unlink(temporary.c_str());
    return error;
  }
  return {};
}

std::string archiveError(archive* a, const std::string& what) {
  // libarchive tells a file that is no archive with EILSEQ, whose system
  // text speaks of wide characters: its own text says it plainly.
  if (a && archive_errno(a) > 0 && archive_errno(a) != EILSEQ) return what + ": " + std::strerror(archive_errno(a));
  const char* why = a ? archive_error_string(a) : nullptr;
  return what + (why ? std::string(": ") + why : std::string());
}

bool isFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const std::vector<std::string>& backupFileNames() {
  static const std::vector<std::string> names{kDataFileName, settingsFileName, kRemovedRecordsFileName,
                                              kOldDataFileName};
  return names;
}

namespace {

using ClubFiles = std::vector<std::pair<std::string, std::string>>;

// The folder's files as one state, read under the shared records lock.
std::string readClubFiles(platform::PosixFileSystem& files, ClubLocks& locks, const std::function<bool(int)>& wait,
                          ClubFiles& contents) {
  const platform::Result<LockState> lock = locks.take(ClubLock::records, LockMode::shared, wait);
  if (!lock) return lock.why();
  if (*lock == LockState::busy) return "the kiosks kept the golfer file busy";
  HeldLock held(locks, ClubLock::records);
  for (const std::string& name : backupFileNames()) {
    if (!files.exists(name)) continue;
    auto bytes = files.readAll(name);
    if (!bytes) return bytes.why();
    contents.emplace_back(name, std::move(*bytes));
  }
  return {};
}

// Writes the files into a tar archive on fd (the file at path); names
// receives those stored.
std::string writeArchive(int fd, const std::string& path, const ClubFiles& contents, std::vector<std::string>& names) {
  Archive a(archive_write_new());
  if (!a || archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
    return archiveError(a.get(), "cannot create " + path);
  }
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::string error;
  for (const auto& [name, bytes] : contents) {
    std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), clubFileMode(name));
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(entry.get(), now, 0);
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
        archive_write_data(a.get(), bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) {
      error = archiveError(a.get(), "cannot write " + path);
      break;
    }
    names.push_back(name);
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK && error.empty())
    error = archiveError(a.get(), "cannot write " + path);
  return error;
}

// Reads the archive's next entry, one of backupFileNames(), into contents.
std::string readArchiveEntry(archive* a, archive_entry* entry, const std::string& archivePath, ClubFiles& contents) {
  const char* raw = archive_entry_pathname(entry);
  const std::string name = raw ? raw : "";
  const auto& known = backupFileNames();
  if (std::find(known.begin(), known.end(), name) == known.end() || archive_entry_filetype(entry) != AE_IFREG) {
    return archivePath + " is not a club backup: it holds \"" + name + "\"";
  }
  if (archive_entry_size(entry) > kLargestFile) return archivePath + ": " + name + " is too large";
  std::string bytes(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
  if (!bytes.empty() && archive_read_data(a, bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) {
    return archiveError(a, "cannot read " + name + " from " + archivePath);
  }
  contents.emplace_back(name, std::move(bytes));
  return {};
}

// The whole archive read and checked.
std::string readArchive(const std::string& archivePath, ClubFiles& contents) {
  Archive a(archive_read_new());
  if (!a) return "cannot read archives";
  archive_read_support_format_tar(a.get());
  if (archive_read_open_filename(a.get(), archivePath.c_str(), 65536) != ARCHIVE_OK) {
    return archiveError(a.get(), "cannot open " + archivePath);
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) return {};
    if (rc != ARCHIVE_OK) return archiveError(a.get(), "cannot read " + archivePath);
    if (std::string error = readArchiveEntry(a.get(), entry, archivePath, contents); !error.empty()) return error;
  }
}

// The child of the lock check: takes the check's lock, tells the parent
// whether it could ('y' or 'n' on ready), and holds it until ended.
[[noreturn]] void holdLockInChild(const std::string& folder, int ready) {
  platform::PosixFileSystem childFiles(folder);
  auto lock = childFiles.openLockFile(kLockFileName);
  const bool locked = lock && [&lock] {
    const platform::Result<bool> got = (*lock)->tryLock(kCheckSlot, LockMode::exclusive);
    return got && *got;
  }();
  const char answer = locked ? 'y' : 'n';
  if (::write(ready, &answer, 1) != 1) ::_exit(1);  // the parent then reads no answer
  for (;;) ::pause();                               // holding the lock until the parent ends it
}

}  // namespace

std::string writeBackup(const std::string& folder, const std::string& archivePath, const std::function<bool(int)>& wait,
                        std::vector<std::string>& names) {
  if (!isFolder(folder)) return "no club folder " + folder;
  platform::PosixFileSystem files(folder);
  ClubLocks locks(files);
  if (std::string error = openLocks(folder, locks); !error.empty()) return error;
  ClubFiles contents;
  if (std::string error = readClubFiles(files, locks, wait, contents); !error.empty()) return error;
  if (contents.empty()) return "no club files in " + folder;

  const std::string temporary = archivePath + ".part";
  // The archive holds the passwords: readable by its owner and group only,
  // as the golfer file is.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
  if (fd < 0) return systemError("cannot create " + temporary);
  std::string error = writeArchive(fd, temporary, contents, names);
  // The archive reaches the disk before it takes the place of the last one.
  if (error.empty() && ::fsync(fd) != 0) error = systemError("cannot flush " + temporary);
  if (::close(fd) != 0 && error.empty()) error = systemError("cannot close " + temporary);
  if (error.empty() && ::rename(temporary.c_str(), archivePath.c_str()) != 0) {
    error = systemError("cannot put " + temporary + " in the place of " + archivePath);
  }
  if (!error.empty()) ::unlink(temporary.c_str());
  return error;
}

std::string restoreBackup(const std::string& folder, const std::string& archivePath,
                          const std::function<bool(int)>& wait, std::vector<std::string>& names) {
  // The whole archive is read and checked before any file is touched.
  ClubFiles contents;
  if (std::string error = readArchive(archivePath, contents); !error.empty()) return error;
  if (contents.empty()) return archivePath + " holds no club files";
  if (!isFolder(folder)) return "no club folder " + folder;

  platform::PosixFileSystem files(folder);
  ClubLocks locks(files);
  if (std::string error = openLocks(folder, locks); !error.empty()) return error;
  const platform::Result<LockState> kiosks = locks.tryTake(ClubLock::kiosks, LockMode::exclusive);
  if (!kiosks) return kiosks.why();
  if (*kiosks == LockState::busy) return "a kiosk is running on " + folder + ": stop every kiosk on it first";
  HeldLock kiosksHeld(locks, ClubLock::kiosks);
  const platform::Result<LockState> records = locks.take(ClubLock::records, LockMode::exclusive, wait);
  if (!records) return records.why();
  if (*records == LockState::busy) return "the golfer file stayed busy";
  HeldLock recordsHeld(locks, ClubLock::records);
  for (const auto& [name, bytes] : contents) {
    // Put back under the spelling the folder has (item.001 from a DOS disk),
    // so that no second file of the name appears beside it.
    if (std::string error = replaceFile(folder, files.path(name), bytes, clubFileMode(name)); !error.empty()) {
      return error;
    }
    names.push_back(name);
  }
  return syncFolder(folder);
}

std::string checkLocks(const std::string& folder, bool& held) {
  held = false;
  platform::PosixFileSystem files(folder);
  auto firstOpen = files.openLockFile(kLockFileName);
  if (!firstOpen) return firstOpen.why();
  auto secondOpen = files.openLockFile(kLockFileName);
  if (!secondOpen) return secondOpen.why();
  platform::LockFile& first = **firstOpen;
  platform::LockFile& second = **secondOpen;
  if (std::string error = giveFolderOwner(folder, folder + "/" + kLockFileName); !error.empty()) return error;
  const platform::Result<bool> taken = first.tryLock(kCheckSlot, LockMode::exclusive);
  if (!taken) return taken.why();
  if (!*taken) {
    held = true;
    return {};
  }
  // The state of the check's lock as the second open finds it; nothing
  // when the lock cannot be tried.
  const auto secondFinds = [&second](LockMode mode) -> std::optional<LockState> {
    const platform::Result<bool> got = second.tryLock(kCheckSlot, mode);
    if (!got) return std::nullopt;
    return *got ? LockState::taken : LockState::busy;
  };
  if (secondFinds(LockMode::shared) != LockState::busy) return "two opens of the lock file do not exclude each other";
  first.unlock(kCheckSlot);
  // A child process takes the lock; this one must then find it busy.
  int ready[2];
  if (::pipe(ready) != 0) return systemError("cannot make a pipe");
  const pid_t child = ::fork();
  if (child < 0) return systemError("cannot start a process");
  if (child == 0) {
    ::close(ready[0]);
    holdLockInChild(folder, ready[1]);
  }
  ::close(ready[1]);
  char answer = 'n';
  std::string error;
  if (::read(ready[0], &answer, 1) != 1 || answer != 'y') error = "a second process could not take a lock";
  if (error.empty() && secondFinds(LockMode::shared) != LockState::busy) {
    error = "a lock held by another process is not seen";
  }
  ::close(ready[0]);
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  if (error.empty() && secondFinds(LockMode::shared) != LockState::taken) {
    error = "the lock of a process that ended was not released";
  }
  return error;
}

std::string holdCheckLock(const std::string& folder, int seconds) {
  platform::PosixFileSystem files(folder);
  auto lock = files.openLockFile(kLockFileName);
  if (!lock) return lock.why();
  const platform::Result<bool> taken = (*lock)->tryLock(kCheckSlot, LockMode::exclusive);
  if (!taken) return taken.why();
  if (!*taken) return "the check's lock is held already by another program";
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return {};
}

}  // namespace kiosk
