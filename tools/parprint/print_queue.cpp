/*
 * Looks up a CUPS print queue and sends it PDF documents as jobs. lookUp and send both go through
 * connect, which opens the connection at first use and leaves it in http_ for later calls until
 * the destructor closes it. lookUp starts from what CUPS lists for the destination, then prefers
 * the printer's own answers where it gets them. send creates a job, streams the file into it and
 * cancels the job if a later step fails.
 */
#include "tools/parprint/print_queue.h"

#include <cups/cups.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace parprint {
namespace {

using platform::Status;

// How long the print service may take to answer the connection.
constexpr int connectMilliseconds = 5000;

// CUPS keeps only the latest error, so this must be read before another CUPS call can replace it.
std::string lastCupsError() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "the print service gave no reason";
}

// Tries the print service's address first, for the system's own reason when
// it is not there.
Status reachService() {
  // The socket opened here is only a probe and is closed again; connect makes the lasting
  // connection afterwards.
  const std::string port = std::to_string(ippPort());
  http_addrlist_t* addresses = httpAddrGetList(cupsServer(), AF_UNSPEC, port.c_str());
  if (addresses == nullptr) {
    return Status::failure(std::string("the CUPS server ") + cupsServer() + " cannot be found");
  }
  int socket = -1;
  // Cleared so that an error from an earlier call is not taken for the reason, and saved below
  // before freeing the list can change it.
  errno = 0;
  http_addrlist_t* reached = httpAddrConnect2(addresses, &socket, connectMilliseconds, nullptr);
  const int error = errno;
  httpAddrFreeList(addresses);
  if (reached == nullptr) {
    // CUPS gives "host is down" for every address that did not answer.
    const bool told = error != 0 && error != EHOSTDOWN;
    return Status::failure(std::string("CUPS is not running or cannot be reached") +
                           (told ? std::string(": ") + std::strerror(error) : std::string()));
  }
  httpAddrClose(nullptr, socket);
  return {};
}

std::string text(ipp_t* response, const char* name) {
  // IPP_TAG_ZERO matches any type of value, so the same helper reads texts and keywords. Only the
  // first value is returned, and a missing attribute gives an empty string.
  ipp_attribute_t* found = ippFindAttribute(response, name, IPP_TAG_ZERO);
  const char* value = found != nullptr ? ippGetString(found, 0, nullptr) : nullptr;
  return value != nullptr ? value : "";
}

// The state's reasons worth telling, "paused" or "media-jam-error": those
// other than "none" and the queue's own reports on itself.
std::string stateReasons(ipp_t* response) {
  ipp_attribute_t* found = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD);
  std::string reasons;
  for (int i = 0; found != nullptr && i < ippGetCount(found); ++i) {
    const char* reason = ippGetString(found, i, nullptr);
    if (reason == nullptr || std::strcmp(reason, "none") == 0) continue;
    if (!reasons.empty()) reasons += ", ";
    reasons += reason;
  }
  return reasons;
}

}  // namespace

PrintQueue::PrintQueue(std::string name) : name_(std::move(name)) {}

PrintQueue::~PrintQueue() {
  if (http_ != nullptr) httpClose(http_);
}

Status PrintQueue::connect() {
  // An open connection is used again without probing the service a second time.
  if (http_ != nullptr) return {};
  if (Status reached = reachService(); !reached) return reached;
  http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectMilliseconds, nullptr);
  if (http_ == nullptr) return Status::failure("CUPS is not running or cannot be reached");
  return {};
}

platform::Result<QueueState> PrintQueue::lookUp() {
  if (const Status connected = connect(); !connected) return connected;
  cups_dest_t* dest = cupsGetNamedDest(http_, name_.c_str(), nullptr);
  if (dest == nullptr) return Status::failure("there is no such print queue");
  const auto option = [&](const char* name) {
    const char* value = cupsGetOption(name, dest->num_options, dest->options);
    return std::string(value != nullptr ? value : "");
  };
  QueueState state;
  // A missing option counts as accepting; only a plain "false" says otherwise.
  state.accepting = option("printer-is-accepting-jobs") != "false";
  // The option holds the IPP state as text, and 5 is the stopped state, IPP_PSTATE_STOPPED.
  state.stopped = option("printer-state") == "5";
  uri_ = option("printer-uri-supported");
  // The values were copied into strings above, so nothing points into dest any more.
  cupsFreeDests(1, dest);

  // Without an address the printer cannot be asked, so the destination's values stand. They also
  // stand when the request below gets no response.
  if (uri_.empty()) return state;
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri_.c_str());
  static const char* const wanted[] = {"printer-state-message", "printer-state-reasons", "media-default",
                                       "printer-state", "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(std::size(wanted)), nullptr, wanted);
  // cupsDoRequest frees the request itself, which leaves only the response to delete.
  if (ipp_t* response = cupsDoRequest(http_, request, "/")) {
    state.reason = text(response, "printer-state-message");
    // The printer's message comes first; the state keywords are used only when it is empty.
    if (state.reason.empty()) state.reason = stateReasons(response);
    state.media = text(response, "media-default");
    if (ipp_attribute_t* found = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
      state.stopped = ippGetInteger(found, 0) == IPP_PSTATE_STOPPED;
    }
    if (ipp_attribute_t* found = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN)) {
      state.accepting = ippGetBoolean(found, 0) != 0;
    }
    ippDelete(response);
  }
  return state;
}

platform::Result<int> PrintQueue::send(const std::string& title, int copies, std::FILE* pdf) {
  // Rewinding comes before the job is created, so a failure here leaves no job in the queue.
  if (std::fseek(pdf, 0, SEEK_SET) != 0) return Status::failure("the PDF could not be read back");
  if (const Status connected = connect(); !connected) return connected;
  cups_option_t* options = nullptr;
  int count = 0;
  if (copies > 1) count = cupsAddOption("copies", std::to_string(copies).c_str(), count, &options);
  const int job = cupsCreateJob(http_, name_.c_str(), title.c_str(), count, options);
  cupsFreeOptions(count, options);
  // CUPS gives 0 for a job it could not create, so a number returned at the end is never 0.
  if (job == 0) return Status::failure(lastCupsError());
  // From here on a job exists, so each failure must remove it. The reason is fetched as the
  // argument, before cupsCancelJob2 can change the last error.
  const auto cancel = [&](std::string why) {
    cupsCancelJob2(http_, name_.c_str(), job, 0);
    return Status::failure(std::move(why));
  };
  // The final 1 marks this as the job's last document, so CUPS need not wait for more.
  if (cupsStartDocument(http_, name_.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    return cancel(lastCupsError());
  }
  std::array<char, 65536> buffer;
  bool written = true;
  std::size_t n = 0;
  // Testing written first stops the reading as soon as the service refuses a block.
  while (written && (n = std::fread(buffer.data(), 1, buffer.size(), pdf)) > 0) {
    written = cupsWriteRequestData(http_, buffer.data(), n) == HTTP_STATUS_CONTINUE;
  }
  const bool readAll = std::ferror(pdf) == 0;
  // Called even after a failed write, to end the request begun by cupsStartDocument.
  const ipp_status_t finished = cupsFinishDocument(http_, name_.c_str());
  // IPP status codes up to this one mean success; higher ones are errors.
  if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) return cancel(lastCupsError());
  // The service may have accepted a document that was cut short by a read error, so that job is
  // cancelled too.
  if (!readAll) return cancel("the PDF could not be read back");
  return job;
}

}  // namespace parprint
