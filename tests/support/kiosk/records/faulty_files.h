// A file system over a club folder that fails or crashes at a chosen
// operation, and whose record locks can be forced or watched: the faults a
// kiosk must survive.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kiosk/data/club_locks.h"
#include "tests/support/kiosk/data/record_files.h"

namespace kiosk::testing {

// Thrown by FaultyFiles to stop the program at once, as a power cut would.
struct SimulatedCrash {};

// A file system over a club folder whose Nth change of the folder (a file
// opened, a write, a flush, an append, a rename or a remove) fails: it is
// refused, or the program crashes there. A crashing write or append gets
// half of its bytes to the disk first.
class FaultyFiles : public ForwardingFiles {
 public:
  // fill: a disk that fills, taking half of a write's bytes before it fails.
  enum class Fault { refuse, crash, fill };

  using ForwardingFiles::ForwardingFiles;

  int failAt = 0;  // 1-based; 0: nothing fails
  Fault fault = Fault::refuse;
  int operations = 0;
  std::vector<std::string> log;
  // Files renamed while written bytes of theirs had not been flushed to the
  // disk (which a power cut could then leave renamed but incomplete).
  std::vector<std::string> renamedUnflushed;

  platform::Result<std::unique_ptr<platform::RandomFile>> openRandom(const std::string& name) override {
    if (faultAt("open " + name)) {
      crashIfCrashing();
      return refuse("cannot open " + name + ": No space left on device");
    }
    auto file = real_.openRandom(name);
    if (!file) return file.status();
    return std::unique_ptr<platform::RandomFile>(std::make_unique<File>(std::move(*file), name, *this));
  }
  platform::Status appendAndSync(const std::string& name, std::string_view bytes) override {
    if (faultAt("append " + name)) {
      if (fault == Fault::crash) {
        static_cast<void>(real_.appendAndSync(name, bytes.substr(0, bytes.size() / 2)));
        throw SimulatedCrash{};
      }
      return refuse("cannot write " + name + ": No space left on device");
    }
    return real_.appendAndSync(name, bytes);
  }
  platform::Status replace(const std::string& name, std::string_view bytes, platform::FileAccess access) override {
    if (faultAt("replace " + name)) {
      crashIfCrashing();
      return refuse("cannot write " + name + ".new: No space left on device");
    }
    return real_.replace(name, bytes, access);
  }
  platform::Status rename(const std::string& from, const std::string& to) override {
    if (faultAt("rename " + from + " " + to)) {
      crashIfCrashing();
      return refuse("cannot rename " + from + " to " + to + ": Permission denied");
    }
    if (unflushed_.count(from) != 0) renamedUnflushed.push_back(from);
    return real_.rename(from, to);
  }
  platform::Status remove(const std::string& name) override {
    if (faultAt("remove " + name)) {
      crashIfCrashing();
      return refuse("cannot remove " + name + ": Permission denied");
    }
    return real_.remove(name);
  }

  platform::Result<std::unique_ptr<platform::LockFile>> openLockFile(const std::string& name) override {
    auto file = real_.openLockFile(name);
    if (!file) return file.status();
    return std::unique_ptr<platform::LockFile>(std::make_unique<Locks>(std::move(*file), *this));
  }
  // Locks forced to a state, as another kiosk holding one (busy) or a share
  // without working locks (failed) would leave them; by lock byte.
  enum class Forced { taken, busy, failed };
  std::map<int, Forced> forcedLocks;
  // Called before each lock attempt: where another kiosk's write can be
  // slipped in between this kiosk's read and its write.
  std::function<void(int slot, platform::LockMode mode)> onLock;

 private:
  class Locks : public platform::LockFile {
   public:
    Locks(std::unique_ptr<platform::LockFile> real, FaultyFiles& files) : real_(std::move(real)), files_(files) {}
    platform::Result<bool> tryLock(int slot, platform::LockMode mode) override {
      if (files_.onLock) files_.onLock(slot, mode);
      const auto forced = files_.forcedLocks.find(slot);
      if (forced == files_.forcedLocks.end()) return real_->tryLock(slot, mode);
      if (forced->second == Forced::failed) {
        return platform::Status::failure("cannot lock the lock file: No locks available");
      }
      return forced->second == Forced::taken;
    }
    void unlock(int slot) override { real_->unlock(slot); }

   private:
    std::unique_ptr<platform::LockFile> real_;
    FaultyFiles& files_;
  };

  class File : public platform::RandomFile {
   public:
    File(std::unique_ptr<platform::RandomFile> real, std::string name, FaultyFiles& files)
        : real_(std::move(real)), name_(std::move(name)), files_(files) {}
    platform::Result<std::uint64_t> size() override { return real_->size(); }
    platform::Result<platform::FileIdentity> identity() override { return real_->identity(); }
    platform::Status readAt(std::uint64_t offset, std::span<char> out) override { return real_->readAt(offset, out); }
    platform::Status writeAt(std::uint64_t offset, std::string_view bytes) override {
      if (files_.faultAt("write " + name_)) {
        if (files_.fault == Fault::crash) {
          static_cast<void>(real_->writeAt(offset, bytes.substr(0, bytes.size() / 2)));
          throw SimulatedCrash{};
        }
        if (files_.fault == Fault::fill) {
          files_.unflushed_.insert(name_);
          static_cast<void>(real_->writeAt(offset, bytes.substr(0, bytes.size() / 2)));
        }
        return files_.refuse("cannot write the file: No space left on device");
      }
      files_.unflushed_.insert(name_);
      return real_->writeAt(offset, bytes);
    }
    platform::Status sync() override {
      if (files_.faultAt("sync " + name_)) {
        files_.crashIfCrashing();
        return files_.refuse("cannot flush the file to the disk: Input/output error");
      }
      if (platform::Status flushed = real_->sync(); !flushed) return flushed;
      files_.unflushed_.erase(name_);
      return {};
    }
    platform::Status truncate(std::uint64_t size) override {
      if (files_.faultAt("truncate " + name_)) {
        files_.crashIfCrashing();
        return files_.refuse("cannot cut the file back: Input/output error");
      }
      files_.unflushed_.insert(name_);
      return real_->truncate(size);
    }

   private:
    std::unique_ptr<platform::RandomFile> real_;
    std::string name_;
    FaultyFiles& files_;
  };

  bool faultAt(const std::string& operation) {
    log.push_back(operation);
    return ++operations == failAt;
  }
  void crashIfCrashing() const {
    if (fault == Fault::crash) throw SimulatedCrash{};
  }
  static platform::Status refuse(std::string why) { return platform::Status::failure(std::move(why)); }

  std::set<std::string> unflushed_;
};

}  // namespace kiosk::testing
