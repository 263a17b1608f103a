// parprint: lays out a dot-matrix print-out (the kiosk's printer bytes) as
// PDF pages and sends them to a PDF file or folder and/or a print queue;
// a print-out that a queue cannot take is kept in the spool folder, and
// --resend sends what waits there. The exit codes are in the usage text.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "tools/parprint/pdf_files.h"
#include "tools/parprint/pdf_pages.h"
#include "tools/parprint/print_kind.h"
#include "tools/parprint/print_queue.h"
#include "tools/parprint/spool.h"
#include "tools/parprint/stream/print_stream.h"
#include "tools/parprint/stream/sheet_layout.h"

namespace {

// Failures that leave the print-out undelivered, and refusals. In main and in resend this status
// outranks exitWaiting and exitKept: with --pdf and --queue together, a PDF that cannot be saved
// gives 1 even when the job was kept in the spool folder.
constexpr int exitFailed = 1;
constexpr int exitUsage = platform::kExitUsage;
// With exitWaiting the job is already at the queue and prints once that is started, so sending it
// again would print it twice. With exitKept the queue has nothing and the PDF lies in the spool
// folder, where --resend finds it.
constexpr int exitWaiting = 10;
constexpr int exitKept = 11;

// What the kiosk tells its printer command about the print-out.
constexpr const char* kindSetting = "PARDESK_PRINT_KIND";
// The club for the footers. When it is unset or empty, identify looks for a name in the text of
// the first page instead.
constexpr const char* clubSetting = "PARDESK_PRINT_CLUB";
constexpr const char* spoolSetting = "PARDESK_SPOOL";
constexpr const char* defaultSpool = "/var/spool/pardesk";
constexpr int defaultMaxPages = 10000;

// Written to standard output by --help. The limits, defaults and exit codes in it are plain text,
// so a change to the constants above, to the ranges in readOption or to the order in which main
// picks the paper has to be made here as well.
const char* const usage =
    "Usage: parprint [--pdf FILE|DIR|-] [--queue NAME] [--copies N] [--paper NAME]\n"
    "                [--boxed-cards] [--max-pages N] [--spool DIR] [--strict]\n"
    "                [--title TEXT] [FILE]\n"
    "       parprint --resend [--queue NAME] [--spool DIR] [NAME]\n"
    "       parprint --help | --version\n"
    "\n"
    "Lays out a print-out made for an Epson dot-matrix printer (ESC/P codes, code\n"
    "page 437 text) the way that printer would print it, as PDF pages, and sends\n"
    "them on. The print-out is read from FILE, or from standard input without one.\n"
    "\n"
    "Destinations (at least one; both may be given):\n"
    "  --pdf FILE        write the PDF to FILE, replacing it whole\n"
    "  --pdf DIR         write one new PDF into the folder DIR for each print-out,\n"
    "                    named by date, time and kind, such as\n"
    "                    2026-12-24_09-30-00_golfer-list.pdf (kinds: golfer-list,\n"
    "                    handicap-cards, golfer-record, print-out); DIR must exist,\n"
    "                    and a name ending in / is always taken as a folder\n"
    "  --pdf -           write the PDF to standard output\n"
    "  --queue NAME      print on the CUPS print queue NAME as one job; when the\n"
    "                    queue cannot take it (no such queue, it refuses jobs, CUPS\n"
    "                    is not running) the PDF is kept in the spool folder\n"
    "\n"
    "Options:\n"
    "  --copies N        copies of the job on the queue (1 to 99; default 1)\n"
    "  --paper NAME      a4, letter or legal (also us-letter, us-legal; any case);\n"
    "                    default: PAPERSIZE, then the queue's own paper, then\n"
    "                    /etc/papersize, else A4\n"
    "  --boxed-cards     handicap cards several to a sheet, each in a box with cut\n"
    "                    marks; by default they follow one another down the sheet\n"
    "  --max-pages N     refuse a print-out of more than N pages before anything is\n"
    "                    sent (default 10000)\n"
    "  --spool DIR       the spool folder (default: PARDESK_SPOOL, else\n"
    "                    /var/spool/pardesk)\n"
    "  --strict          refuse a print-out holding printer codes that are not known;\n"
    "                    by default they are skipped and counted on standard error\n"
    "  --title TEXT      the title of the job and the PDF (default: from the kind of\n"
    "                    print-out, such as \"PARDESK golfer list\")\n"
    "  --resend [NAME]   send the print-outs waiting in the spool folder (or the one\n"
    "                    named) to the queue each was meant for, or to --queue;\n"
    "                    each one sent leaves the folder\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "\n"
    "The printer's line is 8 inches (80 characters at 10 per inch, 96 at 12,\n"
    "137 condensed) and starts a quarter inch from the left edge of the sheet;\n"
    "half an inch stays blank at the top and foot of every page. The kiosk's\n"
    "print-outs (told by PARDESK_PRINT_KIND, which the kiosk sets, or else by\n"
    "their text) get sheets of their own: a handicap card or a golfer's record is\n"
    "never split between two sheets, every sheet of the golfer list repeats its\n"
    "column heading, and every sheet has a footer with the club, the title, the\n"
    "date and \"page n of m\". Any other print-out's page ends when it is full or\n"
    "at a form feed.\n"
    "\n"
    "In the kiosk: PARDESK_PRINTER='|parprint --queue office'.\n"
    "Exit status: 0 done (also when the print-out was empty), 1 a destination\n"
    "failed or the print-out was refused, 2 a wrong command line or paper, 10 the\n"
    "job waits at a queue that is stopped (the first line of the error output\n"
    "gives its reason), 11 the queue could not take it and it was kept in the\n"
    "spool folder (the first line says why, the second where).\n";

// The optional members tell "not given" from any given value: an empty --title is still a title
// and replaces the one made from the kind. spool stays empty while the options are read and is
// filled in by readOptions afterwards, so later code can rely on it having a value.
struct Options {
  std::optional<std::string> pdf;
  std::optional<std::string> queue;
  std::optional<parprint::Paper> paper;
  std::optional<std::string> title;
  std::optional<std::string> input;
  std::string spool;
  int copies = 1;
  int maxPages = defaultMaxPages;
  bool strict = false;
  bool boxedCards = false;
  bool resend = false;
};

// Returns the exit status so that a caller can print the message and stop in one return statement;
// in readOption and readOptions it becomes an optional that holds 2.
int usageError(const std::string& message) {
  std::fprintf(stderr, "parprint: %s\nTry 'parprint --help'.\n", message.c_str());
  return exitUsage;
}

// A trailing slash decides without looking at the disk, so "out/" with no such folder is reported
// as a folder problem and never becomes a file. Without the slash stat follows links, and a link
// to a folder counts as one.
bool isFolder(const std::string& path) {
  struct stat info {};
  return (!path.empty() && path.back() == '/') || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// Gives text such as "<code> at byte 120", with ", cut short by the end" added when the input
// stopped inside the code.
std::string where(const printout::SkippedCode& code) {
  std::string text = printout::describeCode(code.bytes) + " at byte " + std::to_string(code.offset);
  if (code.cutShort) text += ", cut short by the end";
  return text;
}

// Worded without a verb because two sentences are built on it: the refusal under --strict adds
// "not known; nothing was printed", and main's closing note adds "skipped". Three codes give "3
// printer codes (the first: ... at byte 40)".
std::string skippedSummary(const printout::PrintStream& stream) {
  const auto count = stream.skippedCount();
  std::string text = std::to_string(count) + (count == 1 ? " printer code" : " printer codes");
  if (!stream.firstSkipped().empty()) text += " (the first: " + where(stream.firstSkipped().front()) + ")";
  return text;
}

// A variable that is unset and one set to nothing both come back as "", so callers need only test
// for empty.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A file for the finished document that goes when it is closed.
File scratchFile() {
  // An empty TMPDIR counts as unset; otherwise the name would begin at the root folder.
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/parprint-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return File(nullptr, &std::fclose);
  // The name goes at once while the open descriptor keeps the data, so nothing is left behind even
  // when the program is killed. From here on the file can be reached only through the returned
  // handle.
  unlink(name.c_str());
  std::FILE* file = fdopen(fd, "w+");
  // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only when fdopen
  // fails must it be closed here. The null File then returned never calls its deleter.
  if (file == nullptr) close(fd);
  return File(file, &std::fclose);
}

// A whole number from lowest to highest, or empty.
std::optional<int> number(const char* text, int lowest, int highest) {
  // strtol reports trouble in three ways, all checked below: errno for a value too big for long,
  // end still at text when there were no digits, and a character left over at end. With 1 to 99,
  // "5" gives 5, while "", "5x", "0" and "100" give nothing. The range check also makes the cast
  // to int lossless.
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < lowest || value > highest) return std::nullopt;
  return static_cast<int>(value);
}

// The long options' numbers.
enum {
  // The numbers start above every character code, so they cannot clash with 'h', ':' or '?', which
  // getopt_long returns as choices too.
  optPdf = 1000,
  optQueue,
  optPaper,
  optStrict,
  optTitle,
  optVersion,
  optCopies,
  optMaxPages,
  optSpool,
  optResend,
  optBoxed
};

// Reads one option (getopt_long's choice and optarg) into options; the exit
// status when the program is to stop at once.
std::optional<int> readOption(int choice, char** argv, Options& options) {
  // An empty result means "go on"; a held 0, as after --help, means "stop, all well". Callers must
  // therefore test whether there is a value, not whether it is zero.
  switch (choice) {
    case optPdf:
      if (*optarg == '\0') return usageError("--pdf needs a file, a folder or -");
      options.pdf = optarg;
      break;
    case optQueue:
      if (*optarg == '\0') return usageError("--queue needs the name of a print queue");
      options.queue = optarg;
      break;
    case optPaper:
      options.paper = parprint::paperNamed(optarg);
      if (!options.paper) return usageError(std::string("unknown paper '") + optarg + "' (a4, letter or legal)");
      break;
    case optCopies: {
      const std::optional<int> copies = number(optarg, 1, 99);
      if (!copies) return usageError(std::string("--copies takes 1 to 99, not '") + optarg + "'");
      options.copies = *copies;
      break;
    }
    case optMaxPages: {
      const std::optional<int> pages = number(optarg, 1, 1000000);
      if (!pages) return usageError(std::string("--max-pages takes 1 to 1000000, not '") + optarg + "'");
      options.maxPages = *pages;
      break;
    }
    case optSpool:
      if (*optarg == '\0') return usageError("--spool needs a folder");
      options.spool = optarg;
      break;
    case optStrict: options.strict = true; break;
    case optBoxed: options.boxedCards = true; break;
    case optResend: options.resend = true; break;
    case optTitle: options.title = optarg; break;
    case 'h': std::fputs(usage, stdout); return 0;
    case optVersion: std::printf("parprint %s\n", PARDESK_VERSION); return 0;
    // Only the leading colon in the option string makes getopt_long return this choice. The option
    // lacking its value was the last word read, so it stands just before optind.
    case ':': return usageError(std::string(argv[optind - 1]) + " needs a value");
    default: return usageError(std::string("unknown option '") + argv[optind - 1] + "'");
  }
  return std::nullopt;
}

// Reads the command line into options; the exit status when the program
// is to stop at once (help, version, a wrong command line).
std::optional<int> readOptions(int argc, char** argv, Options& options) {
  const option longOptions[] = {{"pdf", required_argument, nullptr, optPdf},
                                {"queue", required_argument, nullptr, optQueue},
                                {"paper", required_argument, nullptr, optPaper},
                                {"strict", no_argument, nullptr, optStrict},
                                {"title", required_argument, nullptr, optTitle},
                                {"copies", required_argument, nullptr, optCopies},
                                {"max-pages", required_argument, nullptr, optMaxPages},
                                {"spool", required_argument, nullptr, optSpool},
                                {"resend", no_argument, nullptr, optResend},
                                {"boxed-cards", no_argument, nullptr, optBoxed},
                                {"help", no_argument, nullptr, 'h'},
                                {"version", no_argument, nullptr, optVersion},
                                {nullptr, 0, nullptr, 0}};
  // Silences getopt's own messages; usageError words them in the program's style instead.
  opterr = 0;
  int choice = 0;
  while ((choice = getopt_long(argc, argv, ":h", longOptions, nullptr)) != -1) {
    if (const std::optional<int> stop = readOption(choice, argv, options)) return stop;
  }
  // The one operand has two meanings: the file to print, or with --resend the name of a waiting
  // print-out. It is taken after the loop because optind points at the operands only once all
  // options are read.
  if (optind < argc) options.input = argv[optind++];
  if (optind < argc)
    return usageError(options.resend ? "only one print-out can be named" : "only one print-out file can be given");
  // The option comes first, then PARDESK_SPOOL, then the built-in folder. This runs before the
  // --resend branch, since both modes use the folder.
  if (options.spool.empty()) options.spool = environment(spoolSetting);
  if (options.spool.empty()) options.spool = defaultSpool;
  // Here --queue may be left out, because each waiting job carries the name of its own queue; it
  // carries its number of copies too, which is why --copies is not looked at in this mode.
  if (options.resend) {
    if (options.pdf) return usageError("--resend sends to a queue; --pdf does not go with it");
    return std::nullopt;
  }
  if (!options.pdf && !options.queue) return usageError("say where the print-out goes: --pdf or --queue");
  if (options.copies > 1 && !options.queue) return usageError("--copies is for a print queue: give --queue");
  return std::nullopt;
}

// The print-out laid out as a PDF in a scratch file.
struct Rendered {
  // main takes a null file as "empty print-out" and ends with status 0, so a failure must come
  // back as a failed Result and never as a Rendered without a file.
  File pdf{nullptr, &std::fclose};  // null when there was nothing to print
  parprint::PrintKind kind = parprint::PrintKind::other;
  std::string title;
  std::string skipped;  // what was skipped, empty when nothing was
  int pages = 0;
};

// What the print-out is: told by the kiosk, else guessed from the first
// page; and the club, for the footer.
struct Identity {
  parprint::PrintKind kind = parprint::PrintKind::other;
  std::string club;
};

// Runs the start of the print-out through a throwaway stream to get its first page as text.
// Further pages are dropped, and finish() brings out a page that the start did not fill. With no
// page at all an empty one is used, so the guesses below always have something to look at.
Identity identify(std::string_view start, parprint::Paper paper) {
  std::optional<printout::Page> first;
  printout::PrintStream probe(parprint::paperGeometry(paper), [&](printout::Page&& page) {
    if (!first) first = std::move(page);
  });
  probe.feed(start);
  probe.finish();
  Identity identity;
  const printout::Page none;
  const printout::Page& page = first ? *first : none;
  // What the kiosk says about the kind outranks the guess from the text. Kind and club are settled
  // separately, so either may be told while the other is guessed.
  const std::optional<parprint::PrintKind> told = parprint::kindNamed(environment(kindSetting));
  identity.kind = told ? *told : parprint::printKind(page);
  identity.club = environment(clubSetting);
  if (identity.club.empty()) identity.club = parprint::clubNameIn(identity.kind, page);
  return identity;
}

// Local date as month-day-year, such as 12-24-2026: ten characters and the closing zero, which fit
// the 16 bytes.
std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

// One reading of the stored print-out: the kiosk's print-outs through the
// sheet layout, any other page by page as the printer's paper has them.
// Sheets go to the sink; the number of sheets, or the failure to read.
struct Reading {
  int pages = 0;
  std::uint64_t skipped = 0;
  std::string skippedSummary;
  // When set, the reading stopped early: pages counts only what came out until then, and the input
  // was not read to its end.
  bool tooLong = false;
};

// A source of the print-out's bytes: the next piece, empty at the end, or
// the reason it could not be read.
using Source = std::function<platform::Result<std::string_view>()>;

platform::Result<Reading> readThrough(const Source& next, const Identity& identity, parprint::Paper paper,
                                      const Options& options, int stopAfter,
                                      const std::function<void(printout::Sheet&&, int)>& drawSheet,
                                      const std::function<void(printout::Page&&, int)>& drawPage) {
  // render needs this path twice: once to count, with sinks that do nothing, and once to draw.
  // Both runs must lay out the same bytes with the same identity, paper and options, or the "m" in
  // "page n of m" would not match the pages drawn. Only one of the two sinks is used in a run:
  // drawPage for the kind other, drawSheet for the kiosk's own print-outs.
  Reading reading;
  std::string why;
  // Feeds the source to the stream piece by piece until an empty piece marks the end, then lets
  // the stream finish. It returns false only when the source failed, with the reason left in why,
  // because piece is gone by the time the caller reports it.
  const auto pump = [&](printout::PrintStream& stream, const std::function<int()>& count) {
    for (;;) {
      const platform::Result<std::string_view> piece = next();
      if (!piece) {
        why = piece.why();
        return false;
      }
      if (piece->empty()) break;
      stream.feed(*piece);
      // count gives the pages handed out so far. Looking after each piece lets an endless input be
      // given up without reading on: with a limit of 10000, the piece that brings out page 10001
      // ends the loop.
      if (count() > stopAfter) {
        reading.tooLong = true;
        return true;
      }
    }
    stream.finish();
    return true;
  };
  if (identity.kind == parprint::PrintKind::other) {
    int pages = 0;
    printout::PrintStream stream(parprint::paperGeometry(paper), [&](printout::Page&& page) {
      ++pages;
      drawPage(std::move(page), pages);
    });
    if (!pump(stream, [&] { return pages; })) return platform::Status::failure(why);
    reading.pages = pages;
    reading.skipped = stream.skippedCount();
    // Put into words here because the stream, which holds the first skipped code, ends with this
    // function.
    if (reading.skipped > 0) reading.skippedSummary = skippedSummary(stream);
    return reading;
  }
  printout::LayoutOptions layout;
  // Both settings depend on the kind: headings repeat only on the golfer list, and --boxed-cards
  // has no effect on anything but handicap cards.
  layout.repeatHeading = identity.kind == parprint::PrintKind::golferList;
  layout.boxedCards = options.boxedCards && identity.kind == parprint::PrintKind::handicapCards;
  int sheets = 0;
  printout::SheetLayout sheetLayout(parprint::sheetGeometry(paper), layout, [&](printout::Sheet&& sheet) {
    ++sheets;
    drawSheet(std::move(sheet), sheets);
  });
  // The stream writes into sheetLayout, so the layout is declared first and outlives it. The ends
  // must come in the same order: pump finishes the stream, which may still pass text on, and only
  // then is the layout told to finish its last sheet.
  printout::PrintStream stream(sheetLayout);
  if (!pump(stream, [&] { return sheets; })) return platform::Status::failure(why);
  if (!reading.tooLong) sheetLayout.finish();
  reading.pages = sheets;
  reading.skipped = stream.skippedCount();
  if (reading.skipped > 0) reading.skippedSummary = skippedSummary(stream);
  return reading;
}

// The next piece of the input into buffer, kept in raw as it comes; empty
// at its end.
platform::Result<std::string_view> readPiece(int input, const std::string& inputName, std::FILE* raw,
                                             std::array<char, 65536>& buffer) {
  const std::string noRoom = "no room for the print-out in the temporary folder: ";
  for (;;) {
    const ssize_t n = read(input, buffer.data(), buffer.size());
    // A signal that arrives before any data is no error; the read is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return platform::Status::failure(inputName + ": " + std::strerror(errno));
    const auto size = static_cast<std::size_t>(n);
    // Each piece is copied to raw before it is handed on. Standard input may be a pipe, which
    // cannot be read a second time, and drawPdf needs the same bytes again.
    if (size > 0 && std::fwrite(buffer.data(), 1, size, raw) != size) {
      return platform::Status::failure(noRoom + std::strerror(errno));
    }
    // fwrite may only have filled the stream's buffer, so a full disk can show up as late as this
    // flush. Checking it at the end of the input reports the lack of room before anything is drawn
    // from the copy.
    if (size == 0 && std::fflush(raw) != 0) return platform::Status::failure(noRoom + std::strerror(errno));
    // The view points into the shared buffer and holds only until the next call; whoever needs the
    // bytes longer must copy them, as render does with start.
    return std::string_view(buffer.data(), size);
  }
}

// Draws the total pages of the print-out kept in raw into the PDF file
// scratch, with the footers of rendered's title.
platform::Status drawPdf(std::FILE* raw, std::FILE* scratch, const Identity& identity, parprint::Paper paper,
                         const Options& options, int total, std::array<char, 65536>& buffer, Rendered& rendered) {
  parprint::PdfPages pdf;
  if (platform::Status opened = pdf.open(scratch, paper); !opened) return opened;
  parprint::Footer footer{identity.club, rendered.title, today()};
  // Goes back to the first byte of the copy. By now the counting run has read the input to its end
  // and flushed raw, so the whole print-out is there, and the input's buffer is free for use here.
  std::rewind(raw);
  const Source fromScratch = [&]() -> platform::Result<std::string_view> {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), raw);
    // fread returns 0 both at the end and on an error. Without this test a read error would pass
    // for the end and give a PDF with pages missing.
    if (n == 0 && std::ferror(raw) != 0) {
      return platform::Status::failure("the print-out could not be read back from the temporary folder");
    }
    return std::string_view(buffer.data(), n);
  };
  // The total from the counting run serves both as the "m" of the footers and as the limit. Sheets
  // get a footer; the pages of other print-outs are drawn without one.
  const platform::Result<Reading> drawn = readThrough(
      fromScratch, identity, paper, options, total,
      [&](printout::Sheet&& sheet, int number) { pdf.add(sheet, &footer, number, total); },
      [&](printout::Page&& page, int) { pdf.add(page); });
  if (!drawn) return drawn.status();
  rendered.pages = drawn->pages;
  // Two failures meet here: close gives its own reason, while a failed flush leaves it in errno.
  // The flush is tried only after a successful close, so the message below picks the right one of
  // the two.
  if (const platform::Status closed = pdf.close(rendered.title); !closed || std::fflush(scratch) != 0) {
    return platform::Status::failure(std::string("the PDF could not be made: ") +
                                     (closed ? std::strerror(errno) : closed.why()));
  }
  return {};
}

