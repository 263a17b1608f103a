// Times the password index on a full data file of 32,767 golfers: the
// rebuild against a plain read-and-std::sort of the same passwords, then
// lookups per second and the bytes each lookup reads.
//
// Usage: bench_rebuild_index [scratch folder]   (default: a new folder in /tmp)

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_support.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/password_index.h"
#include "platform/posix/posix_files.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr int kGolfers = kiosk::DataFile::kMaxRecords;
// An odd number, so the median is a round that was really measured: the 13th of 25 in order.
constexpr int kRounds = 25;
constexpr int kLookups = 200000;

struct Counts {
  std::uint64_t reads = 0;
  std::uint64_t bytesRead = 0;
};

// Passes everything to the real files, counting the reads of random files.
class CountingFiles : public platform::FileSystem {
 public:
  explicit CountingFiles(const std::string& folder) : real_(folder) {}
  // Every file opened here counts into this one object by reference. Resetting it by assignment
  // therefore also works for files that are still open, but none of them may be read after this
  // file system is gone.
  Counts counts;

  platform::Result<std::unique_ptr<platform::RandomFile>> openRandom(const std::string& name) override {
    // A failed opening is passed on as it is; otherwise the wrapper takes over the real file and
    // closes it with itself.
    auto file = real_.openRandom(name);
    if (!file) return file.status();
    return std::unique_ptr<platform::RandomFile>(std::make_unique<CountingFile>(std::move(*file), counts));
  }
  // Whole-file reads bypass the counters; only readAt on a random file is counted.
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

 private:
  class CountingFile : public platform::RandomFile {
   public:
    CountingFile(std::unique_ptr<platform::RandomFile> real, Counts& counts)
        : real_(std::move(real)), counts_(counts) {}
    platform::Result<std::uint64_t> size() override { return real_->size(); }
    platform::Result<platform::FileIdentity> identity() override { return real_->identity(); }
    platform::Status readAt(std::uint64_t offset, std::span<char> out) override {
      // Counted before the real read, by the size asked for, so a read that fails is counted too.
      ++counts_.reads;
      counts_.bytesRead += out.size();
      return real_->readAt(offset, out);
    }
    platform::Status writeAt(std::uint64_t offset, std::string_view bytes) override {
      return real_->writeAt(offset, bytes);
    }
    platform::Status sync() override { return real_->sync(); }
    platform::Status truncate(std::uint64_t size) override { return real_->truncate(size); }

   private:
    std::unique_ptr<platform::RandomFile> real_;
    Counts& counts_;
  };
  platform::PosixFileSystem real_;
};

[[noreturn]] void die(const std::string& what) { bench::die("bench_rebuild_index", what); }

// Unique passwords of 1 to 8 capitals and digits, as registration allows.
std::vector<std::string> randomPasswords(std::mt19937& random) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::uniform_int_distribution<int> length(1, 8);
  // The bounds are inclusive: 0 to 35 covers the 36 characters and leaves out the terminating
  // null.
  std::uniform_int_distribution<int> letter(0, 35);
  std::unordered_set<std::string> seen;
  std::vector<std::string> passwords;
  // Runs until enough different passwords are found, not for a fixed number of draws. Repeats are
  // certain: about one draw in eight has length 1, and only 36 such passwords exist.
  while (static_cast<int>(passwords.size()) < kGolfers) {
    std::string p(static_cast<std::size_t>(length(random)), ' ');
    for (char& c : p) c = kAlphabet[letter(random)];
    if (seen.insert(p).second) passwords.push_back(p);
  }
  return passwords;
}

void writeDataFile(platform::FileSystem& files, const std::vector<std::string>& passwords) {
  std::string bytes;
  bytes.reserve(passwords.size() * kiosk::kRecordSize);
  for (std::size_t i = 0; i < passwords.size(); ++i) {
    kiosk::GolferRecord record;
    record.password.set(passwords[i]);
    record.startDate.set("07-04-1990");
    record.lastName.set("GOLFER");
    record.firstName.set("NUMBER" + std::to_string(i + 1));
    record.cardNumber = static_cast<std::int16_t>(i + 2);
    const kiosk::RecordBytes r = kiosk::encodeRecord(record);
    bytes.append(r.begin(), r.end());
  }
  // Appending adds to whatever is there, so an old data file has to go first. In a folder named on
  // the command line this deletes the data file already in it.
  if (const platform::Status removed = files.remove(kiosk::kDataFileName); !removed) die(removed.why());
  if (const platform::Status written = files.appendAndSync(kiosk::kDataFileName, bytes); !written) {
    die(written.why());
  }
}

struct ReferenceTimes {
  // Includes the sort; the difference between the two is the time for opening, reading and copying
  // out the passwords.
  double total;
  double sort;
};

