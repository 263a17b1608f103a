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

#include "kiosk/data/club_files.h"
#include "platform/posix/posix_files.h"

namespace kiosk {
namespace {

using platform::LockMode;

// A byte of the lock file no program of the folder uses but the check.
constexpr int kCheckSlot = 7;
// The largest file a restore takes: the golfer file is at most 6 MB.
constexpr la_int64_t kLargestFile = 64LL << 20;

platform::Status systemError(const std::string& what) {
  return platform::Status::failure(what + ": " + std::strerror(errno));
}

struct ArchiveCloser {
  void operator()(archive* a) const { archive_free(a); }
};
using Archive = std::unique_ptr<archive, ArchiveCloser>;
struct EntryCloser {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};

platform::Status failure(std::string why) { return platform::Status::failure(std::move(why)); }

// The access the kiosk gives a club file.
platform::FileAccess accessOf(const std::string& name) {
  for (const ClubFile& file : kClubFiles) {
    if (name == file.name) return file.access;
  }
  return platform::FileAccess::ownerAndGroup;
}

// The mode a club file has in an archive.
mode_t archivedMode(const std::string& name) {
  switch (accessOf(name)) {
    case platform::FileAccess::readableByAll: return 0644;
    case platform::FileAccess::ownerOnly: return 0600;
    case platform::FileAccess::ownerAndGroup: break;
  }
  return 0660;
}

platform::Status archiveError(archive* a, const std::string& what) {
  // libarchive tells a file that is no archive with EILSEQ, whose system
  // text speaks of wide characters: its own text says it plainly.
  if (a && archive_errno(a) > 0 && archive_errno(a) != EILSEQ) {
    return failure(what + ": " + std::strerror(archive_errno(a)));
  }
  const char* why = a ? archive_error_string(a) : nullptr;
  return failure(what + (why ? std::string(": ") + why : std::string()));
}

bool isFolder(const std::string& folder) {
  struct stat st {};
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

const std::vector<std::string>& backupFileNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const ClubFile& file : kClubFiles) {
      if (file.backedUp) out.emplace_back(file.name);
    }
    return out;
  }();
  return names;
}

namespace {

using ClubFiles = std::vector<std::pair<std::string, std::string>>;

// The folder's files as one state, read under the shared records lock.
platform::Status readClubFiles(platform::PosixFileSystem& files, ClubLocks& locks, const std::function<bool(int)>& wait,
                               ClubFiles& contents) {
  const platform::Result<LockState> lock = locks.take(ClubLock::records, LockMode::shared, wait);
  if (!lock) return lock.status();
  if (*lock == LockState::busy) return failure("the kiosks kept the golfer file busy");
  HeldLock held(locks, ClubLock::records);
  for (const std::string& name : backupFileNames()) {
    if (!files.exists(name)) continue;
    auto bytes = files.readAll(name);
    if (!bytes) return bytes.status();
    contents.emplace_back(name, std::move(*bytes));
  }
  return {};
}

// Writes the files into a tar archive on fd (the file at path); names
// receives those stored.
platform::Status writeArchive(int fd, const std::string& path, const ClubFiles& contents,
                              std::vector<std::string>& names) {
  Archive a(archive_write_new());
  if (!a || archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      archive_write_open_fd(a.get(), fd) != ARCHIVE_OK) {
    return archiveError(a.get(), "cannot create " + path);
  }
  const auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  platform::Status done;
  for (const auto& [name, bytes] : contents) {
    std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
    archive_entry_set_pathname(entry.get(), name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), archivedMode(name));
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(bytes.size()));
    archive_entry_set_mtime(entry.get(), now, 0);
    if (archive_write_header(a.get(), entry.get()) != ARCHIVE_OK ||
        archive_write_data(a.get(), bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) {
      done = archiveError(a.get(), "cannot write " + path);
      break;
    }
    names.push_back(name);
  }
  if (archive_write_close(a.get()) != ARCHIVE_OK && done) done = archiveError(a.get(), "cannot write " + path);
  return done;
}

// Reads the archive's next entry, one of backupFileNames(), into contents.
platform::Status readArchiveEntry(archive* a, archive_entry* entry, const std::string& archivePath,
                                  ClubFiles& contents) {
  const char* raw = archive_entry_pathname(entry);
  const std::string name = raw ? raw : "";
  const auto& known = backupFileNames();
  if (std::find(known.begin(), known.end(), name) == known.end() || archive_entry_filetype(entry) != AE_IFREG) {
    return failure(archivePath + " is not a club backup: it holds \"" + name + "\"");
  }
  if (archive_entry_size(entry) > kLargestFile) return failure(archivePath + ": " + name + " is too large");
  std::string bytes(static_cast<std::size_t>(archive_entry_size(entry)), '\0');
  if (!bytes.empty() && archive_read_data(a, bytes.data(), bytes.size()) != static_cast<la_ssize_t>(bytes.size())) {
    return archiveError(a, "cannot read " + name + " from " + archivePath);
  }
  contents.emplace_back(name, std::move(bytes));
  return {};
}

// The whole archive read and checked.
platform::Status readArchive(const std::string& archivePath, ClubFiles& contents) {
  Archive a(archive_read_new());
  if (!a) return failure("cannot read archives");
  archive_read_support_format_tar(a.get());
  if (archive_read_open_filename(a.get(), archivePath.c_str(), 65536) != ARCHIVE_OK) {
    return archiveError(a.get(), "cannot open " + archivePath);
  }
  archive_entry* entry = nullptr;
  for (;;) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) return {};
    if (rc != ARCHIVE_OK) return archiveError(a.get(), "cannot read " + archivePath);
    if (platform::Status read = readArchiveEntry(a.get(), entry, archivePath, contents); !read) return read;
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

