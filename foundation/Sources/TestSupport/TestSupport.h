// Helpers shared by the tests of every module.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport/CommonAssertions.h"

namespace pelora::testing {

// The read-only fixtures folder (../shared/fixtures beside the checkout), or
// nothing when it is absent; tests then skip with a message.
std::optional<std::filesystem::path> sharedFixturesDirectory();

// A fresh, empty directory removed when the object dies.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for its lifetime, then puts back the value it
// had (or unsets it), even when the test fails early.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::string& value);
  ~ScopedEnvironmentVariable();
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace pelora::testing

// Skips the current test when the shared fixtures are absent; otherwise
// declares `fixtures` as their folder.
#define PELORA_REQUIRE_SHARED_FIXTURES(fixtures)                                  \
  auto fixtures##Optional = ::pelora::testing::sharedFixturesDirectory();        \
  if (!fixtures##Optional) GTEST_SKIP() << "shared fixtures folder not found";   \
  const std::filesystem::path fixtures = *fixtures##Optional
