// Times the golfer list print-out (with passwords, elite) of a full file of
// 32,767 golfers as the manager waits for it: from the moment the list
// screen takes the choice to the moment its last byte is in the spool file
// of the real printer port, reading every golfer from ITEM.001. Side by
// side, in the same run, with one plain write() of the same bytes to a new
// file. The same print-out into a port that keeps nothing shows what
// making the bytes costs. Beside them, the least any list print-out can do
// with the same file: the golfers read in the same blocks and laid out
// straight into the output with none of the list screen's checks, which
// shows how near to the plain write a print-out can come at all. Every
// output is checked against the list's items laid out one by one through
// the printer channel.
//
// Usage: bench_print_list [scratch folder]   (default: a new folder in /tmp)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <array>
#include <cmath>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// The least any list print-out can do, for comparison: ITEM.001 read in
// blocks as the walk reads it, the golfers taken in the index's order and
// each line laid out straight from its stored bytes into 64 KB blocks that
// are written to a new file as they fill. None of the list screen's work
// besides: no printer channel, no key checks, no checks of the bytes, no
// odd values. The heading is copied from the reference; the lines must
// come out as the list's.
double leastPrintOut(const std::string& dataPath, const std::vector<int>& order, std::string_view heading,
                     const std::string& path) {
  // Where the list's fields lie in a stored record.
  constexpr std::size_t kPassword = 0;
  constexpr std::size_t kStartDate = 8;
  constexpr std::size_t kLastName = 18;
  constexpr std::size_t kFirstName = 36;
  constexpr std::size_t kCardNumber = 48;
  constexpr std::size_t kHandicap = 53;
  constexpr std::size_t kBlock = std::size_t{64} * 1024;
  constexpr std::size_t kReadRecords = 2048;

  const Clock::time_point start = Clock::now();
  const int in = ::open(dataPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) die("cannot open " + dataPath);
  const std::size_t fileBytes = order.size() * kiosk::kRecordSize;
  const auto records = std::make_unique_for_overwrite<char[]>(fileBytes);
  for (std::size_t at = 0; at < fileBytes; at += kReadRecords * kiosk::kRecordSize) {
    const std::size_t n = std::min(kReadRecords * kiosk::kRecordSize, fileBytes - at);
    if (::pread(in, records.get() + at, n, static_cast<off_t>(at)) != static_cast<ssize_t>(n)) die("short read");
  }
  ::close(in);
  const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) die("cannot create " + path);
  std::string block(heading);
  block.reserve(kBlock + 128);
  const auto flush = [&] {
    if (::write(out, block.data(), block.size()) != static_cast<ssize_t>(block.size())) die("short write");
    block.clear();
  };
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (k + 8 < order.size())
      kiosk::prefetchRecord(records.get() + static_cast<std::size_t>(order[k + 8] - 1) * kiosk::kRecordSize);

    const char* r = records.get() + static_cast<std::size_t>(order[k] - 1) * kiosk::kRecordSize;
    std::array<char, 96> line;
    std::memset(line.data(), ' ', 74);
    std::memcpy(line.data(), r + kLastName, 18);
    std::memcpy(line.data() + 22, r + kFirstName, 12);
    std::memcpy(line.data() + 39, r + kStartDate, 10);
    std::memcpy(line.data() + 54, r + kPassword, 8);
    float handicap;
    std::memcpy(&handicap, r + kHandicap, sizeof handicap);
    const auto hundredths = static_cast<int>(std::round(static_cast<double>(handicap) * 100));
    line[67] = hundredths >= 1000 ? static_cast<char>('0' + hundredths / 1000) : ' ';
    line[68] = static_cast<char>('0' + hundredths / 100 % 10);
    line[69] = '.';
    line[70] = static_cast<char>('0' + hundredths / 10 % 10);
    line[71] = static_cast<char>('0' + hundredths % 10);
    std::int16_t card;
    std::memcpy(&card, r + kCardNumber, sizeof card);
    char* const cardAt = line.data() + 74;
    char* end = cardAt;
    *end++ = card < 0 ? '-' : ' ';
    end = std::to_chars(end, end + 6, std::abs(static_cast<int>(card))).ptr;
    *end++ = ' ';
    // A card number that fills the line ends it at once, one that does
    // not fit starts the next line.
    const std::string_view cardItem(cardAt, static_cast<std::size_t>(end - cardAt));
    if (cardItem.size() > 6) {
      block.append(line.data(), 74).append("\r\n").append(cardItem).append("\r\n");
    } else {
      block.append(line.data(), 74).append(cardItem).append(cardItem.size() == 6 ? "\r\n\r\n" : "\r\n");
    }
    if (block.size() >= kBlock) flush();
  }
  flush();
  if (::close(out) != 0) die("cannot close " + path);
  return millisecondsSince(start);
}

