// Print jobs on a CUPS print queue.
#pragma once

#include <cstdio>
#include <string>

#include "platform/result.h"

// CUPS's own name for its connection, so that this header needs none of CUPS's.
typedef struct _http_s http_t;  // NOLINT(bugprone-reserved-identifier)

namespace parprint {

// A queue as it was when it was looked up.
struct QueueState {
  bool accepting = true;  // it takes jobs
  bool stopped = false;   // it keeps them without printing (stopped or paused)
  // What its keeper said when stopping it or refusing jobs, else the state's
  // reasons ("paused"); empty when there is nothing to say.
  std::string reason;
  std::string media;  // its default paper, such as "iso_a4_210x297mm"; may be empty
};

// One queue of the print service the CUPS client is set up for
// (CUPS_SERVER, client.conf, the local server), reached once.
class PrintQueue {
 public:
  explicit PrintQueue(std::string name);
  ~PrintQueue();
  PrintQueue(const PrintQueue&) = delete;
  PrintQueue& operator=(const PrintQueue&) = delete;

  const std::string& name() const { return name_; }

  // Reaches the print service and looks the queue up; why not when the
  // service cannot be reached or has no such queue.
  platform::Result<QueueState> lookUp();

  // Sends the PDF document read from the start of pdf to the queue as one
  // job with the title, in copies (1 to 99); the queue's number for the
  // job, or why the queue refused or failed it.
  platform::Result<int> send(const std::string& title, int copies, std::FILE* pdf);

 private:
  platform::Status connect();

  std::string name_;
  std::string uri_;
  http_t* http_ = nullptr;
};

}  // namespace parprint
