/*
 * Reads and writes fixed-size records by number in one open file. open() derives the record count
 * from the file's length, and reads and writes are checked against that count, not the present
 * length, so recount() must come first when another program may have appended. A write is flushed
 * before it counts, and a failed append is undone from a copy of the bytes it overwrote.
 */
#include "kiosk/data/data_file.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kiosk {
namespace {

std::uint64_t offsetOf(int n) { return static_cast<std::uint64_t>(n - 1) * kRecordSize; }

platform::Status fail(std::string what) { return platform::Status::failure(std::move(what)); }

// What was being done, with the file system's reason after it.
platform::Status fail(std::string what, const platform::Status& cause) {
  return fail(cause.why().empty() ? std::move(what) : std::move(what) + ": " + cause.why());
}

}  // namespace

DataFile::DataFile(platform::FileSystem& files, std::string name) : files_(files), name_(std::move(name)) {}

platform::Status DataFile::open() {
  close();
  auto file = files_.openRandom(name_);
  if (!file) return fail("cannot open " + name_, file.status());
  const auto size = (*file)->size();
  if (!size) return fail("cannot find the length of " + name_, size.status());
  const std::uint64_t whole = *size / kRecordSize;
  const auto identity = (*file)->identity();
  if (!identity) return fail("cannot identify " + name_, identity.status());
  identity_ = *identity;
  // Capped before the narrowing, since a count above 32767 does not fit in 16 bits. A file of 400
  // bytes counts 2 records and leaves 34 bytes over.
  recordCount_ = static_cast<std::int16_t>(std::min<std::uint64_t>(whole, kMaxRecords));
  // Stored last, so that a failure above leaves the object closed, with a count of 0.
  file_ = std::move(*file);
  return {};
}

platform::Status DataFile::recount() {
  if (!file_) return fail(name_ + " is not open");
  const auto size = file_->size();
  if (!size) return fail("cannot find the length of " + name_, size.status());
  recordCount_ = static_cast<std::int16_t>(std::min<std::uint64_t>(*size / kRecordSize, kMaxRecords));
  return {};
}

void DataFile::close() {
  file_.reset();
  identity_.reset();
  recordCount_ = 0;
}

platform::Status DataFile::readRecord(int n, GolferRecord& record) {
  RecordBytes bytes{};
  if (platform::Status read = readRecords(n, 1, bytes); !read) return read;
  record = decodeRecord(bytes);
  return {};
}

platform::Status DataFile::readRecords(int first, int count, std::span<char> out) {
  if (!file_) return fail(name_ + " is not open");
  // With 10 records and a count of 3, first may be at most 10 - 3 + 1 = 8.
  if (count < 0 || first < 1 || first > recordCount_ - count + 1 ||
      out.size() != static_cast<std::size_t>(count) * kRecordSize) {
    return fail("record " + std::to_string(first) + " is not in " + name_ + ", which holds " +
                std::to_string(recordCount_) + " records");
  }
  if (count == 0) return {};
  if (platform::Status read = file_->readAt(offsetOf(first), out); !read) {
    return fail("cannot read record " + std::to_string(first) + " of " + name_, read);
  }
  return {};
}

platform::Status DataFile::writeRecord(int n, const GolferRecord& record) {
  if (!file_) return fail(name_ + " is not open");
  if (n < 1 || n > recordCount_ + 1) {
    return fail("record " + std::to_string(n) + " cannot be written to " + name_ + ", which holds " +
                std::to_string(recordCount_) + " records");
  }
  // Reached only with n = 32768 after 32767 records; without it the count would overflow its 16
  // bits.
  if (n > kMaxRecords) return fail(name_ + " is full: it holds " + std::to_string(kMaxRecords) + " records");
  const RecordBytes bytes = encodeRecord(record);
  const std::string what = "cannot write record " + std::to_string(n) + " of " + name_;
  std::optional<FileEnd> end;
  if (n == recordCount_ + 1) {
    // Taken before the write, which may overwrite the very bytes to be kept.
    platform::Result<FileEnd> found = fileEnd(offsetOf(n));
    if (!found) return fail(what, found.status());
    end = *found;
  }
  platform::Status written = file_->writeAt(offsetOf(n), std::string_view(bytes.data(), bytes.size()));
  if (written) written = file_->sync();
  if (!written) {
    if (end && !cutBack(*end)) {
      return fail(what,
                  platform::Status::failure(written.why() + " (and the file could not be cut back to its old length)"));
    }
    return fail(what, written);
  }
  // Raised only once the flush has succeeded, so a failed append leaves the count as it was.
  if (n == recordCount_ + 1) ++recordCount_;
  return {};
}

platform::Result<DataFile::FileEnd> DataFile::fileEnd(std::uint64_t from) {
  const platform::Result<std::uint64_t> size = file_->size();
  if (!size) return size.status();
  // A file of 400 bytes with from = 366 gives a tail of 34. The comparison keeps the unsigned
  // subtraction from wrapping when from is past the end.
  FileEnd end{*size, std::string(*size > from ? *size - from : 0, '\0')};
  if (!end.tail.empty()) {
    if (platform::Status read = file_->readAt(from, end.tail); !read) return read;
  }
  return end;
}

platform::Status DataFile::cutBack(const FileEnd& end) {
  platform::Status done = file_->truncate(end.length);
  // Truncating restores the length but not the bytes overwritten, so a tail of 34 in a file of 400
  // goes back at 366.
  if (done && !end.tail.empty()) done = file_->writeAt(end.length - end.tail.size(), end.tail);
  if (done) done = file_->sync();
  return done;
}

}  // namespace kiosk
