// The report of a fatal error and the decisions that follow from its key.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/run_error.h"
#include "console/text.h"

namespace console {

// The whole report as code page 437 bytes: CR LF, the message, the location where the key asks for
// one (below 0x9800: errors and fatal conditions, not start-up failures), CR LF; or, for a low-level
// failure, CR LF, "Laufzeitfehler " and the code text.
Text ReportText(uint16_t key, std::string_view module_name, CallSite site);

// Whether the closing steps ask for a key (only if someone is watching: the caller checks that).
bool WantsKeyPrompt(uint16_t key);

// CR LF and the prompt; the CR LF after the key is written by the caller once the key came.
Text KeyPromptText();

}  // namespace console
