/*
 * Reads this process's peak from the kernel's status text and lowers it with a write under /proc,
 * so both functions cover all threads of the process together.
 */
#include "TestSupport/PeakMemory.h"

#include <fstream>
#include <sstream>
#include <string>

namespace pelora::testing {

std::int64_t peakResidentMemory() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with("VmHWM:")) continue;
    std::istringstream fields(line.substr(6));
    std::int64_t kibibytes = 0;
    // The kernel's kB are 1024 bytes: a field of 2048 answers 2097152.
    if (fields >> kibibytes) return kibibytes * 1024;
  }
  return 0;
}

bool resetPeakResidentMemory() {
  // "5" sets the high-water mark to the resident size now.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return static_cast<bool>(clear);
}

}  // namespace pelora::testing