// Writes the archive at archivePath from a file beside it, renamed into
// place once complete and flushed.
platform::Status writeArchiveFile(const std::string& archivePath, const ClubFiles& contents,
                                  std::vector<std::string>& names) {
  const std::string temporary = archivePath + ".part";
  // One left by an earlier run goes (a link there is removed, not
  // followed), and the new one is made where nothing stands.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
  if (fd < 0) return systemError("cannot create " + temporary);
  // The archive holds the passwords: readable by its owner and group only,
  // as the golfer file is, whatever the umask.
  platform::Status done =
      ::fchmod(fd, 0660) == 0 ? platform::Status() : systemError("cannot set the mode of " + temporary);
  if (done) done = writeArchive(fd, temporary, contents, names);
  // The archive reaches the disk before it takes the place of the last one.
  if (done && ::fsync(fd) != 0) done = systemError("cannot flush " + temporary);
  if (::close(fd) != 0 && done) done = systemError("cannot close " + temporary);
  if (done && ::rename(temporary.c_str(), archivePath.c_str()) != 0) {
    done = systemError("cannot put " + temporary + " in the place of " + archivePath);
  }
  if (!done) ::unlink(temporary.c_str());
  return done;
}

}  // namespace

platform::Status writeBackup(const std::string& folder, const std::string& archivePath,
                             const std::function<bool(int)>& wait, std::vector<std::string>& names) {
  if (!isFolder(folder)) return failure("no club folder " + folder);
  platform::PosixFileSystem files(folder);
  ClubLocks locks(files);
  if (platform::Status opened = locks.open(); !opened) return opened;
  ClubFiles contents;
  if (platform::Status read = readClubFiles(files, locks, wait, contents); !read) return read;
  if (contents.empty()) return failure("no club files in " + folder);
  return writeArchiveFile(archivePath, contents, names);
}

platform::Status restoreBackup(const std::string& folder, const std::string& archivePath,
                               const std::function<bool(int)>& wait, std::vector<std::string>& names) {
  // The whole archive is read and checked before any file is touched.
  ClubFiles contents;
  if (platform::Status read = readArchive(archivePath, contents); !read) return read;
  if (contents.empty()) return failure(archivePath + " holds no club files");
  if (!isFolder(folder)) return failure("no club folder " + folder);

  platform::PosixFileSystem files(folder);
  ClubLocks locks(files);
  if (platform::Status opened = locks.open(); !opened) return opened;
  const platform::Result<LockState> kiosks = locks.tryTake(ClubLock::kiosks, LockMode::exclusive);
  if (!kiosks) return kiosks.status();
  if (*kiosks == LockState::busy) return failure("a kiosk is running on " + folder + ": stop every kiosk on it first");
  HeldLock kiosksHeld(locks, ClubLock::kiosks);
  const platform::Result<LockState> records = locks.take(ClubLock::records, LockMode::exclusive, wait);
  if (!records) return records.status();
  if (*records == LockState::busy) return failure("the golfer file stayed busy");
  HeldLock recordsHeld(locks, ClubLock::records);
  // Nothing is put back while anything but a plain file stands where one goes.
  for (const auto& entry : contents) {
    if (platform::Status fits = files.checkClubFile(entry.first); !fits) return fits;
  }
  for (const auto& [name, bytes] : contents) {
    // Put back under the spelling the folder has (item.001 from a DOS disk),
    // so that no second file of the name appears beside it.
    if (platform::Status put = files.replace(name, bytes, accessOf(name)); !put) return put;
    names.push_back(name);
  }
  return {};
}

platform::Result<bool> checkLocks(const std::string& folder) {
  platform::PosixFileSystem files(folder);
  auto firstOpen = files.openLockFile(kLockFileName);
  if (!firstOpen) return firstOpen.status();
  auto secondOpen = files.openLockFile(kLockFileName);
  if (!secondOpen) return secondOpen.status();
  platform::LockFile& first = **firstOpen;
  platform::LockFile& second = **secondOpen;
  const platform::Result<bool> taken = first.tryLock(kCheckSlot, LockMode::exclusive);
  if (!taken) return taken.status();
  if (!*taken) return true;
  // The state of the check's lock as the second open finds it; nothing
  // when the lock cannot be tried.
  const auto secondFinds = [&second](LockMode mode) -> std::optional<LockState> {
    const platform::Result<bool> got = second.tryLock(kCheckSlot, mode);
    if (!got) return std::nullopt;
    return *got ? LockState::taken : LockState::busy;
  };
  if (secondFinds(LockMode::shared) != LockState::busy) {
    return failure("two opens of the lock file do not exclude each other");
  }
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
  platform::Status done;
  if (::read(ready[0], &answer, 1) != 1 || answer != 'y') done = failure("a second process could not take a lock");
  if (done && secondFinds(LockMode::shared) != LockState::busy) {
    done = failure("a lock held by another process is not seen");
  }
  ::close(ready[0]);
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  if (done && secondFinds(LockMode::shared) != LockState::taken) {
    done = failure("the lock of a process that ended was not released");
  }
  if (!done) return done;
  return false;
}

platform::Status holdCheckLock(const std::string& folder, int seconds) {
  platform::PosixFileSystem files(folder);
  auto lock = files.openLockFile(kLockFileName);
  if (!lock) return lock.status();
  const platform::Result<bool> taken = (*lock)->tryLock(kCheckSlot, LockMode::exclusive);
  if (!taken) return taken.status();
  if (!*taken) return failure("the check's lock is held already by another program");
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return {};
}

}  // namespace kiosk
