// The spool folder: print-outs that a print queue could not take, kept as
// PDF files with the job each was meant to be, until they are sent again.
#pragma once

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "platform/result.h"
#include "tools/parprint/print_kind.h"

namespace parprint {

// A print-out waiting in the spool folder.
struct SpooledJob {
  std::string pdf;    // its file
  std::string queue;  // the queue it was meant for; empty when not known
  std::string title;
  int copies = 1;
};

// Keeps the PDF in the folder as "2026-12-24_09-30-00_golfer-list.pdf", with
// the job beside it in a file of the same name ending in ".job"; the path
// of the PDF.
platform::Result<std::string> keepInSpool(std::FILE* pdf, const std::string& folder, PrintKind kind,
                                          const SpooledJob& job, std::time_t when);

// The print-outs waiting in the folder, oldest first; with a name (of the
// PDF, with or without the folder), that one alone.
platform::Result<std::vector<SpooledJob>> spooledJobs(const std::string& folder, const std::string& name);

// Takes a print-out that has been sent out of the folder.
platform::Status removeSpooled(const SpooledJob& job);

}  // namespace parprint
