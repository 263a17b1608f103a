// parprint: lays out a dot-matrix print-out (the kiosk's printer bytes) as
// PDF pages and sends them to a PDF file or folder and/or a print queue.
// Exit codes: 0 done (also when there was nothing to print), 1 a
// destination failed or the input could not be read, 2 a wrong command line.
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

#include "platform/command_line.h"
#include "tools/parprint/pdf_files.h"
#include "tools/parprint/pdf_pages.h"
#include "tools/parprint/print_kind.h"
#include "tools/parprint/print_queue.h"
#include "tools/parprint/stream/print_stream.h"

namespace {

constexpr int exitFailed = 1;
constexpr int exitUsage = platform::kExitUsage;

const char* const usage =
    "Usage: parprint [--pdf FILE|DIR|-] [--queue NAME] [--paper a4|letter] [--strict]\n"
    "                [--title TEXT] [FILE]\n"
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
    "  --queue NAME      print on the CUPS print queue NAME as one job\n"
    "\n"
    "Options:\n"
    "  --paper a4|letter the paper (default: PAPERSIZE, then /etc/papersize, else A4)\n"
    "  --strict          refuse a print-out holding printer codes that are not known;\n"
    "                    by default they are skipped and counted on standard error\n"
    "  --title TEXT      the title of the job and the PDF (default: from the kind of\n"
    "                    print-out, such as \"PARDESK golfer list\")\n"
    "  -h, --help        show this help\n"
    "  --version         show the version\n"
    "\n"
    "The printer's line is 8 inches (80 characters at 10 per inch, 96 at 12,\n"
    "137 condensed) and starts a quarter inch from the left edge of the sheet;\n"
    "half an inch stays blank at the top and foot of every page, and a page\n"
    "ends when it is full or at a form feed.\n"
    "\n"
    "In the kiosk: PARDESK_PRINTER='|parprint --queue office'.\n"
    "Exit status: 0 done (also when the print-out was empty), 1 a destination\n"
    "failed or the input could not be read, 2 a wrong command line.\n";

struct Options {
  std::optional<std::string> pdf;
  std::optional<std::string> queue;
  std::optional<parprint::Paper> paper;
  std::optional<std::string> title;
  std::optional<std::string> input;
  bool strict = false;
};

int usageError(const std::string& message) {
  std::fprintf(stderr, "parprint: %s\nTry 'parprint --help'.\n", message.c_str());
  return exitUsage;
}

bool isFolder(const std::string& path) {
  struct stat info {};
  return (!path.empty() && path.back() == '/') || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

std::string where(const printout::SkippedCode& code) {
  std::string text = printout::describeCode(code.bytes) + " at byte " + std::to_string(code.offset);
  if (code.cutShort) text += ", cut short by the end";
  return text;
}

std::string skippedSummary(const printout::PrintStream& stream) {
  const auto count = stream.skippedCount();
  std::string text = std::to_string(count) + (count == 1 ? " printer code" : " printer codes");
  if (!stream.firstSkipped().empty()) text += " (the first: " + where(stream.firstSkipped().front()) + ")";
  return text;
}

// A file for the finished document that goes when it is closed.
std::FILE* scratchFile() {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/parprint-XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  unlink(name.c_str());
  std::FILE* file = fdopen(fd, "w+");
  if (file == nullptr) close(fd);
  return file;
}

// Reads the command line into options; the exit status when the program
// is to stop at once (help, version, a wrong command line).
std::optional<int> readOptions(int argc, char** argv, Options& options) {
  enum { optPdf = 1000, optQueue, optPaper, optStrict, optTitle, optVersion };
  const option longOptions[] = {{"pdf", required_argument, nullptr, optPdf},
                                {"queue", required_argument, nullptr, optQueue},
                                {"paper", required_argument, nullptr, optPaper},
                                {"strict", no_argument, nullptr, optStrict},
                                {"title", required_argument, nullptr, optTitle},
                                {"help", no_argument, nullptr, 'h'},
                                {"version", no_argument, nullptr, optVersion},
                                {nullptr, 0, nullptr, 0}};
  opterr = 0;
  int choice = 0;
  while ((choice = getopt_long(argc, argv, ":h", longOptions, nullptr)) != -1) {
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
        if (!options.paper) return usageError(std::string("unknown paper '") + optarg + "' (a4 or letter)");
        break;
      case optStrict: options.strict = true; break;
      case optTitle: options.title = optarg; break;
      case 'h': std::fputs(usage, stdout); return 0;
      case optVersion: std::printf("parprint %s\n", PARDESK_VERSION); return 0;
      case ':': return usageError(std::string(argv[optind - 1]) + " needs a value");
      default: return usageError(std::string("unknown option '") + argv[optind - 1] + "'");
    }
  }
  if (optind < argc) options.input = argv[optind++];
  if (optind < argc) return usageError("only one print-out file can be given");
  if (!options.pdf && !options.queue) return usageError("say where the print-out goes: --pdf or --queue");
  return std::nullopt;
}

// The print-out laid out as a PDF in a scratch file.
struct Rendered {
  std::FILE* pdf = nullptr;  // null when there was nothing to print
  parprint::PrintKind kind = parprint::PrintKind::other;
  std::string title;
  std::string skipped;  // what was skipped, empty when nothing was
};

// Reads the print-out and draws its pages as they are done; the reason
// when that failed or the print-out was refused.
platform::Result<Rendered> render(int input, const std::string& inputName, const Options& options) {
  // Declared before the pages, so that it is closed after them: the pages
  // still write to it as they go.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> scratch(scratchFile(), &std::fclose);
  if (scratch == nullptr) {
    return platform::Status::failure(std::string("no room for the PDF in the temporary folder: ") +
                                     std::strerror(errno));
  }
  const parprint::Paper paper = options.paper ? *options.paper : parprint::systemPaper();
  parprint::PdfPages pdf;
  if (const platform::Status opened = pdf.open(scratch.get(), paper); !opened) return opened;
  Rendered rendered;
  bool firstPage = true;
  printout::PrintStream stream(parprint::paperGeometry(paper), [&](printout::Page&& page) {
    if (firstPage) rendered.kind = parprint::printKind(page);
    firstPage = false;
    pdf.add(page);
  });
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = read(input, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return platform::Status::failure(inputName + ": " + std::strerror(errno));
    if (n == 0) break;
    stream.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  }
  stream.finish();

  if (stream.skippedCount() > 0) rendered.skipped = skippedSummary(stream);
  if (options.strict && stream.skippedCount() > 0) {
    return platform::Status::failure(rendered.skipped + " not known; nothing was printed");
  }
  if (stream.pageCount() == 0) return rendered;
  rendered.title = options.title ? *options.title : parprint::printTitle(rendered.kind);
  if (const platform::Status closed = pdf.close(rendered.title); !closed || std::fflush(scratch.get()) != 0) {
    return platform::Status::failure(std::string("the PDF could not be made: ") +
                                     (closed ? std::strerror(errno) : closed.why()));
  }
  rendered.pdf = scratch.release();
  return rendered;
}

// Puts the PDF where --pdf says; what was done, or why not.
platform::Result<std::string> savePdf(const std::string& target, const Rendered& rendered) {
  if (target == "-") {
    if (!parprint::copyPdf(rendered.pdf, STDOUT_FILENO)) {
      return platform::Status::failure(std::string("PDF to standard output: ") + std::strerror(errno));
    }
    return std::string();
  }
  if (isFolder(target)) {
    const auto saved = parprint::savePdfInFolder(rendered.pdf, target, rendered.kind, std::time(nullptr));
    if (!saved) return platform::Status::failure("PDF folder " + target + ": " + saved.why());
    return "parprint: PDF saved as " + *saved + "\n";
  }
  if (const platform::Status saved = parprint::savePdfFile(rendered.pdf, target); !saved) {
    return platform::Status::failure("PDF file " + target + ": " + saved.why());
  }
  return "parprint: PDF saved as " + target + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<int> stop = readOptions(argc, argv, options)) return *stop;

