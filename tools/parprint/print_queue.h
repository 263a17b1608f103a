// Print jobs on a CUPS print queue.
#pragma once

#include <cstdio>
#include <string>

namespace parprint {

struct JobResult {
  bool sent = false;
  int job = 0;         // the queue's number for the job
  std::string reason;  // why the queue refused or failed the job
};

// Sends the PDF document read from the start of pdf to the queue as one
// job with the title. The print service is the one the CUPS client is set
// up for (CUPS_SERVER, client.conf, the local server).
[[nodiscard]] JobResult sendToQueue(const std::string& queue, const std::string& title, std::FILE* pdf);

}  // namespace parprint