// Reads the print-out whole into a scratch file, counting its pages as it
// comes (for "page n of m" and the page limit), then draws its pages from
// the file; the reason when that failed or the print-out was refused.
platform::Result<Rendered> render(int input, const std::string& inputName, const Options& options,
                                  parprint::Paper paper) {
  // raw keeps the incoming bytes and scratch takes the finished PDF. As the PDF is complete before
  // any destination sees it, a print-out that is refused or fails on the way leaves no
  // half-written output.
  File raw = scratchFile();
  File scratch = scratchFile();
  if (raw == nullptr || scratch == nullptr) {
    return platform::Status::failure(std::string("no room for the PDF in the temporary folder: ") +
                                     std::strerror(errno));
  }
  std::array<char, 65536> buffer;
  // The next piece of the input, kept in the scratch file as it comes.
  const Source fromInput = [&] { return readPiece(input, inputName, raw.get(), buffer); };

  // The start is enough to tell what the print-out is.
  constexpr std::size_t startSize = 65536;
  std::string start;
  bool ended = false;
  // A pipe may deliver little at a time, so pieces are gathered until there are 65536 bytes or the
  // input ends: pieces of 4096 bytes take 16 reads. The last piece is kept whole, so start can
  // grow somewhat past that size.
  while (start.size() < startSize && !ended) {
    const platform::Result<std::string_view> piece = fromInput();
    if (!piece) return piece.status();
    start.append(*piece);
    ended = piece->empty();
  }
  const Identity identity = identify(start, paper);
  Rendered rendered;
  rendered.kind = identity.kind;

  // The pages counted while the rest comes in, with nothing drawn.
  bool startGiven = false;
  // Replays the bytes already taken for identify, then goes on with the input. Once the end has
  // been seen the input is not read again; on a terminal another read would wait for more typing.
  const Source counting = [&]() -> platform::Result<std::string_view> {
    if (!startGiven) {
      startGiven = true;
      if (!start.empty()) return std::string_view(start);
    }
    if (ended) return std::string_view();
    return fromInput();
  };
  const platform::Result<Reading> counted = readThrough(
      counting, identity, paper, options, options.maxPages, [](printout::Sheet&&, int) {},
      [](printout::Page&&, int) {});
  if (!counted) return counted.status();
  if (counted->tooLong) {
    return platform::Status::failure("the print-out would take more than " + std::to_string(options.maxPages) +
                                     " pages (--max-pages); nothing was printed");
  }
  if (counted->skipped > 0) rendered.skipped = counted->skippedSummary;
  // Comes before the test for an empty print-out, so under --strict an input of nothing but
  // unknown codes is refused instead of being reported as empty.
  if (options.strict && counted->skipped > 0) {
    return platform::Status::failure(rendered.skipped + " not known; nothing was printed");
  }
  if (counted->pages == 0) return rendered;
  rendered.title = options.title ? *options.title : parprint::printTitle(rendered.kind);
  if (platform::Status drawn =
          drawPdf(raw.get(), scratch.get(), identity, paper, options, counted->pages, buffer, rendered);
      !drawn) {
    return drawn;
  }
  // Handed over only once drawing has succeeded. On every earlier return scratch is closed here
  // and its data goes with it.
  rendered.pdf = std::move(scratch);
  return rendered;
}