  int input = STDIN_FILENO;
  const std::string inputName = options.input ? *options.input : "standard input";
  if (options.input && *options.input != "-") {
    input = open(options.input->c_str(), O_RDONLY | O_CLOEXEC);
    if (input < 0) {
      std::fprintf(stderr, "parprint: %s: %s\n", options.input->c_str(), std::strerror(errno));
      return exitFailed;
    }
  }

  const parprint::FontCaches fontCaches;
  const platform::Result<Rendered> rendered = render(input, inputName, options);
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
  if (options.pdf) {
    const platform::Result<std::string> saved = savePdf(*options.pdf, *rendered);
    if (saved) {
      done += *saved;
    } else {
      std::fprintf(stderr, "parprint: %s\n", saved.why().c_str());
      status = exitFailed;
    }
  }
  if (options.queue) {
    const platform::Result<int> job = parprint::sendToQueue(*options.queue, rendered->title, rendered->pdf);
    if (job) {
      done += "parprint: job " + *options.queue + "-" + std::to_string(*job) + " sent: " + rendered->title + "\n";
    } else {
      std::fprintf(stderr, "parprint: queue %s: %s\n", options.queue->c_str(), job.why().c_str());
      status = exitFailed;
    }
  }
  std::fclose(rendered->pdf);
  if (!rendered->skipped.empty()) std::fprintf(stderr, "parprint: %s skipped\n", rendered->skipped.c_str());
  if (options.pdf != "-") std::fputs(done.c_str(), stdout);
  return status;
}
