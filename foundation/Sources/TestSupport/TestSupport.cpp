#include "TestSupport/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <system_error>

namespace pelora::testing {

std::optional<std::filesystem::path> sharedFixturesDirectory() {
  namespace fs = std::filesystem;
  std::vector<fs::path> candidates;
  if (const char* shared = std::getenv("PELORA_SHARED_DIR")) candidates.emplace_back(fs::path(shared) / "fixtures");
  candidates.emplace_back(fs::current_path() / ".." / "shared" / "fixtures");
  for (const auto& candidate : candidates) {
    std::error_code error;
    if (fs::is_directory(candidate, error)) return fs::weakly_canonical(candidate);
  }
  return std::nullopt;
}

TemporaryDirectory::TemporaryDirectory() {
  namespace fs = std::filesystem;
  std::random_device device;
  std::mt19937_64 generator(device());
  for (;;) {
    path_ = fs::temp_directory_path() / ("pelora-test-" + std::to_string(generator() % 1000000000ULL));
    std::error_code error;
    if (fs::create_directory(path_, error)) break;
  }
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (previous_)
    ::setenv(name_.c_str(), previous_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace pelora::testing
