/*
 * Passes journal messages to the process-wide syslog connection.
 */
#include "platform/posix/syslog_journal.h"

#include <syslog.h>

#include <string>

namespace platform {

// openlog may keep the pointer itself, so programName must outlive the journal.
SyslogJournal::SyslogJournal(const char* programName) { ::openlog(programName, LOG_PID | LOG_NDELAY, LOG_USER); }

SyslogJournal::~SyslogJournal() { ::closelog(); }

void SyslogJournal::write(Level level, std::string_view message) {
  const int priority = level == Level::error ? LOG_ERR : level == Level::warning ? LOG_WARNING : LOG_NOTICE;
  // The copy supplies the terminating null that %s needs.
  const std::string line(message);
  ::syslog(priority, "%s", line.c_str());
}

}  // namespace platform