// Takes every byte and keeps none: the print-out without its output.
class DiscardingPort : public platform::PrinterPort {
 public:
  platform::Status begin(const platform::PrintOutLabel&) override { return {}; }
  platform::Status write(std::string_view bytes) override {
    taken += bytes.size();
    return {};
  }
  platform::Result<platform::Delivery> end() override { return platform::Delivery{}; }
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
  for (int k = 1; k <= state.index.recordCount(); ++k) {
    const platform::Result<kiosk::IndexedGolfer> read = state.index.readIndexedRecord(k);
    if (!read) die(read.why());
    const kiosk::GolferRecord& g = read->record;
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
    if (state.index.recordCount() != kGolfers) die("the index does not hold every golfer");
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

// The medians of one run's rounds, in milliseconds.
struct Medians {
  double print;  // the list print-out to the spool file
  double make;   // the same into a port that keeps nothing
  double least;  // the least a print-out can do
  double plain;  // one plain write of the same bytes
};

void report(const Medians& ms, std::size_t bytes) {
  std::printf("golfers                       %d\n", kGolfers);
  std::printf("print-out bytes               %zu\n", bytes);
  std::printf("one plain write()             %8.3f ms (median of %d)\n", ms.plain, kRounds);
  std::printf("list print-out to the file    %8.3f ms  %6.2fx the plain write (goal within 3x)\n", ms.print,
              ms.print / ms.plain);
  std::printf("  the same into no output     %8.3f ms  (reading the golfers and making the bytes)\n", ms.make);
  std::printf("  the printing alone          %8.3f ms  %6.2fx the plain write (to the file less into no output)\n",
              ms.print - ms.make, (ms.print - ms.make) / ms.plain);
  std::printf("the least a print-out can do  %8.3f ms  %6.2fx the plain write (read, lay out, write: nothing else)\n",
              ms.least, ms.least / ms.plain);
  std::printf("list print-out to the file              %6.2fx the least\n", ms.print / ms.least);
}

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
  const std::string rule = std::string(79, '=') + "\r\n";
  const std::string_view heading = std::string_view(bytes).substr(0, bytes.find(rule) + rule.size());
  std::vector<int> order;
  for (int k = 1; k <= toFile.state.index.recordCount(); ++k) order.push_back(toFile.state.index.entry(k).recordNumber);
  const std::string leastFile = folder + "/least.prn";
  std::vector<double> printMs;
  std::vector<double> makeMs;
  std::vector<double> leastMs;
  std::vector<double> floorMs;
  for (int round = 0; round <= kRounds; ++round) {
    std::filesystem::remove(spool);
    const double print = toFile.printList(pc);
    if (contents(spool) != bytes) die("the list screen printed other bytes than its items give");
    discard.taken = 0;
    const double make = toNothing.printList(pc);
    if (discard.taken != bytes.size()) die("the discarding port took other bytes");
    std::filesystem::remove(leastFile);
    const double least = leastPrintOut(folder + "/" + kiosk::kDataFileName, order, heading, leastFile);
    if (contents(leastFile) != bytes) die("the least print-out differs from the list");
    std::filesystem::remove(floorFile);
    const double plain = plainWrite(floorFile, bytes);
    if (contents(floorFile) != bytes) die("the plain write differs");
    if (round == 0) continue;  // the first round warms the caches and is not counted
    printMs.push_back(print);
    makeMs.push_back(make);
    leastMs.push_back(least);
    floorMs.push_back(plain);
  }

  report({median(printMs), median(makeMs), median(leastMs), median(floorMs)}, bytes.size());

  if (scratch) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return 0;
}
