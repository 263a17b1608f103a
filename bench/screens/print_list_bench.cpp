// Times the golfer list print-out (with passwords, elite) of a full file of
// 32,767 golfers as the manager waits for it: from the moment the list
// screen takes the choice to the moment its last byte is in the spool file
// of the real printer port, reading every golfer from ITEM.001. Side by
// side, in the same run, with one plain write() of the same bytes to a new
// file. The same print-out into a port that keeps nothing shows what
// making the bytes costs. The bytes are checked against the list's items
// laid out one by one through the printer channel.
//
// Usage: bench_print_list [scratch folder]   (default: a new folder in /tmp)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/printing/printer_channel.h"
#include "kiosk/session/kiosk_state.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_printer.h"

namespace {

using bench::Clock;
using bench::median;
using bench::millisecondsSince;

constexpr int kGolfers = kiosk::DataFile::kMaxRecords;
constexpr int kRounds = 9;

[[noreturn]] void die(const std::string& what) { bench::die("bench_print_list", what); }

void writeGolfers(platform::FileSystem& files) {
  const std::string bytes = bench::fullGolferFile();
  if (const platform::Status removed = files.remove(kiosk::kDataFileName); !removed) die(removed.why());
  if (const platform::Status written = files.appendAndSync(kiosk::kDataFileName, bytes); !written) {
    die(written.why());
  }
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The floor: the whole print-out's bytes in one write to a new file.
double plainWrite(const std::string& path, const std::string& bytes) {
  const Clock::time_point start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) die("cannot create " + path);
  if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) die("short write to " + path);
  if (::close(fd) != 0) die("cannot close " + path);
  return millisecondsSince(start);
}

// Takes every byte and keeps none: the print-out without its output.
class DiscardingPort : public platform::PrinterPort {
 public:
  platform::Status begin() override { return {}; }
  platform::Status write(std::string_view bytes) override {
    taken += bytes.size();
    return {};
  }
  platform::Status end() override { return {}; }
  bool holdsBytes() const override { return true; }  // takes lines, as the spool file's port does
  std::size_t taken = 0;
};

// Keeps every byte, for the reference print-out.
class KeepingPort : public DiscardingPort {
 public:
  platform::Status write(std::string_view bytes) override {
    kept.append(bytes);
    return {};
  }
  std::string kept;
};

// The keyboard of the headless PC, noting when the list screen takes a key:
// its choice, the last key it reads.
class ChoiceKeyboard : public platform::Keyboard {
 public:
  explicit ChoiceKeyboard(platform::HeadlessKeyboard& keys) : keys_(keys) {}
  std::optional<platform::KeyEvent> poll() override {
    std::optional<platform::KeyEvent> key = keys_.poll();
    if (key) taken = Clock::now();
    return key;
  }
  void waitForInput(std::optional<std::chrono::milliseconds> limit) override { keys_.waitForInput(limit); }
  Clock::time_point taken{};

 private:
  platform::HeadlessKeyboard& keys_;
};

// The list with passwords in elite pitch, item by item through the printer
// channel as the list's layout gives it.
std::string referenceList(kiosk::KioskState& state) {
  KeepingPort port;
  kiosk::PrinterChannel out(port);
  if (!out.begin()) die("the keeping port failed");
  kiosk::selectPitch(out, kiosk::Pitch::elite);
  out.text(state.settings.clubName);
  out.endLine();
  out.text(state.settings.clubLine2);
  out.endLine();
  out.endLine();
  out.text("LAST NAME");
  out.tab(23);
  out.text("FIRST NAME");
  out.tab(40);
  out.text("DATE");
  out.tab(55);
  out.text("PASSWORD");
  out.tab(68);
  out.text("HDCP");
  out.tab(75);
  out.text("CARD");
  out.endLine();
  out.text(std::string(79, '='));
  out.endLine();
  kiosk::GolferRecord g;
  for (int k = 1; k <= state.recordCount; ++k) {
    if (const platform::Status read = state.index.readIndexedRecord(k, g); !read) die(read.why());
    out.tab(1);
    out.text(g.lastName.trimmed());
    out.tab(23);
    out.text(g.firstName.trimmed());
    out.tab(40);
    out.text(g.startDate.trimmed());
    out.tab(55);
    out.text(state.index.entry(k).password.trimmed());
    out.tab(68);
    out.formatted("##.##", g.handicap.value());
    out.tab(75);
    out.integer(g.cardNumber);
    out.endLine();
  }
  if (!out.end()) die("the keeping port failed");
  return port.kept;
}

