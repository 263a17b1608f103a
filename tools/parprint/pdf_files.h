// Putting a finished PDF where it was asked for: a file replaced whole, or
// a new file in a folder, so that a crash never leaves half a document under
// the final name.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "tools/parprint/print_kind.h"

namespace parprint {

struct Saved {
  bool ok = false;
  std::string path;    // where the document now is
  std::string reason;  // why it could not be saved
};

// Copies pdf (from its start) to path, replacing what was there.
[[nodiscard]] Saved savePdfFile(std::FILE* pdf, const std::string& path);

// Copies pdf into the folder as "2026-12-24_09-30-00_golfer-list.pdf" (the
// local time given), with "-2", "-3" ... added when that name is taken.
[[nodiscard]] Saved savePdfInFolder(std::FILE* pdf, const std::string& folder, PrintKind kind, std::time_t when);

// Copies pdf to an open descriptor, such as standard output.
[[nodiscard]] bool copyPdf(std::FILE* pdf, int fd);

}  // namespace parprint
