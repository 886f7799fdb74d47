// What the console does the same way on every platform.
#include "console/host/console.h"

namespace console {

void Console::AwaitKeystroke() { AwaitKey(*this); }

}  // namespace console
