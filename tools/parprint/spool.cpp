/*
 * Keeps a print-out on disk as a PDF with a small text file of key=value lines beside it, and
 * reads such pairs back. The PDF decides what is waiting: the listing goes by the .pdf names, and
 * values missing from a job file keep their defaults. Saving therefore writes the PDF first, and
 * removing deletes it first. The functions share no state but the folder itself.
 */
#include "tools/parprint/spool.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>

#include "platform/posix/posix_files.h"
#include "tools/parprint/pdf_files.h"

namespace parprint {
namespace {

constexpr std::string_view pdfEnd = ".pdf";

// pdf must end in ".pdf", whose length is cut off: "a/x.pdf" gives "a/x.job".
std::string jobFileOf(const std::string& pdf) { return pdf.substr(0, pdf.size() - pdfEnd.size()) + ".job"; }

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() > end.size() && text.substr(text.size() - end.size()) == end;
}

// One line a value; control characters would end it.
std::string oneLine(std::string_view text) {
  std::string out;
  // The cast keeps bytes from 128 up, as in UTF-8 letters; as signed chars they would be negative
  // and turn into spaces.
  for (const char c : text) out.push_back(static_cast<unsigned char>(c) < 32 ? ' ' : c);
  return out;
}

platform::Status writeJob(const std::string& path, const SpooledJob& job) {
  const std::string text =
      "queue=" + oneLine(job.queue) + "\ncopies=" + std::to_string(job.copies) + "\ntitle=" + oneLine(job.title) + "\n";
  // Written under another name and renamed only once synced, so that path never shows a
  // half-written job.
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return platform::Status::failure(std::strerror(errno));
  const bool written = platform::writeWhole(fd, text) && fsync(fd) == 0;
  // Saved because close may overwrite the errno of a failed write or sync.
  const int error = errno;
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    const int failed = written ? errno : error;
    unlink(temporary.c_str());
    return platform::Status::failure(std::strerror(failed));
  }
  // Syncing the folder makes the rename itself last. "spool/x.job" opens "spool/."; a path with no
  // slash gives ".".
  const int folder =
      open(path.substr(0, path.find_last_of('/') + 1).append(".").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    (void)fsync(folder);
    close(folder);
  }
  return {};
}

SpooledJob readJob(const std::string& pdf) {
  SpooledJob job;
  job.pdf = pdf;
  std::ifstream in(jobFileOf(pdf));
  std::string line;
  while (std::getline(in, line)) {
    // Only the first '=' splits, so a title may hold more of them.
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == "queue") job.queue = value;
    if (key == "title") job.title = value;
    if (key == "copies") {
      const int copies = std::atoi(value.c_str());
      // A count out of range leaves the default of 1.
      if (copies >= 1 && copies <= 99) job.copies = copies;
    }
  }
  return job;
}

}  // namespace

platform::Result<std::string> keepInSpool(std::FILE* pdf, const std::string& folder, PrintKind kind,
                                          const SpooledJob& job, std::time_t when) {
  platform::Result<std::string> kept = savePdfInFolder(pdf, folder, kind, when);
  if (!kept) return kept;
  // The PDF alone is still a print-out that can be sent to a queue named
  // then; the job's file adds where it was meant to go.
  (void)writeJob(jobFileOf(*kept), job);
  return kept;
}

platform::Result<std::vector<SpooledJob>> spooledJobs(const std::string& folder, const std::string& name) {
  std::vector<SpooledJob> jobs;
  if (!name.empty()) {
    // A folder in name is dropped: "old/x.pdf" and "x" both mean x.pdf in this folder.
    const std::string base = name.substr(name.find_last_of('/') + 1);
    const std::string path = folder + "/" + base + (endsWith(base, pdfEnd) ? "" : std::string(pdfEnd));
    if (access(path.c_str(), R_OK) != 0) {
      return platform::Status::failure(path + ": " + std::strerror(errno));
    }
    jobs.push_back(readJob(path));
    return jobs;
  }
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return platform::Status::failure(folder + ": " + std::strerror(errno));
  std::vector<std::string> names;
  while (const dirent* entry = readdir(dir)) {
    const std::string_view file = entry->d_name;
    if (file.front() != '.' && endsWith(file, pdfEnd)) names.emplace_back(file);
  }
  closedir(dir);
  // The names begin with the date and time: their order is the spool's.
  std::sort(names.begin(), names.end());
  for (const std::string& file : names) jobs.push_back(readJob(std::string(folder).append("/").append(file)));
  return jobs;
}

platform::Status removeSpooled(const SpooledJob& job) {
  // When the PDF cannot be removed its job file stays too, so the pair is still whole.
  if (unlink(job.pdf.c_str()) != 0) return platform::Status::failure(job.pdf + ": " + std::strerror(errno));
  (void)unlink(jobFileOf(job.pdf).c_str());
  return {};
}

}  // namespace parprint