// A kiosk on the club folder whose printer is the given port.
struct Kiosk {
  Kiosk(platform::HeadlessMachine& pc, platform::FileSystem& files, platform::PrinterPort& printer,
        const kiosk::ClubSettings& settings)
      : keyboard(pc.keyboard),
        machine{pc.screen, keyboard, pc.clock, pc.sound, files, printer, pc.programs},
        traps(50),
        console(machine),
        state(console, settings, traps) {
    if (const platform::Status built = state.index.rebuildIndex(); !built) die(built.why());
    state.recordCount = state.index.recordCount();
    if (state.recordCount != kGolfers) die("the index does not hold every golfer");
  }

  // The list with passwords, elite: milliseconds from the choice taken to
  // the list screen's return, when the port has closed its output.
  double printList(platform::HeadlessMachine& pc) {
    pc.type("1");
    kiosk::printGolferList(state);
    const double ms = millisecondsSince(keyboard.taken);
    if (!pc.keyboard.empty()) die("the list screen did not take its choice");
    if (pc.screen.rowText(21).find("Printing stopped") != std::string::npos) die(pc.screen.rowText(21));
    return ms;
  }

  ChoiceKeyboard keyboard;
  platform::Machine machine;
  kiosk::TrapTable traps;
  kiosk::Console console;
  kiosk::KioskState state;
};

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  bool scratch = false;
  if (argc > 1) {
    folder = argv[1];
  } else {
    std::string pattern = "/tmp/print-list-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) die("cannot create a scratch folder");
    folder = pattern;
    scratch = true;
  }
  const std::string spool = folder + "/spool.prn";
  const std::string floorFile = folder + "/plain.prn";

  platform::HeadlessMachine pc(folder);
  platform::PosixFileSystem files(folder);
  platform::PosixPrinterPort printer(spool);
  DiscardingPort discard;
  kiosk::ClubSettings settings;
  settings.clubName = "Green Valley Golf Club";
  settings.clubLine2 = "Members and guests welcome";
  settings.printerAttached = 'Y';
  writeGolfers(files);
  Kiosk toFile(pc, files, printer, settings);
  Kiosk toNothing(pc, files, discard, settings);

  const std::string bytes = referenceList(toFile.state);
  std::vector<double> printMs;
  std::vector<double> makeMs;
  std::vector<double> floorMs;
  for (int round = 0; round <= kRounds; ++round) {
    std::filesystem::remove(spool);
    const double print = toFile.printList(pc);
    if (contents(spool) != bytes) die("the list screen printed other bytes than its items give");
    discard.taken = 0;
    const double make = toNothing.printList(pc);
    if (discard.taken != bytes.size()) die("the discarding port took other bytes");
    std::filesystem::remove(floorFile);
    const double plain = plainWrite(floorFile, bytes);
    if (contents(floorFile) != bytes) die("the plain write differs");
    if (round == 0) continue;  // the first round warms the caches and is not counted
    printMs.push_back(print);
    makeMs.push_back(make);
    floorMs.push_back(plain);
  }

  const double print = median(printMs);
  const double make = median(makeMs);
  const double plain = median(floorMs);
  std::printf("golfers                       %d\n", kGolfers);
  std::printf("print-out bytes               %zu\n", bytes.size());
  std::printf("one plain write()             %8.3f ms (median of %d)\n", plain, kRounds);
  std::printf("list print-out to the file    %8.3f ms  %6.2fx the plain write (goal within 3x)\n", print,
              print / plain);
  std::printf("  the same into no output     %8.3f ms  (reading the golfers and making the bytes)\n", make);

  if (scratch) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return 0;
}
