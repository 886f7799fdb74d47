// No record on Windows: the event log shows a line readably only for a message source registered by
// an installer, and the ZIP has none.
#include "console/host/system_log.h"

namespace console {

void WriteToSystemLog(const char* /*program_name*/, const RecordLine& /*line*/) {}

}  // namespace console
