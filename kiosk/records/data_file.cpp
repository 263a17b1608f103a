/*
 * Reads and writes fixed-size golfer records by number, counting from 1, in a file reached through
 * the platform's file system. A successful open sets the record count that bounds later reads and
 * writes, and a successful append raises it by one. Failures return false and leave the reason in
 * lastError_; a failed append also tries to restore the file's old end.
 */
#include "kiosk/records/data_file.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kiosk {
namespace {

// With 183-byte records, record 1 starts at byte 0 and record 3 at byte 366.
std::uint64_t offsetOf(int n) { return static_cast<std::uint64_t>(n - 1) * kRecordSize; }

}  // namespace

DataFile::DataFile(platform::FileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}

bool DataFile::open() {
  // Closing first means a failed open leaves no file and a count of zero.
  close();
  auto file = files_.openRandom(name_);
  if (!file) return failFromPlatform("cannot open " + name_);
  const auto size = file->size();
  if (!size) return failFromPlatform("cannot find the length of " + name_);
  // The division drops a partial record at the end: 400 bytes count as 2 records. The cap is
  // applied at 64 bits, before the narrowing.
  const std::uint64_t whole = *size / kRecordSize;
  recordCount_ = static_cast<std::int16_t>(std::min<std::uint64_t>(whole, kMaxRecords));
  file_ = std::move(file);
  return true;
}

void DataFile::close() {
  file_.reset();
  recordCount_ = 0;
}

bool DataFile::readRecord(int n, GolferRecord& record) {
  RecordBytes bytes{};
  if (!readRecords(n, 1, bytes)) return false;
  record = decodeRecord(bytes);
  return true;
}

bool DataFile::readRecords(int first, int count, std::span<char> out) {
  if (!file_) return fail(name_ + " is not open");
  // With 10 records and a count of 3, first may be at most 8.
  if (count < 0 || first < 1 || first > recordCount_ - count + 1 ||
      out.size() != static_cast<std::size_t>(count) * kRecordSize) {
    return fail("record " + std::to_string(first) + " is not in " + name_ + ", which holds " +
                std::to_string(recordCount_) + " records");
  }
  if (count == 0) return true;
  if (!file_->readAt(offsetOf(first), out)) {
    return failFromPlatform("cannot read record " + std::to_string(first) + " of " + name_);
  }
  return true;
}

bool DataFile::writeRecord(int n, const GolferRecord& record) {
  if (!file_) return fail(name_ + " is not open");
  if (n < 1 || n > recordCount_ + 1) {
    return fail("record " + std::to_string(n) + " cannot be written to " + name_ + ", which holds " +
                std::to_string(recordCount_) + " records");
  }
  if (n > kMaxRecords) return fail(name_ + " is full: it holds " + std::to_string(kMaxRecords) + " records");
  const RecordBytes bytes = encodeRecord(record);
  std::optional<FileEnd> end;
  if (n == recordCount_ + 1) {
    // Noted before the write, because an append overwrites any partial record at the end.
    end = fileEnd(offsetOf(n));
    if (!end) return failFromPlatform("cannot write record " + std::to_string(n) + " of " + name_);
  }
  if (!file_->writeAt(offsetOf(n), std::string_view(bytes.data(), bytes.size())) || !file_->sync()) {
    failFromPlatform("cannot write record " + std::to_string(n) + " of " + name_);
    if (end) cutBack(*end);
    return false;
  }
  // Counted only after the sync, so a failed append stays out of range for reads.
  if (n == recordCount_ + 1) ++recordCount_;
  return true;
}

std::optional<DataFile::FileEnd> DataFile::fileEnd(std::uint64_t from) {
  const auto size = file_->size();
  if (!size) return std::nullopt;
  // In a 400-byte file with from at 366, the tail is 34 bytes.
  FileEnd end{*size, std::string(*size > from ? *size - from : 0, '\0')};
  if (!end.tail.empty() && !file_->readAt(from, end.tail)) return std::nullopt;
  return end;
}

void DataFile::cutBack(const FileEnd& end) {
  // The failure being reported is the write's; a failure here only adds to it.
  bool restored = file_->truncate(end.length);
  // Truncating removes only bytes past the old length; overwritten tail bytes must be written
  // back.
  if (restored && !end.tail.empty()) restored = file_->writeAt(end.length - end.tail.size(), end.tail);
  restored = restored && file_->sync();
  if (!restored) lastError_ += " (and the file could not be cut back to its old length)";
}

bool DataFile::fail(std::string what) {
  lastError_ = std::move(what);
  return false;
}

bool DataFile::failFromPlatform(std::string what) {
  const std::string cause = files_.lastError();
  return fail(cause.empty() ? std::move(what) : std::move(what) + ": " + cause);
}

}  // namespace kiosk
