// The process's peak resident memory, for tests that bound what an
// operation may take.
#pragma once

#include <cstdint>

namespace pelora::testing {

// The peak resident memory in bytes (Linux's VmHWM), since the process
// started or since the last `resetPeakResidentMemory`; 0 where the system
// does not tell.
std::int64_t peakResidentMemory();

// Lowers the peak to the memory resident now, so that a test measures only
// its own peak; false where the system does not allow it.
bool resetPeakResidentMemory();

}  // namespace pelora::testing
