// The record through syslog(3): the password's lines to authpriv, as login's are, the rest to user.
#include "console/host/system_log.h"

#include <syslog.h>

namespace console {

namespace {

int PriorityOf(const RecordLine& line) {
  int facility = LOG_USER;
  switch (line.facility) {
    case RecordFacility::kAuthentication:
      facility = LOG_AUTHPRIV;
      break;
    case RecordFacility::kUser:
      break;
  }
  switch (line.severity) {
    case RecordSeverity::kError:
      return facility | LOG_ERR;
    case RecordSeverity::kNotice:
      return facility | LOG_NOTICE;
    case RecordSeverity::kInfo:
      return facility | LOG_INFO;
  }
  return facility | LOG_INFO;
}

}  // namespace

void WriteToSystemLog(const char* program_name, const RecordLine& line) {
  // Opened at the first line; glibc's socket is close-on-exec, so no command inherits it.
  static const bool opened = (openlog(program_name, LOG_PID, LOG_USER), true);
  static_cast<void>(opened);
  syslog(PriorityOf(line), "%s", line.text.c_str());
}

}  // namespace console
