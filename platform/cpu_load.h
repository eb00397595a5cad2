// How busy the machine's cores are, for work that may take several threads.
//
// Any thread may call it; it reads the system's counters and keeps nothing.
#pragma once

#include <cstdint>

namespace kestrune::platform {

// The cores this process may run on that no other task wants at this moment:
// those cores less the tasks of the whole system that are running or ready
// to run, the calling thread not counted; 0 when they are all wanted. The
// cores this process may run on when the counters cannot be read.
int32_t IdleCores();

}  // namespace kestrune::platform
