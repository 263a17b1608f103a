// Times a save and a registration on a club folder of 1,000 golfers, as the
// kiosk makes them (the records lock taken, the record read again and
// compared, or the index rebuilt and the password checked, then the write),
// beside the floor: the same write with no lock and no check. The
// difference is what sharing the folder costs. Other kiosks may run on the
// folder meanwhile (bench/shared_writes.sh starts them).
//
// Usage: bench_shared_writes FOLDER [ROUNDS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "kiosk/data/club_locks.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/password_index.h"
#include "kiosk/data/shared_writes.h"
#include "platform/posix/posix_files.h"

namespace {

using bench::Clock;

using bench::median;
using bench::millisecondsSince;

kiosk::GolferRecord golfer(int n) {
  kiosk::GolferRecord g;
  g.password.set("P" + std::to_string(n));
  g.lastName.set("GOLFER");
  g.firstName.set("SAM");
  g.cardNumber = static_cast<std::int16_t>(n + 1);
  return g;
}

// The folder's golfer file, its index and its locks.
struct Folder {
  explicit Folder(const std::string& path) : files(path), data(files), index(data), locks(files) {}
  platform::PosixFileSystem files;
  kiosk::DataFile data;
  kiosk::PasswordIndex index;
  kiosk::ClubLocks locks;
};

struct Timings {
  std::vector<double> plain;
  std::vector<double> shared;
};

bool takeRecordsLock(Folder& f) {
  const auto noWait = [](int) { return true; };
  const platform::Result<kiosk::LockState> taken =
      f.locks.take(kiosk::ClubLock::records, platform::LockMode::exclusive, noWait);
  return taken && *taken == kiosk::LockState::taken;
}

// One save of a golfer's record, plain and as the kiosk makes it.
bool timeSave(Folder& f, int r, Timings& t) {
  if (!f.index.rebuildIndex()) return false;
  const int position = 1 + r % 500;
  platform::Result<kiosk::IndexedGolfer> g = f.index.readIndexedRecord(position);
  if (!g) return false;
  g->record.totalScores = static_cast<std::int16_t>(r % 20);

  auto start = Clock::now();
  if (!f.data.writeRecord(g->opened.recordNumber, g->record)) return false;
  t.plain.push_back(millisecondsSince(start));
  g = f.index.readIndexedRecord(position);
  if (!g) return false;
  g->record.totalScores = static_cast<std::int16_t>((r + 1) % 20);

  start = Clock::now();
  if (!takeRecordsLock(f)) return false;
  const platform::Result<kiosk::SaveOutcome> saved = kiosk::saveOpenedRecord(f.data, g->opened, g->record);
  f.locks.release(kiosk::ClubLock::records);
  t.shared.push_back(millisecondsSince(start));
  if (!saved || *saved != kiosk::SaveOutcome::saved) {
    std::fprintf(stderr, "save refused: %s\n", saved ? "the record is not as read" : saved.why().c_str());
    return false;
  }
  return true;
}

// One registration of a new golfer, plain and as the kiosk makes it.
bool timeRegistration(Folder& f, int r, Timings& t) {
  kiosk::GolferRecord fresh = golfer(100000 + 2 * r);
  auto start = Clock::now();
  if (!f.data.writeRecord(f.data.recordCount() + 1, fresh)) return false;
  t.plain.push_back(millisecondsSince(start));

  fresh = golfer(100001 + 2 * r);
  start = Clock::now();
  if (!takeRecordsLock(f)) return false;
  const platform::Result<kiosk::AppendOutcome> stored = kiosk::appendGolfer(f.index, fresh);
  f.locks.release(kiosk::ClubLock::records);
  t.shared.push_back(millisecondsSince(start));
  return stored && *stored == kiosk::AppendOutcome::stored;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bench_shared_writes FOLDER [ROUNDS]\n", stderr);
    return 2;
  }
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  Folder f(argv[1]);
  if (!f.data.open()) return 1;
  for (int n = f.data.recordCount() + 1; n <= 1000; ++n) {
    if (!f.data.writeRecord(n, golfer(n))) return 1;
  }

  Timings saves;
  Timings registrations;
  for (int r = 0; r < rounds; ++r) {
    if (!timeSave(f, r, saves) || !timeRegistration(f, r, registrations)) return 1;
  }
  const double save = median(saves.shared) - median(saves.plain);
  const double registration = median(registrations.shared) - median(registrations.plain);
  std::printf("save:         %.3f ms plain, %.3f ms shared: the lock and check add %.3f ms (goal < 5 ms)\n",
              median(saves.plain), median(saves.shared), save);
  std::printf("registration: %.3f ms plain, %.3f ms shared: the lock and check add %.3f ms (goal < 5 ms)\n",
              median(registrations.plain), median(registrations.shared), registration);
  return save < 5.0 && registration < 5.0 ? 0 : 1;
}