// Puts the PDF where --pdf says; what was done, or why not.
platform::Result<std::string> savePdf(const std::string& target, const Rendered& rendered) {
  // The empty text is on purpose: a message on standard output would end up inside the PDF. A file
  // that is really called "-" can be given as "./-".
  if (target == "-") {
    if (!parprint::copyPdf(rendered.pdf.get(), STDOUT_FILENO)) {
      return platform::Status::failure(std::string("PDF to standard output: ") + std::strerror(errno));
    }
    return std::string();
  }
  if (isFolder(target)) {
    const auto saved = parprint::savePdfInFolder(rendered.pdf.get(), target, rendered.kind, std::time(nullptr));
    if (!saved) return platform::Status::failure("PDF folder " + target + ": " + saved.why());
    return "parprint: PDF saved as " + *saved + "\n";
  }
  if (const platform::Status saved = parprint::savePdfFile(rendered.pdf.get(), target); !saved) {
    return platform::Status::failure("PDF file " + target + ": " + saved.why());
  }
  return "parprint: PDF saved as " + target + "\n";
}

// The two lines of a job waiting at a stopped queue: its reason first.
std::string waitingLines(const std::string& queue, const parprint::QueueState& state, int job) {
  // For queue "office", job 12 and no reason known, this gives "parprint: the queue is stopped
  // (queue office is stopped; job office-12 waits until it is started again)".
  const std::string reason = state.reason.empty() ? "the queue is stopped" : state.reason;
  return "parprint: " + reason + " (queue " + queue + " is stopped; job " + queue + "-" + std::to_string(job) +
         " waits until it is started again)\n";
}

