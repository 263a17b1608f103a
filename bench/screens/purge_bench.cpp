// Times the purge of a full golfer file of 32,767 golfers, one in a hundred
// marked, from the Enter on its warning screen to its last key wait, side by
// side with a copy of the same file plus its flush to the disk.
//
// Usage: bench_purge [scratch folder]   (default: a new folder in /tmp)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/data/removed_records.h"
#include "kiosk/records/record_screens.h"
#include "kiosk/session/kiosk_state.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr int kGolfers = kiosk::DataFile::kMaxRecords;
// The loop below runs from 0 through this number, so there are eight passes, of which the last
// seven are counted.
constexpr int kRounds = 7;

[[noreturn]] void die(const std::string& what) { bench::die("bench_purge", what); }

// Replaces what the file held. The flush hands the bytes to the system, not to the disk; the sync
// in each round does that before the purge is timed.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one check covers all three
  // steps.
  if (!out.flush()) die("cannot write " + path);
}

// The floor: the file read whole, written to a new file and flushed.
double copyAndFlush(const std::string& from, const std::string& to) {
  const Clock::time_point start = Clock::now();
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) die("cannot open " + from);
  // Seeking to the end returns the file's size. The offset stays there, which does no harm because
  // pread is given its own offset of 0.
  std::string bytes(static_cast<std::size_t>(::lseek(in, 0, SEEK_END)), '\0');
  if (::pread(in, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) die("short read");
  ::close(in);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) die("cannot create " + to);
  if (::write(out, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) die("short write");
  // The flush falls inside the timed span, so the floor includes the wait for the disk and not
  // just the copy into the system's cache.
  if (::fdatasync(out) != 0 || ::close(out) != 0) die("cannot flush " + to);
  return millisecondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  // Set only for a folder made here; one named on the command line is left in place with its
  // files.
  bool scratch = false;
  if (argc > 1) {
    folder = argv[1];
  } else {
    std::string pattern = "/tmp/purge-bench-XXXXXX";
    // mkdtemp writes the folder's real name over the X's in place, so pattern must be a writable
    // string and is read back afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) die("cannot create a scratch folder");
    folder = pattern;
    scratch = true;
  }
  const std::string data = folder + "/" + kiosk::kDataFileName;
  const std::string removed = folder + "/" + kiosk::kRemovedRecordsFileName;
  const std::string copy = folder + "/copy.001";

  platform::HeadlessMachine pc(folder);
  platform::PosixFileSystem files(folder);
  // The screen, keys and clock are the headless ones, but the files are the POSIX ones, so the
  // purge works on the real disk.
  platform::Machine machine{pc.screen, pc.keyboard, pc.clock, pc.sound, files, pc.printer, pc.programs};
  kiosk::ClubSettings settings;
  settings.clubName = "Green Valley Golf Club";
  kiosk::TrapTable traps(50);
  kiosk::Console console(machine);
  kiosk::KioskState state(console, settings, traps);

  const std::string original = bench::fullGolferFile(100);
  std::vector<double> purgeMs;
  std::vector<double> floorMs;
  std::vector<double> rebuildMs;
  std::size_t kept = 0;
  for (int round = 0; round <= kRounds; ++round) {
    // The purge changes the file, so each round starts again from the full one, with no removed
    // records or copy left from the round before.
    writeFile(data, original);
    std::filesystem::remove(removed);
    std::filesystem::remove(copy);
    ::sync();
    // Both keys are queued before the clock starts, so no typing time is measured. Their order is
    // the order in which the purge asks for them.
    pc.enter();                                                           // on the warning screen
    pc.press(platform::keys::character(static_cast<std::uint8_t>(' ')));  // the last key wait
    const Clock::time_point start = Clock::now();
    kiosk::purgeMarkedRecords(state);
    const double ms = millisecondsSince(start);
    // A key left over means the purge stopped before its last wait, and its time would not be that
    // of a whole purge.
    if (!pc.keyboard.empty()) die("the purge did not take its keys");
    if (pc.screen.rowText(12).find("now contains") == std::string::npos) die(pc.screen.rowText(21));
    // Must be read before the full file is written back below.
    kept = std::filesystem::file_size(data);
    // Copies the file as the purge left it, so the floor is for the kept bytes.
    const double floor = copyAndFlush(data, copy);
    // Puts the marked golfers back, so that the rebuild reads and sorts the full file.
    writeFile(data, original);
    const Clock::time_point rebuildStart = Clock::now();
    if (const platform::Status built = state.index.rebuildIndex(); !built) die(built.why());
    const double rebuild = millisecondsSince(rebuildStart);
    if (round == 0) continue;  // the first round warms the caches and is not counted
    purgeMs.push_back(ms);
    floorMs.push_back(floor);
    rebuildMs.push_back(rebuild);
  }

  const double purge = median(purgeMs);
  const double floor = median(floorMs);
  // Adding 99 rounds the division up: (32767 + 99) / 100 gives 328.
  std::printf("golfers                   %d, %d marked (%zu bytes)\n", kGolfers, (kGolfers + 99) / 100,
              original.size());
  std::printf("kept                      %zu bytes\n", kept);
  std::printf("copy + flush of the file  %8.3f ms (median of %d)\n", floor, kRounds);
  std::printf("purge                     %8.3f ms  %.2fx the copy (goal within 2x)\n", purge, purge / floor);
  std::printf("  one index rebuild         %8.3f ms  (reading and sorting the file: the purge sorts it once)\n",
              median(rebuildMs));

  if (scratch) {
    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // spoil a finished run.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return 0;
}
