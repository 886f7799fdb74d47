// Included by every host header: only the host layer and the programs' main functions see them, never
// the pure core (the host target defines the mark for what links it).
#pragma once

#ifndef QUA_HOST_LAYER
#error "a host header included outside the host layer; only code that links console_host may"
#endif
