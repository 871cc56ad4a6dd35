// Figures of this process as the kernel keeps them in /proc/self/status.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace pelora::bench {

// One field of /proc/self/status ("Threads", "VmHWM", "VmRSS") as a number
// (kB for sizes); 0 when absent.
inline std::int64_t statusField(const char* name) {
  std::ifstream status("/proc/self/status");
  const std::string prefix = std::string(name) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream fields(line.substr(prefix.size()));
    std::int64_t value = 0;
    fields >> value;
    return value;
  }
  return 0;
}

}  // namespace pelora::bench
