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

constexpr unsigned long long kOverridePowers = (1ull << 1) | (1ull << 2);  // CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH

std::optional<unsigned long long> effectiveCapabilities() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("CapEff:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  return std::nullopt;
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

std::optional<bool> runCurrentTestWhereFileModesBind() {
  const auto setpriv = setprivProgram();
  if (!setpriv) return std::nullopt;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (test == nullptr) return std::nullopt;
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const fs::path marker = fs::temp_directory_path() / ("file-modes-" + std::to_string(::getpid()) + "-" + test->name());
  fs::remove(marker, error);

  std::vector<std::string> arguments{*setpriv, "--bounding-set", "-dac_override,-dac_read_search", "--",
                                     program.string(), "--gtest_filter=" + name, "--gtest_also_run_disabled_tests"};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = childEnvironment(marker.string());
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  pid_t child = 0;
  if (::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return std::nullopt;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  const bool ran = fs::exists(marker, error);
  fs::remove(marker, error);
  return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void noteTestRanWhereFileModesBind() {
  if (const char* marker = std::getenv(kRanMarker); marker != nullptr && *marker != '\0') std::ofstream(marker) << "ran";
}

void giveToAnotherUser(const fs::path& path, fs::perms mode) {
  if (::geteuid() == 0 && ::lchown(path.c_str(), otherUserID, otherUserID) != 0)
    throw fs::filesystem_error("cannot give the item to another user", path,
                               std::error_code(errno, std::generic_category()));
  fs::permissions(path, mode);
}

}  // namespace pelora::testing