// What happened at the queue: the exit status, with the words in err.
struct QueueOutcome {
  int status = 0;
  std::string done;  // for standard output
  std::string err;   // for standard error
};

// Sends the PDF to the queue, and keeps it in the spool folder when the
// queue cannot take it.
QueueOutcome toQueue(parprint::PrintQueue& queue, const platform::Result<parprint::QueueState>& state,
                     const Options& options, const Rendered& rendered) {
  QueueOutcome outcome;
  // job has to hold something from the start: the reason when the look-up failed, otherwise a
  // blank that one of the two branches below replaces. All three ways of failing then share the
  // spool path further down.
  platform::Result<int> job = platform::Status::failure(state ? "" : state.why());
  if (state && !state->accepting) {
    job = platform::Status::failure("the queue takes no jobs" + (state->reason.empty() ? "" : ": " + state->reason));
  } else if (state) {
    job = queue.send(rendered.title, options.copies, rendered.pdf.get());
  }
  if (job) {
    outcome.done = "parprint: job " + queue.name() + "-" + std::to_string(*job) + " sent: " + rendered.title + "\n";
    // A stopped queue that still accepts jobs has taken this one. It is therefore not kept in the
    // spool folder as well, where a later --resend would print it again.
    if (state->stopped) {
      outcome.status = exitWaiting;
      outcome.err = waitingLines(queue.name(), *state, *job);
    }
    return outcome;
  }
  const std::string failure = "parprint: queue " + queue.name() + ": " + job.why() + "\n";
  // The queue, title and copies are stored with the PDF so that --resend can send the job as it
  // was first asked for, without the original command line.
  parprint::SpooledJob spooled{"", queue.name(), rendered.title, options.copies};
  const platform::Result<std::string> kept =
      parprint::keepInSpool(rendered.pdf.get(), options.spool, rendered.kind, spooled, std::time(nullptr));
  // The print-out is now neither at the queue nor in the spool folder, so this counts as a plain
  // failure, and both reasons are told, the queue's first.
  if (!kept) {
    outcome.status = exitFailed;
    outcome.err = failure + "parprint: the print-out could not be kept in the spool folder either: " + options.spool +
                  ": " + kept.why() + "\n";
    return outcome;
  }
  outcome.status = exitKept;
  outcome.err = failure + "parprint: kept as " + *kept + "\n" +
                "parprint: 'parprint --resend' sends it once the queue works again\n";
  return outcome;
}

