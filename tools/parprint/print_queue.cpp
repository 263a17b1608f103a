#include "tools/parprint/print_queue.h"

#include <cups/cups.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace parprint {
namespace {

using platform::Status;

// How long the print service may take to answer the connection.
constexpr int connectMilliseconds = 5000;

std::string lastCupsError() {
  const char* text = cupsLastErrorString();
  return text != nullptr && *text != '\0' ? text : "the print service gave no reason";
}

// Tries the print service's address first, for the system's own reason when
// it is not there.
Status reachService() {
  const std::string port = std::to_string(ippPort());
  http_addrlist_t* addresses = httpAddrGetList(cupsServer(), AF_UNSPEC, port.c_str());
  if (addresses == nullptr) {
    return Status::failure(std::string("the CUPS server ") + cupsServer() + " cannot be found");
  }
  int socket = -1;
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

// What the queue's keeper said when stopping it or refusing jobs.
std::string stateMessage(http_t* http, const std::string& uri) {
  if (uri.empty()) return {};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-state-message");
  ipp_t* response = cupsDoRequest(http, request, "/");
  std::string message;
  if (response != nullptr) {
    if (ipp_attribute_t* found = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT)) {
      const char* text = ippGetString(found, 0, nullptr);
      if (text != nullptr) message = text;
    }
    ippDelete(response);
  }
  return message;
}

}  // namespace

platform::Result<int> sendToQueue(const std::string& queue, const std::string& title, std::FILE* pdf) {
  if (std::fseek(pdf, 0, SEEK_SET) != 0) return Status::failure("the PDF could not be read back");
  if (const Status reached = reachService(); !reached) return reached;
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectMilliseconds, nullptr);
  if (http == nullptr) return Status::failure("CUPS is not running or cannot be reached");
  struct Closer {
    http_t* http;
    ~Closer() { httpClose(http); }
  } closer{http};

  cups_dest_t* dest = cupsGetNamedDest(http, queue.c_str(), nullptr);
  if (dest == nullptr) return Status::failure("there is no such print queue");
  const auto option = [&](const char* name) {
    const char* value = cupsGetOption(name, dest->num_options, dest->options);
    return std::string(value != nullptr ? value : "");
  };
  const bool accepting = option("printer-is-accepting-jobs") != "false";
  const bool stopped = option("printer-state") == "5";
  const std::string uri = option("printer-uri-supported");
  cupsFreeDests(1, dest);
  if (!accepting) {
    const std::string why = stateMessage(http, uri);
    return Status::failure("the queue takes no jobs" + (why.empty() ? std::string() : ": " + why));
  }
  if (stopped) {
    const std::string why = stateMessage(http, uri);
    std::fprintf(stderr, "parprint: queue %s is stopped%s; the job waits until it is started again\n", queue.c_str(),
                 why.empty() ? "" : (" (" + why + ")").c_str());
  }

  const int job = cupsCreateJob(http, queue.c_str(), title.c_str(), 0, nullptr);
  if (job == 0) return Status::failure(lastCupsError());
  const auto cancel = [&](std::string why) {
    cupsCancelJob2(http, queue.c_str(), job, 0);
    return Status::failure(std::move(why));
  };
  if (cupsStartDocument(http, queue.c_str(), job, title.c_str(), CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
    return cancel(lastCupsError());
  }
  std::array<char, 65536> buffer;
  bool written = true;
  std::size_t n = 0;
  while (written && (n = std::fread(buffer.data(), 1, buffer.size(), pdf)) > 0) {
    written = cupsWriteRequestData(http, buffer.data(), n) == HTTP_STATUS_CONTINUE;
  }
  const bool readAll = std::ferror(pdf) == 0;
  const ipp_status_t finished = cupsFinishDocument(http, queue.c_str());
  if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) return cancel(lastCupsError());
  if (!readAll) return cancel("the PDF could not be read back");
  return job;
}

}  // namespace parprint
