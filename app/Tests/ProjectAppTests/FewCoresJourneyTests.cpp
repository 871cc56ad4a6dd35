// The real executable on a machine of one core and of two: its affinity is
// set before it starts, so the task pool, the proxy cache's fills and the
// threads of its libraries follow it, and the decodes it may run at once are
// as few. It opens a project none of whose photos has its proxies yet: the
// grid is shown, the regeneration makes every photo's proxies while the
// grid's cells are filled from them, and the quit that follows finds no work
// still running. Driven by the widget driver (WidgetDriver/).
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "JourneySupport.h"
#include "LargeProjectFixture/LargeProjectFixture.h"
#include "RecentUpdateCheck.h"
#include "TestSupport/TestSupport.h"
#include "WidgetDriver/DriverSteps.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using journey::AppRun;
using journey::firstCores;

constexpr std::int64_t kPhotos = 150;

std::string fileText(const fs::path& path) {
  std::ifstream file(path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct Case {
  const char* name;
  int cores;
  int decodes;  // the decodes at once the preferences allow
};

class FewCores : public ::testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() {
    fixture_ = std::make_unique<testing::TemporaryDirectory>();
    testing::LargeProjectOptions options;
    options.photos = kPhotos;
    package_ = testing::writeLargeProject(fixture_->path(), "Trial", options).package;
  }
  static void TearDownTestSuite() { fixture_.reset(); }

  static std::unique_ptr<testing::TemporaryDirectory> fixture_;
  static fs::path package_;
};

std::unique_ptr<testing::TemporaryDirectory> FewCores::fixture_;
fs::path FewCores::package_;

TEST_P(FewCores, TheWindowFillsItsGridMakesEveryProxyAndQuits) {
  const Case& c = GetParam();
  const auto cores = firstCores(c.cores);
  if (!cores) GTEST_SKIP() << "this process may use fewer than " << c.cores << " cores";
  testing::TemporaryDirectory temporary;
  const fs::path home = temporary.path();
  fs::create_directories(home / "config" / "Pelora");
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{"onboardingPending", false},
                        {"openTransferWhenCameraCardDetected", false},
                        {"imageProcessingConcurrency", c.decodes}}
             .dump();
  endtoend::recordRecentUpdateCheck(home);
  const fs::path package = home / "Projects" / "Trial.peloraproject";
  fs::create_directories(package.parent_path());
  fs::copy(package_, package, fs::copy_options::recursive);

  const fs::path stepsFile = home / "driver-steps.txt";
  const fs::path output = home / "application-output.txt";
  const std::string regenerated = "Proxy regeneration covered " + std::to_string(kPhotos) + " items";
  AppRun run;
  // The executable inherits the affinity of the thread that starts it.
  std::thread launcher([&] {
    ASSERT_EQ(::sched_setaffinity(0, sizeof *cores, &*cores), 0);
    run = journey::runWithDriver(PELORA_APP_PATH, PELORA_DRIVER_PLUGINS, home,
                                 {"show PhotoGridCollection", "await regenerated", "wait 300", "key Ctrl+Q"},
                                 "'" + package.string() + "'");
  });
  // A guard, not a timing: a regeneration that waits for ever ends here.
  bool ended = false;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
       !ended && std::chrono::steady_clock::now() < deadline;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ended = fileText(output).find(regenerated) != std::string::npos;
  }
  // Let go either way, so that the application quits.
  journey::releaseDriver(stepsFile, "regenerated");
  launcher.join();
  EXPECT_TRUE(ended) << "the regeneration never ended: " << journey::describe(run);
  ASSERT_TRUE(run.finished()) << journey::describe(run);
  EXPECT_EQ(run.exitCode(), 0) << journey::describe(run);
  EXPECT_EQ(run.output.find("still running at shutdown"), std::string::npos) << journey::describe(run);
  // Every photo's proxies were made.
  EXPECT_EQ(run.output.find("Proxy regeneration failed"), std::string::npos) << journey::describe(run);
}

INSTANTIATE_TEST_SUITE_P(OneAndTwo, FewCores,
                         ::testing::Values(Case{"OneCoreOneDecode", 1, 1}, Case{"OneCoreTwoDecodes", 1, 2},
                                           Case{"TwoCoresTwoDecodes", 2, 2}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pelora