// Sends a spooled print-out to its queue, as the queue was looked up: the
// job's number, or why it was not sent.
platform::Result<int> sendSpooled(parprint::PrintQueue& queue, const platform::Result<parprint::QueueState>& state,
                                  const parprint::SpooledJob& job, std::FILE* pdf) {
  // Takes the state from its caller instead of looking the queue up itself, because resend needs
  // the same state afterwards to see whether the queue is stopped.
  if (!state) return platform::Status::failure(state.why());
  if (!state->accepting) {
    return platform::Status::failure("the queue takes no jobs" + (state->reason.empty() ? "" : ": " + state->reason));
  }
  return queue.send(job.title.empty() ? "PARDESK print-out" : job.title, job.copies, pdf);
}

// Sends the print-outs waiting in the spool folder.
int resend(const Options& options) {
  const auto jobs = parprint::spooledJobs(options.spool, options.input ? *options.input : "");
  if (!jobs) {
    std::fprintf(stderr, "parprint: spool folder: %s\n", jobs.why().c_str());
    return exitFailed;
  }
  if (jobs->empty()) {
    std::printf("parprint: nothing waits in %s\n", options.spool.c_str());
    return 0;
  }
  // One job's failure does not hold up the rest: each is tried in turn and the messages are
  // gathered. A failure sets 1 whatever was there before, while a stopped queue sets 10 only over
  // 0; a job waiting at a stopped queue followed by one that fails ends with 1.
  int status = 0;
  std::string done;
  std::string err;
  for (const parprint::SpooledJob& job : *jobs) {
    // A queue given on the command line replaces the stored one for every job in this run.
    const std::string queueName = options.queue ? *options.queue : job.queue;
    if (queueName.empty()) {
      err += "parprint: " + job.pdf + ": no queue is known for it; give --queue\n";
      status = exitFailed;
      continue;
    }
    File pdf(std::fopen(job.pdf.c_str(), "rb"), &std::fclose);
    if (pdf == nullptr) {
      err += "parprint: " + job.pdf + ": " + std::strerror(errno) + "\n";
      status = exitFailed;
      continue;
    }
    parprint::PrintQueue queue(queueName);
    const platform::Result<parprint::QueueState> state = queue.lookUp();
    const platform::Result<int> sent = sendSpooled(queue, state, job, pdf.get());
    if (!sent) {
      err += "parprint: queue " + queueName + ": " + sent.why() + "; " + job.pdf + " still waits\n";
      status = exitFailed;
      continue;
    }
    done += "parprint: job " + queueName + "-" + std::to_string(*sent) + " sent: " + job.pdf + "\n";
    // The job leaves the folder only after the queue has taken it, so a failed send loses nothing.
    // If the removal fails the print-out has still been sent, and the message says so, because the
    // file left behind could be sent a second time.
    if (const platform::Status removed = parprint::removeSpooled(job); !removed) {
      err += "parprint: sent, but not taken out of the spool folder: " + removed.why() + "\n";
      status = exitFailed;
    }
    // The waiting lines are written only while nothing else has gone wrong, so several jobs for a
    // stopped queue give one notice, not one each.
    if (state->stopped && status == 0) {
      err += waitingLines(queueName, *state, *sent);
      status = exitWaiting;
    }
  }
  std::fputs(err.c_str(), stderr);
  std::fputs(done.c_str(), stdout);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> stop = readOptions(argc, argv, options)) return *stop;
  if (options.resend) return resend(options);

  int input = STDIN_FILENO;
  const std::string inputName = options.input ? *options.input : "standard input";
  // "-" as the file name means standard input, the same as giving no name.
  if (options.input && *options.input != "-") {
    input = open(options.input->c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      std::fprintf(stderr, "parprint: %s: %s\n", options.input->c_str(), std::strerror(errno));
      return exitFailed;
    }
  }

  // The paper: the option, PAPERSIZE, the queue's own, the system's.
  std::optional<parprint::PrintQueue> queue;
  // A Result cannot be empty, so it starts as a failure. The text is never shown: without --queue
  // the state is used only to ask for the queue's paper, and a failure there just moves on to the
  // next choice.
  platform::Result<parprint::QueueState> queueState = platform::Status::failure("not looked up");
  if (options.queue) {
    queue.emplace(*options.queue);
    // Looked up even when --paper settles the size, because toQueue needs the state to tell
    // whether the queue takes jobs. A failed look-up does not end the program here: the PDF is
    // still made, so that it can be kept in the spool folder.
    queueState = queue->lookUp();
  }
  std::optional<parprint::Paper> paper = options.paper;
  if (!paper) {
    const auto setting = parprint::paperSetting();
    // A paper setting that cannot be used stops the program as a wrong command line does; it is
    // not passed over for the next choice, which might print on the wrong size.
    if (!setting) return usageError(setting.why());
    paper = *setting;
  }
  if (!paper && queueState) paper = parprint::paperNamed(queueState->media);
  if (!paper) paper = parprint::systemPaper();

  // Never used by name; it is here for its lifetime, which starts before the first page is drawn
  // and lasts until main returns.
  const parprint::FontCaches fontCaches;
  const platform::Result<Rendered> rendered = render(input, inputName, options, *paper);
  if (!rendered) {
    std::fprintf(stderr, "parprint: %s\n", rendered.why().c_str());
    return exitFailed;
  }
  if (rendered->pdf == nullptr) {
    std::fputs("parprint: the print-out is empty; nothing was printed\n", stderr);
    return 0;
  }

  // Failures are told first, so that the first line of the error output
  // says what went wrong.
  int status = 0;
  std::string done;
  std::string err;
  if (options.pdf) {
    const platform::Result<std::string> saved = savePdf(*options.pdf, *rendered);
    if (saved) {
      done += *saved;
    } else {
      err += "parprint: " + saved.why() + "\n";
      status = exitFailed;
    }
  }
  // The queue is tried even when saving the PDF failed, as the two destinations do not depend on
  // each other. The first failure keeps its status: 1 from the PDF is not replaced by 10 or 11
  // from the queue.
  if (queue) {
    const QueueOutcome sent = toQueue(*queue, queueState, options, *rendered);
    done += sent.done;
    err += sent.err;
    if (status == 0) status = sent.status;
  }
  // Added last, so that the note on skipped codes never takes the first line from a failure's
  // reason.
  if (!rendered->skipped.empty()) err += "parprint: " + rendered->skipped + " skipped\n";
  std::fputs(err.c_str(), stderr);
  // With --pdf - standard output carries the PDF, so the success messages, the queue's included,
  // are dropped. Without --pdf the optional is empty, which also compares unequal to "-", and they
  // are printed.
  if (options.pdf != "-") std::fputs(done.c_str(), stdout);
  return status;
}
