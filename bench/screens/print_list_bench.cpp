// Times the golfer list print-out (with passwords, elite) of a full file of
// 32,767 golfers into a spool file through the real printer port, side by
// side with one plain write() of the same bytes to a new file:
// - the printer path: the list's items, from golfers already in memory,
//   through the printer channel and port (checked to give the very bytes of
//   the list screen);
// - the whole list screen, reading each golfer from ITEM.001 and running
//   its quit-printing check before each one.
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
#include <string>
#include <vector>

#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/printing/printer_channel.h"
#include "kiosk/session/kiosk_state.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_printer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kGolfers = kiosk::DataFile::kMaxRecords;
constexpr int kRounds = 9;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "bench_print_list: %s\n", what.c_str());
  std::exit(1);
}

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Golfers with passwords of up to 8 characters, names and a handicap each.
void writeGolfers(platform::FileSystem& files) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(kGolfers) * kiosk::kRecordSize);
  for (int i = 0; i < kGolfers; ++i) {
    kiosk::GolferRecord record;
    record.password.set("P" + std::to_string(i * 7919 % 1000003));
    record.startDate.set("07-04-1990");
    record.lastName.set("GOLFER" + std::to_string(i % 977));
    record.firstName.set("NUMBER" + std::to_string(i + 1));
    record.cardNumber = static_cast<std::int16_t>(i + 2);
    record.handicap = kiosk::Float32::of(static_cast<float>(i % 360) / 10.0f);
    const kiosk::RecordBytes r = kiosk::encodeRecord(record);
    bytes.append(r.begin(), r.end());
  }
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

// Takes every byte and keeps none: the printer path without its output.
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

struct ListLine {
  std::string lastName, firstName, startDate, password;
  double handicap;
  long card;
};

// The golfers in password order, as the list prints them.
std::vector<ListLine> listLines(kiosk::KioskState& state) {
  std::vector<ListLine> lines;
  kiosk::GolferRecord g;
  for (int k = 1; k <= state.recordCount; ++k) {
    if (const platform::Status read = state.index.readIndexedRecord(k, g); !read) die(read.why());
    lines.push_back({g.lastName.trimmed(), g.firstName.trimmed(), g.startDate.trimmed(),
                     state.index.entry(k).password.trimmed(), g.handicap.value(), g.cardNumber});
  }
  return lines;
}

// The items of the list with passwords in elite pitch, as its screen sends
// them.
platform::Status printList(platform::PrinterPort& port, const kiosk::ClubSettings& club,
                           const std::vector<ListLine>& lines) {
  kiosk::PrinterChannel out(port);
  if (platform::Status begun = out.begin(); !begun) return begun;
  kiosk::selectPitch(out, kiosk::Pitch::elite);
  out.text(club.clubName);
  out.endLine();
  out.text(club.clubLine2);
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
  for (const ListLine& line : lines) {
    out.tab(1);
    out.text(line.lastName);
    out.tab(23);
    out.text(line.firstName);
    out.tab(40);
    out.text(line.startDate);
    out.tab(55);
    out.text(line.password);
    out.tab(68);
    out.formatted("##.##", line.handicap);
    out.tab(75);
    out.integer(line.card);
    out.endLine();
  }
  return out.end();
}

// A club folder with a full golfer file, and a kiosk on it whose printer
// is a spool file.
struct Club {
  explicit Club(const std::string& folder)
      : spool(folder + "/spool.prn"),
        floorFile(folder + "/plain.prn"),
        pc(folder),
        files(folder),
        printer(spool),
        machine{pc.screen, pc.keyboard, pc.clock, pc.sound, files, printer, pc.programs},
        traps(50),
        console(machine),
        state(console, settings, traps) {
    settings.clubName = "Green Valley Golf Club";
    settings.clubLine2 = "Members and guests welcome";
    settings.printerAttached = 'Y';
    writeGolfers(files);
    if (const platform::Status built = state.index.rebuildIndex(); !built) die(built.why());
    state.recordCount = state.index.recordCount();
    if (state.recordCount != kGolfers) die("the index does not hold every golfer");
  }

  std::string spool;
  std::string floorFile;
  platform::HeadlessMachine pc;
  platform::PosixFileSystem files;
  platform::PosixPrinterPort printer;
  platform::Machine machine;
  kiosk::ClubSettings settings;
  kiosk::TrapTable traps;
  kiosk::Console console;
  kiosk::KioskState state;
};

struct Round {
  double discardMs;
  double pathMs;
  double screenMs;
  std::string printed;
};

// The printer path into a port that keeps nothing and into the spool file,
// then the list screen into the spool file; both give the same bytes.
Round runRound(Club& club, const std::vector<ListLine>& lines) {
  Round round{};
  DiscardingPort discard;
  Clock::time_point start = Clock::now();
  if (!printList(discard, club.settings, lines)) die("the discarding port failed");
  round.discardMs = millisecondsSince(start);

  std::filesystem::remove(club.spool);
  start = Clock::now();
  if (const platform::Status printed = printList(club.printer, club.settings, lines); !printed) die(printed.why());
  round.pathMs = millisecondsSince(start);
  const std::string sent = contents(club.spool);

  std::filesystem::remove(club.spool);
  club.pc.type("1");  // the list with passwords, elite
  start = Clock::now();
  kiosk::printGolferList(club.state);
  round.screenMs = millisecondsSince(start);
  if (!club.pc.keyboard.empty()) die("the list screen did not take its choice");
  if (club.pc.screen.rowText(21).find("Printing stopped") != std::string::npos) die(club.pc.screen.rowText(21));
  round.printed = contents(club.spool);
  if (sent != round.printed) die("the printer path and the list screen differ");
  if (discard.taken != sent.size()) die("the discarding port took other bytes");
  return round;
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

  Club club(folder);
  const std::vector<ListLine> lines = listLines(club.state);
  std::vector<double> discardMs;
  std::vector<double> pathMs;
  std::vector<double> printMs;
  std::vector<double> floorMs;
  const std::string bytes = runRound(club, lines).printed;  // warms the caches, not counted
  for (int round = 0; round < kRounds; ++round) {
    const Round r = runRound(club, lines);
    if (r.printed != bytes) die("the print-out differs between rounds");
    discardMs.push_back(r.discardMs);
    pathMs.push_back(r.pathMs);
    printMs.push_back(r.screenMs);
    std::filesystem::remove(club.floorFile);
    floorMs.push_back(plainWrite(club.floorFile, bytes));
    if (contents(club.floorFile) != bytes) die("the plain write differs");
  }

  const double path = median(pathMs);
  const double generate = median(discardMs);
  const double print = median(printMs);
  const double plain = median(floorMs);
  std::printf("golfers                       %d\n", kGolfers);
  std::printf("print-out bytes               %zu\n", bytes.size());
  std::printf("one plain write()             %8.3f ms (median of %d)\n", plain, kRounds);
  std::printf("printer channel and port      %8.3f ms  %7.2fx the plain write\n", path, path / plain);
  std::printf("  of which making the bytes  %8.3f ms  (the same items into a port that keeps nothing)\n", generate);
  std::printf("  of which the output        %8.3f ms  %7.2fx the plain write (goal within 3x)\n", path - generate,
              (path - generate) / plain);
  std::printf("whole list screen             %8.3f ms  %7.2fx the plain write (reads every golfer too)\n", print,
              print / plain);

  if (scratch) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return 0;
}
