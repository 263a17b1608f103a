// Writes a print-out of a data file of N golfers (32,767, the most a data
// file holds, unless given) exactly as the kiosk prints it, run on a
// headless PC: the manager's golfer list with passwords at 12 cpi, or the
// handicap cards.
//
// Usage: bench_printout OUTPUT [GOLFERS] [list|cards]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "kiosk/console/console.h"
#include "kiosk/data/data_file.h"
#include "kiosk/data/golfer_record.h"
#include "kiosk/printing/print_outs.h"
#include "kiosk/session/index_screen.h"
#include "kiosk/session/kiosk_state.h"
#include "platform/headless/headless.h"
#include "platform/posix/posix_files.h"

namespace {

[[noreturn]] void die(const std::string& why) { bench::die("bench_printout", why); }

// The longest names, of 18 and 12 characters, fill their fields in the record completely.
const char* const lastNames[] = {"SMITH", "O'BRIEN", "WOLFESCHLEGELSTEIN", "MACDONALD", "NGUYEN", "GARCIA"};
const char* const firstNames[] = {"JOHN", "PAT", "BARTHOLOMEWS", "MARY", "ANH", "LUIS"};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) die("usage: bench_printout OUTPUT [GOLFERS] [list|cards]");
  // Text that is not a number becomes 0 here and is turned down by the range check.
  const int golfers = argc > 2 ? std::atoi(argv[2]) : kiosk::DataFile::kMaxRecords;
  if (golfers < 1 || golfers > kiosk::DataFile::kMaxRecords) die("GOLFERS must be 1 to 32767");
  const std::string kind = argc > 3 ? argv[3] : "list";
  if (kind != "list" && kind != "cards") die("the print-out is list or cards");

  std::string folder = (std::filesystem::temp_directory_path() / "golfer-list-XXXXXX").string();
  // mkdtemp replaces the X's in the string itself, so folder holds the real name afterwards.
  if (mkdtemp(folder.data()) == nullptr) die("no scratch folder");
  std::string bytes;
  for (int i = 0; i < golfers; ++i) {
    kiosk::GolferRecord record;
    char password[16];
    // Seven digits after the P make exactly 8 characters, from P0000001 to P0032767 at most, so
    // the passwords are unique and already in ascending order.
    std::snprintf(password, sizeof password, "P%07d", i + 1);
    record.password.set(password);
    record.lastName.set(lastNames[i % 6]);
    // The first name moves on after each run of six last names, which gives 36 different pairs:
    // golfer i = 7 is PAT O'BRIEN.
    record.firstName.set(firstNames[(i / 6) % 6]);
    record.startDate.set("07-04-1990");
    record.cardNumber = static_cast<std::int16_t>(i % 1000 + 1);
    record.handicap = kiosk::Float32::of(static_cast<float>(i % 400) / 10.0f);
    // Golfers get 0 to 20 scores in turn, each from 70 to 109. For i = 3 the three slots hold 74,
    // 75 and 76; i = 21 starts again with none.
    for (int slot = 1; slot <= i % 21; ++slot)
      record.scores[static_cast<std::size_t>(slot - 1)] = static_cast<std::int16_t>(70 + (i + slot) % 40);
    const kiosk::RecordBytes raw = kiosk::encodeRecord(record);
    bytes.append(raw.begin(), raw.end());
  }
  platform::PosixFileSystem files(folder);
  if (const platform::Status written = files.appendAndSync(kiosk::kDataFileName, bytes); !written) die(written.why());

  platform::HeadlessMachine pc(folder);
  platform::Machine machine{pc.screen, pc.keyboard, pc.clock, pc.sound, files, pc.printer, pc.programs};
  kiosk::ClubSettings settings;
  settings.clubName = "Green Valley Golf Club";
  settings.clubLine2 = "Members and guests welcome";
  settings.printerAttached = 'Y';
  kiosk::TrapTable traps(50);
  kiosk::Console console(machine);
  console.setSpecialKeys(&traps);
  kiosk::KioskState state(console, settings, traps);
  if (const platform::Status read = kiosk::refreshIndex(state); !read) die(read.why());
  try {
    if (kind == "list") {
      // The answer is queued before the call, since nobody is there to type it later; a wait for a
      // further key ends in ScriptExhausted.
      pc.type("1");
      kiosk::printGolferList(state);
    } else {
      pc.type("\r");
      kiosk::printHandicapCards(state);
    }
  } catch (const platform::ScriptExhausted&) {
    die("the print-out stopped for a key: " + pc.row(21));
  }
  // The print-out is held in pc.printer.bytes, so the folder can go before the output is written.
  std::filesystem::remove_all(folder);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(pc.printer.bytes.data(), static_cast<std::streamsize>(pc.printer.bytes.size()));
  // A failed open or write leaves the stream in a failed state, so this one test covers opening,
  // writing and flushing.
  if (!out.flush()) die(std::string("cannot write ") + argv[1]);
  return 0;
}
