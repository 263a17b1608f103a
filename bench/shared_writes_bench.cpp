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

#include "kiosk/data/club_locks.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/password_index.h"
#include "kiosk/data/shared_writes.h"
#include "platform/posix/posix_files.h"

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

kiosk::GolferRecord golfer(int n) {
  kiosk::GolferRecord g;
  g.password.set("P" + std::to_string(n));
  g.lastName.set("GOLFER");
  g.firstName.set("SAM");
  g.cardNumber = static_cast<std::int16_t>(n + 1);
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: bench_shared_writes FOLDER [ROUNDS]\n", stderr);
    return 2;
  }
  const std::string folder = argv[1];
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 50;
  platform::PosixFileSystem files(folder);
  kiosk::DataFile data(files);
  kiosk::PasswordIndex index(data);
  kiosk::ClubLocks locks(files);
  const auto noWait = [](int) { return true; };
  if (!data.open()) return 1;
  for (int n = data.recordCount() + 1; n <= 1000; ++n) {
    if (!data.writeRecord(n, golfer(n))) return 1;
  }

  std::vector<double> plainSave, sharedSave, plainRegister, sharedRegister;
  for (int r = 0; r < rounds; ++r) {
    if (!index.rebuildIndex()) return 1;
    kiosk::GolferRecord g;
    if (!index.readIndexedRecord(1 + r % 500, g)) return 1;
    const int number = index.opened().recordNumber;
    g.totalScores = static_cast<std::int16_t>(r % 20);

    auto start = Clock::now();
    if (!data.writeRecord(number, g)) return 1;
    plainSave.push_back(millisecondsSince(start));
    if (!index.readIndexedRecord(index.indexPosition(), g)) return 1;
    g.totalScores = static_cast<std::int16_t>((r + 1) % 20);

    start = Clock::now();
    std::string why;
    if (locks.take(kiosk::ClubLock::records, platform::LockMode::exclusive, noWait) != kiosk::LockState::taken) return 1;
    const kiosk::SaveOutcome saved = kiosk::saveOpenedRecord(index, g, why);
    locks.release(kiosk::ClubLock::records);
    sharedSave.push_back(millisecondsSince(start));
    if (saved != kiosk::SaveOutcome::saved) {
      std::fprintf(stderr, "save refused: %s\n", why.c_str());
      return 1;
    }

    kiosk::GolferRecord fresh = golfer(100000 + 2 * r);
    start = Clock::now();
    if (!data.writeRecord(data.recordCount() + 1, fresh)) return 1;
    plainRegister.push_back(millisecondsSince(start));

    fresh = golfer(100001 + 2 * r);
    start = Clock::now();
    if (locks.take(kiosk::ClubLock::records, platform::LockMode::exclusive, noWait) != kiosk::LockState::taken) return 1;
    const kiosk::AppendOutcome stored = kiosk::appendGolfer(index, fresh, why);
    locks.release(kiosk::ClubLock::records);
    sharedRegister.push_back(millisecondsSince(start));
    if (stored != kiosk::AppendOutcome::stored) return 1;
  }
  const double save = median(sharedSave) - median(plainSave);
  const double registration = median(sharedRegister) - median(plainRegister);
  std::printf("save:         %.3f ms plain, %.3f ms shared: the lock and check add %.3f ms (goal < 5 ms)\n",
              median(plainSave), median(sharedSave), save);
  std::printf("registration: %.3f ms plain, %.3f ms shared: the lock and check add %.3f ms (goal < 5 ms)\n",
              median(plainRegister), median(sharedRegister), registration);
  return save < 5.0 && registration < 5.0 ? 0 : 1;
}
