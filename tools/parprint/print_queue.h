// Print jobs on a CUPS print queue.
#pragma once

#include <cstdio>
#include <string>

#include "platform/result.h"

namespace parprint {

// Sends the PDF document read from the start of pdf to the queue as one
// job with the title; the queue's number for the job, or why the queue
// refused or failed it. The print service is the one the CUPS client is set
// up for (CUPS_SERVER, client.conf, the local server).
platform::Result<int> sendToQueue(const std::string& queue, const std::string& title, std::FILE* pdf);

}  // namespace parprint
