// Putting a finished PDF where it was asked for: a file replaced whole, or
// a new file in a folder, so that a crash never leaves half a document under
// the final name.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>

#include "platform/result.h"
#include "tools/parprint/print_kind.h"

namespace parprint {

// Copies pdf (from its start) to path, replacing what was there.
platform::Status savePdfFile(std::FILE* pdf, const std::string& path);

// Copies pdf into the folder as "2026-12-24_09-30-00_golfer-list.pdf" (the
// local time given), with "-2", "-3" ... added when that name is taken;
// the path of the new file.
platform::Result<std::string> savePdfInFolder(std::FILE* pdf, const std::string& folder, PrintKind kind,
                                              std::time_t when);

// Copies pdf to an open descriptor, such as standard output.
[[nodiscard]] bool copyPdf(std::FILE* pdf, int fd);

}  // namespace parprint
