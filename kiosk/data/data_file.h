// The golfer data file ITEM.001: consecutive 183-byte golfer records, no
// header, record n (counted from 1) at byte (n - 1) x 183. It is the
// program's one data channel, kept open between index rebuilds.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "kiosk/data/golfer_record.h"
#include "platform/files.h"
#include "platform/result.h"

namespace kiosk {

inline constexpr const char* kDataFileName = "ITEM.001";

class DataFile {
 public:
  // The record count is a 16-bit value: a file holding more records than
  // this counts as holding this many, and the records beyond it are never
  // read, written or overwritten.
  static constexpr int kMaxRecords = 32767;

  // The file is not opened until open().
  explicit DataFile(platform::FileSystem& files, std::string name = kDataFileName);

  // Closes the file if open and opens it afresh (created empty when missing),
  // counting its records from its length: a trailing partial record is not
  // counted, and the next record appended overwrites it.
  platform::Status open();
  void close();
  bool isOpen() const { return file_ != nullptr; }
  const std::string& name() const { return name_; }

  std::int16_t recordCount() const { return recordCount_; }
  // Counts the records again from the file's length now, which other kiosks
  // may have raised since open().
  platform::Status recount();
  // The file opened; empty when not open.
  const std::optional<platform::FileIdentity>& identity() const { return identity_; }
  // The file the name stands for now: another after a purge at another
  // kiosk put a new file in its place.
  platform::Result<platform::FileIdentity> identityOnDisk() { return files_.identity(name_); }

  // Reads record n, 1 <= n <= recordCount(). On failure the record is left
  // untouched.
  platform::Status readRecord(int n, GolferRecord& record);
  // Reads the bytes of count records from record first on in one read;
  // out.size() must be count x 183.
  platform::Status readRecords(int first, int count, std::span<char> out);
  // Writes the record whole as record n, in one write, and flushes it to the
  // disk before returning. n = recordCount() + 1 appends a record and raises
  // recordCount(); any n outside 1 to recordCount() + 1, or beyond the 16-bit
  // count, is refused. An append that fails, in the write or the flush,
  // leaves the file as it was: cut back to its old length and flushed.
  platform::Status writeRecord(int n, const GolferRecord& record);

 private:
  // The length of the file and its bytes from an offset on: what an append
  // there overwrites.
  struct FileEnd {
    std::uint64_t length;
    std::string tail;
  };
  platform::Result<FileEnd> fileEnd(std::uint64_t from);
  platform::Status cutBack(const FileEnd& end);

  platform::FileSystem& files_;
  std::string name_;
  std::unique_ptr<platform::RandomFile> file_;
  std::int16_t recordCount_ = 0;
  std::optional<platform::FileIdentity> identity_;
};

}  // namespace kiosk
