// Test helpers for the golfer records: a scratch club folder, raw access to
// its files, and a file system over it that counts what is read and written
// and fails on request.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "kiosk/data/golfer_record.h"
#include "platform/posix/posix_files.h"

namespace kiosk::testing {

// Owns one new folder and deletes it with its contents at the end. Copying is barred because the
// first copy to go would delete the folder under the other.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable string. ADD_FAILURE
    // is used because a constructor cannot contain the ASSERT macros; the test continues after it.
    std::string pattern = ::testing::TempDir() + "records-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a scratch folder";
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    // With an error code remove_all reports trouble there instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

  // Replaces the whole file and goes past any FileSystem under test, so probes do not count it.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // A missing file reads as an empty string, just like an empty one.
  std::string read(const std::string& name) const {
    std::ifstream in(path_ + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string path_;
};

// Counts and failures of the random files opened through ProbedFiles.
struct FileProbe {
  // The counters include calls that are then made to fail, and bytesRead and bytesWritten add up
  // the sizes asked for, not what was transferred.
  int reads = 0;
  std::uint64_t bytesRead = 0;
  int writes = 0;
  std::uint64_t bytesWritten = 0;
  int syncs = 0;
  bool failOpen = false;
  bool failRead = false;
  // Reads that take in this byte fail, as at a bad spot of the disk; -1: none.
  std::int64_t failReadAt = -1;
  bool failWrite = false;
  bool failSync = false;
  bool failReplace = false;
  // >= 0: the disk is full once files grow by this many more bytes; a write
  // gets that far, then fails.
  long roomLeft = -1;
};

// The files of a club folder with every operation passed on to the real
// ones; a test's file system overrides the operations it makes fail.
class ForwardingFiles : public platform::FileSystem {
 public:
  // Names are passed on as given, relative to this folder.
  explicit ForwardingFiles(const std::string& folder) : real_(folder) {}

  platform::Result<std::unique_ptr<platform::RandomFile>> openRandom(const std::string& name) override {
    return real_.openRandom(name);
  }
  platform::Result<std::string> readAll(const std::string& name) override { return real_.readAll(name); }
  platform::Status appendAndSync(const std::string& name, std::string_view bytes) override {
    return real_.appendAndSync(name, bytes);
  }
  platform::Status replace(const std::string& name, std::string_view bytes, platform::FileAccess access) override {
    return real_.replace(name, bytes, access);
  }
  platform::Status rename(const std::string& from, const std::string& to) override { return real_.rename(from, to); }
  platform::Status remove(const std::string& name) override { return real_.remove(name); }
  bool exists(const std::string& name) override { return real_.exists(name); }
  platform::Result<platform::FileIdentity> identity(const std::string& name) override { return real_.identity(name); }
  platform::Result<std::unique_ptr<platform::LockFile>> openLockFile(const std::string& name) override {
    return real_.openLockFile(name);
  }

 protected:
  // Protected so that an override can still hand the cases it does not fail to the real files.
  platform::PosixFileSystem real_;
};

// Only openRandom and replace are overridden. The other operations, readAll and appendAndSync
// among them, are neither counted nor made to fail.
class ProbedFiles : public ForwardingFiles {
 public:
  using ForwardingFiles::ForwardingFiles;

  // Open files refer to this object, so a flag set or a counter cleared in mid-test affects them
  // at once. For the same reason this file system must outlive the files opened through it.
  FileProbe probe;

  platform::Result<std::unique_ptr<platform::RandomFile>> openRandom(const std::string& name) override {
    if (probe.failOpen) return platform::Status::failure("cannot open " + name + ": Permission denied");
    auto file = real_.openRandom(name);
    // A real failure is passed on as it is; the wrapper is made only around a file that did open.
    if (!file) return file.status();
    return std::unique_ptr<platform::RandomFile>(std::make_unique<ProbedFile>(std::move(*file), probe));
  }
  platform::Status replace(const std::string& name, std::string_view bytes, platform::FileAccess access) override {
    // Fails before anything is touched, so the old file keeps its contents.
    if (probe.failReplace) return platform::Status::failure("cannot write " + name + ".new: No space left on device");
    return real_.replace(name, bytes, access);
  }

 private:
  class ProbedFile : public platform::RandomFile {
   public:
    ProbedFile(std::unique_ptr<platform::RandomFile> real, FileProbe& probe) : real_(std::move(real)), probe_(probe) {}
    platform::Result<std::uint64_t> size() override { return real_->size(); }
    platform::Result<platform::FileIdentity> identity() override { return real_->identity(); }
    platform::Status readAt(std::uint64_t offset, std::span<char> out) override {
      ++probe_.reads;
      probe_.bytesRead += out.size();
      // Converting -1 gives a huge number, which does no harm because the condition below tests
      // the sign before using it.
      const auto bad = static_cast<std::uint64_t>(probe_.failReadAt);
      // The range includes its first byte and excludes its end. With failReadAt at 100, a read of
      // 64 bytes at 64 fails, while one starting at 101 passes.
      if (probe_.failRead || (probe_.failReadAt >= 0 && offset <= bad && bad < offset + out.size())) {
        return platform::Status::failure("cannot read the file: Input/output error");
      }
      return real_->readAt(offset, out);
    }
    platform::Status writeAt(std::uint64_t offset, std::string_view bytes) override {
      ++probe_.writes;
      probe_.bytesWritten += bytes.size();
      // Nothing reaches the file here, unlike the full disk below, which leaves part of the write
      // behind.
      if (probe_.failWrite) return platform::Status::failure("cannot write the file: Read-only file system");
      if (probe_.roomLeft >= 0) {
        // Only bytes past the end of the file take room.
        const std::uint64_t size = *real_->size();
        const std::uint64_t end = offset + bytes.size();
        const std::uint64_t growth = end > size ? end - size : 0;
        const auto room = static_cast<std::uint64_t>(probe_.roomLeft);
        if (growth > room) {
          // The bytes up to the old end cost no room. With 100 bytes in the file, 30 written at 90
          // and room for 5, growth is 20 and fits is 100 + 5 - 90 = 15, so the file ends at 105.
          const std::uint64_t fits = std::max(size, offset) + room - offset;
          static_cast<void>(real_->writeAt(offset, bytes.substr(0, static_cast<std::size_t>(fits))));
          // Later writes that grow the file fail too, while those that stay inside it still
          // succeed.
          probe_.roomLeft = 0;
          return platform::Status::failure("cannot write the file: No space left on device");
        }
        // growth is at most room here, so roomLeft cannot drop below 0 and turn into the value for
        // no limit.
        probe_.roomLeft -= static_cast<long>(growth);
      }
      return real_->writeAt(offset, bytes);
    }
    platform::Status sync() override {
      ++probe_.syncs;
      // The earlier writes stay in the file; only the flush is refused.
      if (probe_.failSync) return platform::Status::failure("cannot flush the file to the disk: Input/output error");
      return real_->sync();
    }
    // Neither counted nor made to fail, and shortening a file gives no room back to roomLeft.
    platform::Status truncate(std::uint64_t size) override { return real_->truncate(size); }

   private:
    std::unique_ptr<platform::RandomFile> real_;
    FileProbe& probe_;
  };
};

// A registered golfer with no scores yet.
inline GolferRecord golfer(std::string_view password, std::string_view lastName = "PLAYER") {
  GolferRecord record;
  record.password.set(password);
  record.startDate.set("07-04-1990");
  record.lastName.set(lastName);
  record.firstName.set("SAM");
  return record;
}

// Gives a record in the form ScratchFolder reads and writes. It goes through encodeRecord, so
// comparing with it cannot reveal a mistake in that layout itself.
inline std::string bytesOf(const GolferRecord& record) {
  const RecordBytes bytes = encodeRecord(record);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace kiosk::testing
