#include "tools/parprint/print_queue.h"

#include <cups/cups.h>

#include <array>
#include <utility>

namespace parprint {
namespace {

std::string lastCupsError() {
  const char* text = cupsLastErrorString();
  std::string reason = text != nullptr && *text != '\0' ? text : "the print service gave no reason";
  const ipp_status_t status = cupsLastError();
  if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL) {
    reason = "the print service cannot be reached: " + reason;
  }
  return reason;
}

}  // namespace

platform::Result<int> sendToQueue(const std::string& queue, const std::string& title, std::FILE* pdf) {
  using platform::Status;
  if (std::fseek(pdf, 0, SEEK_SET) != 0) return Status::failure("the PDF could not be read back");
  const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.c_str(), title.c_str(), 0, nullptr);
  if (job == 0) return Status::failure(lastCupsError());
  const auto cancel = [&](std::string why) {
    cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.c_str(), job, 0);
    return Status::failure(std::move(why));
  };
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) !=
      HTTP_STATUS_CONTINUE) {
    return cancel(lastCupsError());
  }
  std::array<char, 65536> buffer;
  bool written = true;
  std::size_t n = 0;
  while (written && (n = std::fread(buffer.data(), 1, buffer.size(), pdf)) > 0) {
    written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, buffer.data(), n) == HTTP_STATUS_CONTINUE;
  }
  const bool readAll = std::ferror(pdf) == 0;
  const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.c_str());
  if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) return cancel(lastCupsError());
  if (!readAll) return cancel("the PDF could not be read back");
  return job;
}

}  // namespace parprint
