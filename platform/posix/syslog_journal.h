// The journal through syslog(3), which systemd's journal receives.
#pragma once

#include "platform/journal.h"

namespace platform {

class SyslogJournal : public Journal {
 public:
  // The program's name heads every line.
  explicit SyslogJournal(const char* programName);
  ~SyslogJournal() override;
  void write(Level level, std::string_view message) override;
};

}  // namespace platform
