// The club view kept fresh: read from the club folder as one state under
// the shared records lock (as the backup reads it, so never a half-written
// record), and read again when inotify tells that a file of the folder
// changed. A folder on a network file system, whose other computers'
// writes inotify does not see, is also read again every half minute.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/parweb/club_view.h"
#include "tools/parweb/server/read_only_files.h"

namespace parweb {

class ClubSource {
 public:
  // log receives a line for each problem and each reading after a change.
  ClubSource(std::string folder, std::function<void(const std::string&)> log);
  ~ClubSource();
  ClubSource(const ClubSource&) = delete;
  ClubSource& operator=(const ClubSource&) = delete;

  // Reads the folder now; on failure the view read last stays.
  platform::Status load();
  // Starts watching the folder in a thread of its own.
  platform::Status watch();
  std::shared_ptr<const ClubView> current() const;

 private:
  void run();
  // Reads the events waiting: true when one tells of a change of a file
  // the view is made of.
  bool changeSeen();

  ReadOnlyFiles files_;
  std::function<void(const std::string&)> log_;
  mutable std::mutex mutex_;
  std::shared_ptr<const ClubView> view_;
  int inotify_ = -1;
  int stop_ = -1;  // an eventfd that ends the watch
  std::thread thread_;
};

}  // namespace parweb
