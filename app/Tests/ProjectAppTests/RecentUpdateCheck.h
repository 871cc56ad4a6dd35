// The application checks its release feed in the background at launch, at
// most once a day. Tests reach no host but the loopback address, so a home
// that a test launches the application in records a check made a moment ago,
// and the launch leaves the feed alone. Checks asked for by a test go to a
// feed of its own (SoftwareUpdaterTests).
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iomanip>

namespace pelora::endtoend {

inline void recordRecentUpdateCheck(const std::filesystem::path& home) {
  const std::filesystem::path file = home / "state" / "Pelora" / "last-update-check";
  std::filesystem::create_directories(file.parent_path());
  // The record counts seconds from 2001-01-01, 978307200 s after 1970's.
  const double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::ofstream(file) << std::setprecision(17) << now - 978307200.0 << "\n";
}

}  // namespace pelora::endtoend
