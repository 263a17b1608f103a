/*
 * Copies a finished PDF to a temporary file beside its destination, syncs it, and only then moves
 * it to the final name. savePdfFile renames over whatever holds the name, while savePdfInFolder
 * tries numbered names until claimName gets a free one. The helpers report failure through errno,
 * which the two savers turn into text, so cleanup calls must not overwrite it first.
 */
#include "tools/parprint/pdf_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/posix/posix_files.h"

namespace parprint {
namespace {

// "report.pdf" gives ".", "/a.pdf" gives "/" and "/srv/out/a.pdf" gives "/srv/out".
std::string folderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Syncing the folder makes the new name itself last through a crash. Failure is ignored, as the
// document already stands under its name.
void syncFolder(const std::string& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)fsync(fd);
  close(fd);
}

// The mask can only be read by setting it, so it is put back at once. mkostemp creates files for
// the owner alone; with a mask of 022, writeTemporary widens that to 0644.
mode_t creationMask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

// Gives the document the name when no file has it: by a second link, or on
// a file system without links (a FAT memory stick) by taking the name with
// an empty file first and putting the document in its place.
bool claimName(const std::string& temporary, const std::string& name) {
  if (link(temporary.c_str(), name.c_str()) == 0) {
    unlink(temporary.c_str());
    return true;
  }
  // Other errors go back to the caller, above all EEXIST, on which savePdfInFolder tries the next
  // name.
  if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return false;
  // O_EXCL fails with EEXIST on a taken name, just as link does, so the caller's loop works the
  // same on either path.
  const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  close(fd);
  if (rename(temporary.c_str(), name.c_str()) == 0) return true;
  const int error = errno;
  unlink(name.c_str());
  errno = error;
  return false;
}

// A new file beside the final name, holding the whole document and synced;
// empty with errno set when that failed.
std::string writeTemporary(std::FILE* pdf, const std::string& folder) {
  // It must be in the destination's folder, because link and rename do not cross file systems.
  std::string name = folder + "/.parprint-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  (void)fchmod(fd, 0666 & ~creationMask());
  const bool copied = copyPdf(pdf, fd) && fsync(fd) == 0;
  const int error = errno;
  if (close(fd) != 0 || !copied) {
    unlink(name.c_str());
    errno = copied ? errno : error;
    return {};
  }
  return name;
}

}  // namespace

bool copyPdf(std::FILE* pdf, int fd) {
  if (std::fseek(pdf, 0, SEEK_SET) != 0) return false;
  std::array<char, 65536> buffer;
  std::size_t n = 0;
  // fread returns 0 both at the end and on an error; ferror tells them apart after the loop.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pdf)) > 0) {
    if (!platform::writeWhole(fd, std::string_view(buffer.data(), n))) return false;
  }
  if (std::ferror(pdf) != 0) {
    errno = EIO;
    return false;
  }
  return true;
}

platform::Status savePdfFile(std::FILE* pdf, const std::string& path) {
  const std::string folder = folderOf(path);
  const std::string temporary = writeTemporary(pdf, folder);
  if (temporary.empty()) return platform::Status::failure(std::strerror(errno));
  if (rename(temporary.c_str(), path.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    return platform::Status::failure(std::strerror(error));
  }
  syncFolder(folder);
  return {};
}

platform::Result<std::string> savePdfInFolder(std::FILE* pdf, const std::string& folder, PrintKind kind,
                                              std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  base += "/" + std::string(stamp) + "_" + std::string(fileStem(kind));

  const std::string temporary = writeTemporary(pdf, base.substr(0, base.find_last_of('/')));
  if (temporary.empty()) return platform::Status::failure(std::strerror(errno));
  constexpr int tries = 1000;
  for (int n = 1; n <= tries; ++n) {
    // The first try has no number; the second ends in "-2.pdf".
    const std::string name = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".pdf";
    if (claimName(temporary, name)) {
      syncFolder(folder);
      return name;
    }
    // Only a taken name is worth another try. errno stays as claimName left it, and the message
    // below is chosen by it.
    if (errno != EEXIST) break;
  }
  const std::string why =
      errno == EEXIST ? "too many print-outs of this kind in the same second" : std::strerror(errno);
  unlink(temporary.c_str());
  return platform::Status::failure(why);
}

}  // namespace parprint
