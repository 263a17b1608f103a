// A program run in a pseudo-terminal of 80 x 25 cells: its output is read
// and its end awaited on threads of their own, which call a wake-up
// function so that the caller can sleep until something happens.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/result.h"

namespace parscreen {

class ProgramInPty {
 public:
  explicit ProgramInPty(std::function<void()> wake) : wake_(std::move(wake)) {}
  ~ProgramInPty();  // ends the program if it still runs
  ProgramInPty(const ProgramInPty&) = delete;
  ProgramInPty& operator=(const ProgramInPty&) = delete;

  // Starts the program (argv[0] is its path) with TERM set to term. Fails,
  // with the reason, when no pseudo-terminal can be had.
  platform::Status start(const std::vector<std::string>& argv, const std::string& term);

  // What the program wrote since the last call.
  std::string takeOutput();
  bool outputWaiting() const;
  // Sends bytes as typed input; bytes that do not fit while the program
  // reads nothing are dropped, as a full keyboard buffer drops keys.
  void send(std::string_view bytes);
  // The program's exit status (128 + the signal when a signal ended it),
  // once it has ended.
  std::optional<int> exitStatus() const;
  // Asks the program to end (SIGTERM to its process group), waits for it
  // up to the grace time, then kills it. Returns the exit status.
  int end(std::chrono::milliseconds grace = std::chrono::milliseconds(3000));

  pid_t pid() const { return pid_; }

 private:
  void readOutput();
  void awaitEnd();
  bool stopRequested() const;

  std::function<void()> wake_;
  int master_ = -1;
  int stopRead_ = -1;  // the read end of the pipe that stops the reader
  int stopWrite_ = -1;
  pid_t pid_ = -1;
  std::thread reader_;
  std::thread reaper_;
  mutable std::mutex mutex_;
  std::condition_variable drained_;
  std::condition_variable ended_;
  std::string output_;
  std::optional<int> status_;
};

}  // namespace parscreen