// The least the rebuild could do: read the whole file at once and sort its
// passwords with std::sort.
ReferenceTimes referenceRun(platform::FileSystem& files) {
  const Clock::time_point start = Clock::now();
  auto file = files.openRandom(kiosk::kDataFileName);
  if (!file) die(file.why());
  const auto size = (*file)->size();
  if (!size) die(size.why());
  // The division rounds down, so an incomplete record at the end of the file is left out.
  const std::size_t count = *size / kiosk::kRecordSize;
  std::vector<char> bytes(count * kiosk::kRecordSize);
  if (const platform::Status read = (*file)->readAt(0, bytes); !read) die(read.why());
  std::vector<std::array<char, 8>> passwords(count);
  // The password is the first 8 bytes of a stored record, blanks included. Copying it out lets the
  // sort move 8 bytes instead of whole records.
  for (std::size_t i = 0; i < count; ++i) std::memcpy(passwords[i].data(), &bytes[i * kiosk::kRecordSize], 8);
  const Clock::time_point sortStart = Clock::now();
  std::sort(passwords.begin(), passwords.end(),
            [](const auto& a, const auto& b) { return std::memcmp(a.data(), b.data(), 8) < 0; });
  // Both times are taken before the check below, so checking the order costs the reference
  // nothing.
  const ReferenceTimes times{millisecondsSince(start), millisecondsSince(sortStart)};
  if (!std::is_sorted(passwords.begin(), passwords.end(),
                      [](const auto& a, const auto& b) { return std::memcmp(a.data(), b.data(), 8) < 0; })) {
    die("reference sort failed");
  }
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool scratch = false;
  if (argc > 1) {
    folder = argv[1];
  } else {
    // The pattern must be a writable string, because mkdtemp puts the new folder's name into it.
    std::string pattern = "/tmp/rebuild-index-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) die("cannot create a scratch folder");
    folder = pattern;
    // Marks the folder as made here; one given by the user is kept at the end.
    scratch = true;
  }

  CountingFiles files(folder);
  // The fixed seed repeats the same passwords and lookups on every run with the same standard
  // library. The lookups are drawn later from the same generator, so changing how passwords are
  // drawn changes them as well.
  std::mt19937 random(20261223);
  const std::vector<std::string> passwords = randomPasswords(random);
  writeDataFile(files, passwords);

  kiosk::DataFile data(files);
  kiosk::PasswordIndex index(data);

  // Warm the page cache and check the result once before timing.
  if (const platform::Status rebuilt = index.rebuildIndex(); !rebuilt) die(rebuilt.why());
  // The passwords are unique, so a smaller count would mean lost golfers and make the timings
  // worthless.
  if (index.recordCount() != kGolfers) die("the index does not hold every golfer");
  referenceRun(files);

  std::vector<double> rebuildMs;
  std::vector<double> referenceMs;
  std::vector<double> referenceSortMs;
  // Drops the reads of the warm-up, which belong to no timed round.
  files.counts = {};
  // Rebuild and reference take turns within each round, so a slow spell of the machine tends to
  // touch both and distorts their ratio less.
  for (int round = 0; round < kRounds; ++round) {
    const Clock::time_point start = Clock::now();
    if (const platform::Status rebuilt = index.rebuildIndex(); !rebuilt) die(rebuilt.why());
    rebuildMs.push_back(millisecondsSince(start));
    const ReferenceTimes times = referenceRun(files);
    referenceMs.push_back(times.total);
    referenceSortMs.push_back(times.sort);
  }
  const double rebuild = median(rebuildMs);
  const double reference = median(referenceMs);
  std::printf("records                   %d (%d bytes)\n", kGolfers, kGolfers * static_cast<int>(kiosk::kRecordSize));
  std::printf("rebuildIndex              %.3f ms (median of %d)\n", rebuild, kRounds);
  std::printf("read + std::sort          %.3f ms (median of %d; the sort alone %.3f ms)\n", reference, kRounds,
              median(referenceSortMs));
  // A rebuild of 6 ms against a reference of 3 ms prints 2.00x.
  std::printf("ratio                     %.2fx (goal under 3x)\n", rebuild / reference);
  // The reference makes one read a round, so a figure of 5.0 would mean 4 reads by the rebuild.
  std::printf("reads per run             %.1f (both together)\n", static_cast<double>(files.counts.reads) / kRounds);

  std::uniform_int_distribution<std::size_t> pick(0, passwords.size() - 1);
  // Chosen before the clock starts, so drawing random numbers is not timed. The pointers lead into
  // passwords, which must not change until the lookups are done.
  std::vector<const std::string*> wanted(kLookups);
  for (auto& w : wanted) w = &passwords[pick(random)];
  // Starts from zero again, so the averages below cover the lookups alone.
  files.counts = {};
  const Clock::time_point start = Clock::now();
  for (const std::string* password : wanted) {
    const auto found = index.lookupPassword(*password);
    // Two different failures end the run: the lookup itself went wrong, or it found nothing
    // although every wanted password is in the file.
    if (!found || !*found) die("lookup of " + *password + " failed");
  }
  const double seconds = millisecondsSince(start) / 1000.0;
  // 200,000 lookups in 0.5 seconds print as 400000 lookups/s.
  std::printf("lookupPassword            %.0f lookups/s (%d lookups)\n", kLookups / seconds, kLookups);
  // The goal amounts to reading a single golfer record for each lookup.
  std::printf("bytes read per lookup     %.2f (goal exactly %zu), %.2f reads per lookup\n",
              static_cast<double>(files.counts.bytesRead) / kLookups, kiosk::kRecordSize,
              static_cast<double>(files.counts.reads) / kLookups);

  if (scratch) {
    // With an error code remove_all reports failure without throwing, so a folder that cannot be
    // removed does not spoil a finished run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return 0;
}
