// Helpers shared by the tests of every module.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "TestSupport/CommonAssertions.h"

namespace pelora::testing {

// The read-only fixtures folder (../shared/fixtures beside the checkout), or
// nothing when it is absent; tests then skip with a message.
std::optional<std::filesystem::path> sharedFixturesDirectory();

// The folder a test process writes its scratch files in, below the
// system's temporary folder: the test main makes it before the first test
// and points $TMPDIR (and gtest's $TEST_TMPDIR) at it, so that every
// temporary file of the run lands there, and removes it with all it holds
// when the process ends. A process that died before then (a watchdog, a
// crash) leaves its folder behind; the next run removes it. Empty before
// `beginTestRunDirectory`.
const std::filesystem::path& testRunDirectory();
// Made once per process; later calls do nothing.
void beginTestRunDirectory();
// Removes the folder; safe to call again, and from a thread about to end the
// process.
void removeTestRunDirectory();

// The folder widget grabs of tests are written to: $PELORA_TEST_GRABS when
// it names one, else nothing, and tests then write no picture at all.
std::optional<std::filesystem::path> testGrabsDirectory();

// The threads of this process now, as the kernel counts them.
std::size_t processThreadCount();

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
