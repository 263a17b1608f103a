// Fuzzes the reading of a printer's byte stream: any bytes, fed in pieces
// whose sizes the input chooses, give the same pages as the whole stream
// at once, and every character stays on the paper.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tools/parprint/stream/print_stream.h"

namespace {

std::string layout(const std::vector<printout::Page>& pages) {
  std::string out;
  for (const printout::Page& page : pages) {
    out += '\f';
    for (const printout::TextRun& run : page.runs) {
      out += std::to_string(run.x) + ',' + std::to_string(run.line) + ',' + std::to_string(run.style.charWidth) + ':' +
             run.text + '\n';
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte sets the size of the pieces, the rest is the stream.
  const std::size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  printout::PaperGeometry paper;
  paper.pageLength = 2 * printout::verticalUnitsPerInch;  // small pages, so that page ends are reached

  const printout::Interpretation whole = printout::interpret(bytes, paper);
  std::vector<printout::Page> pages;
  printout::PrintStream stream(paper, [&](printout::Page&& page) { pages.push_back(std::move(page)); });
  for (std::size_t at = 0; at < bytes.size(); at += piece) stream.feed(bytes.substr(at, piece));
  stream.finish();

  if (layout(pages) != layout(whole.pages) || stream.skippedCount() != whole.skipped) std::abort();
  for (const printout::Page& page : pages) {
    if (page.runs.empty()) std::abort();
    for (const printout::TextRun& run : page.runs) {
      if (run.text.empty() || run.x < 0 || run.x + run.width() > paper.lineWidth || run.line < 0 ||
          run.line >= paper.pageLength) {
        std::abort();
      }
    }
  }
  return 0;
}
