// The operator's record on the platform's system log: syslog(3) on POSIX, nothing on Windows.
#pragma once

#include "console/host/host_only.h"
#include "console/operator_record.h"

namespace console {

// Sends one line under the program's name; a log that is not there loses the line, and the program
// goes on as before.
void WriteToSystemLog(const char* program_name, const RecordLine& line);

}  // namespace console
