#include "TestSupport/FileModes.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace pelora::testing {

namespace {

namespace fs = std::filesystem;

// The child writes "ran" here, so that a filter that matched nothing (and
// passes) cannot pass for the test.
constexpr const char* kRanMarker = "PELORA_FILE_MODES_TEST_RAN";

// What the child writes there when file modes bind it neither: it then
// skips, and never runs the test in a child of its own.
constexpr const char* kUnboundMarker = "unbound";

constexpr unsigned long long kOverridePowers = (1ull << 1) | (1ull << 2);  // CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH
// CAP_SETPCAP: without it setpriv leaves the bounding set as it is, and says
// nothing of it.
constexpr unsigned long long kBoundingSetPower = 1ull << 8;

std::optional<unsigned long long> effectiveCapabilities() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  return std::nullopt;
}

// The marker file this process was handed as the child of a test, if it is
// one.
const char* childMarker() {
  const char* marker = std::getenv(kRanMarker);
  return marker != nullptr && *marker != '\0' ? marker : nullptr;
}

std::string markerText(const fs::path& marker) {
  std::ifstream in(marker);
  std::string text;
  std::getline(in, text);
  return text;
}

std::optional<std::string> setprivProgram() {
  for (const char* candidate : {"/usr/bin/setpriv", "/bin/setpriv"}) {
    if (::access(candidate, X_OK) == 0) return std::string(candidate);
  }
  return std::nullopt;
}

// This process's environment for the child, without what would make its
// run of the test program run other tests or write this one's reports.
std::vector<std::string> childEnvironment(const std::string& marker) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (text.starts_with("GTEST_") || text.starts_with(std::string(kRanMarker) + "=")) continue;
    entries.emplace_back(text);
  }
  entries.push_back(std::string(kRanMarker) + "=" + marker);
  return entries;
}

}  // namespace

bool fileModesBind() {
  const auto capabilities = effectiveCapabilities();
  return capabilities && (*capabilities & kOverridePowers) == 0;
}

namespace {

// Runs the current test again in a child of this test program without the
// powers that override file modes.
FileModesRun runCurrentTestInChild() {
  const auto capabilities = effectiveCapabilities();
  const auto setpriv = setprivProgram();
  if (!setpriv || !capabilities || (*capabilities & kBoundingSetPower) == 0) return FileModesRun::impossible;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return FileModesRun::impossible;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return FileModesRun::impossible;
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const fs::path marker = fs::temp_directory_path() / ("file-modes-" + std::to_string(::getpid()) + "-" + test->name());
  fs::remove(marker, error);

  // Taken from the inheritable set as well: where it holds them (as some
  // container runtimes leave it), a program run as root gets them back.
  std::vector<std::string> arguments{*setpriv,
                                     "--bounding-set",
                                     "-dac_override,-dac_read_search",
                                     "--inh-caps",
                                     "-dac_override,-dac_read_search",
                                     "--",
                                     program.string(),
                                     "--gtest_filter=" + name,
                                     "--gtest_also_run_disabled_tests"};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = childEnvironment(marker.string());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return FileModesRun::impossible;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const std::string said = markerText(marker);
  fs::remove(marker, error);
  if (said == kUnboundMarker) return FileModesRun::impossible;
  // A child that never reached the test fails it: it must not pass unrun.
  return said == "ran" && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? FileModesRun::passedInChild
                                                                        : FileModesRun::failedInChild;
}

}  // namespace

FileModesRun runWhereFileModesBind() {
  const char* marker = childMarker();
  if (fileModesBind()) {
    if (marker != nullptr) std::ofstream(marker) << "ran";
    return FileModesRun::here;
  }
  if (marker != nullptr) {
    std::ofstream(marker) << kUnboundMarker;
    return FileModesRun::impossible;
  }
  return runCurrentTestInChild();
}

void giveToAnotherUser(const fs::path& path, fs::perms mode) {
  if (::geteuid() == 0 && ::lchown(path.c_str(), otherUserID, otherUserID) != 0)
    throw fs::filesystem_error("cannot give the item to another user", path,
                               std::error_code(errno, std::generic_category()));
  fs::permissions(path, mode);
}

}  // namespace pelora::testing
