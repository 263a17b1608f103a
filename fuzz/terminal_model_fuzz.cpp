// Program output in chunks: the window's terminal model takes anything
// without a sanitizer report, keeps its cursor on the screen, every cell's
// colours in range, and answers only the few queries it knows.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/parscreen/terminal_model.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  parscreen::TerminalModel model;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte cuts the input into chunks, as reads of a pseudo-terminal do.
  const std::size_t chunk = size > 0 ? 1 + data[0] % 64 : 1;
  while (!input.empty()) {
    model.feed(input.substr(0, chunk));
    input.remove_prefix(std::min(chunk, input.size()));
    check(model.cursorRow() >= 0 && model.cursorRow() < parscreen::TerminalModel::kRows);
    check(model.cursorColumn() >= 0 && model.cursorColumn() < parscreen::TerminalModel::kColumns);
    check((model.keyboardFlags() & ~31) == 0);
    const std::string replies = model.takeReplies();
    check(replies.size() <= chunk * 16 + 16);
  }
  for (const auto& row : model.cells()) {
    for (const parscreen::Cell& c : row) check(c.fg < 16 && c.bg < 8);
  }
  return 0;
}
