// Commands the benchmarks run to set up their folders (cp of a corpus).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pelora::bench {

// Runs `command` through the shell; throws when it fails.
inline void run(const std::string& command) {
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
}

// `path` quoted for the shell (the benchmarks' own folders, which hold no quote).
inline std::string shellQuoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace pelora::bench
