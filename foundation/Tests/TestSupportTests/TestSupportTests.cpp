// What the test main promises every test: its temporary files live in a
// folder of the run's own that goes away with the process (and with a
// process that died, at the next run), pictures are written only where
// asked for, and no host but the loopback address is reached.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "IssueReporting/IssueReporting.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRefusal = "tests reach no host but the loopback address";

TEST(TestRunDirectory, HoldsEveryTemporaryFolderOfTheRun) {
  const fs::path& run = testing::testRunDirectory();
  ASSERT_FALSE(run.empty());
  EXPECT_TRUE(fs::is_directory(run));
  EXPECT_EQ(run.filename().string().rfind("pelora-test-run-" + std::to_string(::getpid()) + "-", 0), 0u) << run;
  EXPECT_EQ(fs::temp_directory_path(), run);
  EXPECT_EQ(fs::path(::testing::TempDir()), run / "");
  testing::TemporaryDirectory scratch;
  EXPECT_EQ(scratch.path().parent_path(), run);
}

// The executable itself, run again with `base` as its system's temporary
// folder and no test to run.
int runSelfBelow(const fs::path& base) {
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "TMPDIR='" + base.string() + "' '" + self + "' --gtest_filter=-* >/dev/null 2>&1";
  return std::system(command.c_str());
}

TEST(TestRunDirectory, IsRemovedAtExitAndWhatAnEndedRunLeftIsRemovedByTheNext) {
  testing::TemporaryDirectory base;
  long pidMax = 4194304;
  std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
  // No process has a number above the system's largest.
  const fs::path ended = base.path() / ("pelora-test-run-" + std::to_string(pidMax + 1) + "-7");
  const fs::path running = base.path() / ("pelora-test-run-" + std::to_string(::getpid()) + "-7");
  const fs::path other = base.path() / "pelora-test-run-notes";
  for (const auto& folder : {ended, running, other}) fs::create_directories(folder / "inside");

  const int status = runSelfBelow(base.path());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  std::set<fs::path> left;
  for (const auto& entry : fs::directory_iterator(base.path())) left.insert(entry.path());
  EXPECT_EQ(left, (std::set<fs::path>{other, running})) << "the child's own folder and the ended run's are gone";
}

// A suite whose set-up cannot be made, run only by the test below in a
// child of its own.
class DISABLED_UnwritableFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { throw std::runtime_error("cannot write the fixture: No space left on device"); }
};

TEST_F(DISABLED_UnwritableFixture, Runs) { SUCCEED(); }
TEST_F(DISABLED_UnwritableFixture, RunsToo) { SUCCEED(); }

// Such a suite's tests fail rather than pass as skipped: CTest takes a run
// that printed "[  SKIPPED ]" for skipped whatever it returned.
TEST(FailedSuiteSetUp, FailsEachTestOfTheSuiteRatherThanSkippingIt) {
  testing::TemporaryDirectory folder;
  const fs::path output = folder.path() / "output.txt";
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self +
                              "' --gtest_also_run_disabled_tests --gtest_filter='DISABLED_UnwritableFixture.*' >'" +
                              output.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream file(output);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_NE(WEXITSTATUS(status), 0) << text;
  EXPECT_NE(text.find("No space left on device"), std::string::npos) << text;
  for (const char* test : {"Runs", "RunsToo"})
    EXPECT_NE(text.find(std::string("[  FAILED  ] DISABLED_UnwritableFixture.") + test + " "), std::string::npos)
        << test << "\n" << text;
  EXPECT_EQ(text.find("[  SKIPPED ]"), std::string::npos) << text;
}

TEST(TestGrabsDirectory, IsTheNamedFolderOrNone) {
  {
    testing::ScopedEnvironmentVariable unset("PELORA_TEST_GRABS", "");
    EXPECT_EQ(testing::testGrabsDirectory(), std::nullopt);
  }
  testing::TemporaryDirectory folder;
  testing::ScopedEnvironmentVariable grabs("PELORA_TEST_GRABS", (folder.path() / "grabs").string());
  EXPECT_EQ(testing::testGrabsDirectory(), folder.path() / "grabs");
  EXPECT_TRUE(fs::is_directory(folder.path() / "grabs"));
}

struct Resolution {
  const char* host;
  bool allowed;
};

TEST(NetworkGuard, OnlyLoopbackNamesResolve) {
  for (const Resolution& c : {Resolution{"127.0.0.1", true}, Resolution{"::1", true}, Resolution{"localhost", true},
                              Resolution{"127.1.2.3", true}, Resolution{"updates.example.com", false},
                              Resolution{"10.0.0.1", false}, Resolution{"::ffff:8.8.8.8", false}}) {
    ExpectedIssues refused(kRefusal);
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int status = ::getaddrinfo(c.host, "80", &hints, &found);
    if (found) ::freeaddrinfo(found);
    EXPECT_EQ(status == 0, c.allowed) << c.host << ": " << ::gai_strerror(status);
    EXPECT_EQ(refused.matched(), c.allowed ? 0 : 1) << c.host;
  }
}

// libcurl resolves on a thread of its own, through the shared C library: the
// guard is in its way too.
TEST(NetworkGuard, RefusesALibcurlRequestToAnotherHost) {
  ExpectedIssues refused(kRefusal);
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  ASSERT_TRUE(curl);
  curl_easy_setopt(curl.get(), CURLOPT_URL, "http://feed.example.com/appcast.xml");
  curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT, 5L);
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  EXPECT_EQ(curl_easy_perform(curl.get()), CURLE_COULDNT_RESOLVE_HOST);
  EXPECT_EQ(refused.matched(), 1);
}

}  // namespace
}  // namespace pelora
