// The application's main queue: jobs queued from other threads while the
// application object goes away.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "FeatureStoreQt/QtMainQueue.h"

namespace pelora {
namespace {

// The rounds, in the process of the death test.
[[noreturn]] void queueWhileApplicationsGoAway() {
  for (int round = 0; round < 200; ++round) {
    int argc = 1;
    char name[] = "QtMainQueueTests";
    char* argv[] = {name, nullptr};
    auto application = std::make_unique<QCoreApplication>(argc, argv);
    const auto queue = QtMainQueue::make();
    std::atomic<bool> stop{false};
    std::atomic<int> queued{0};
    std::thread poster([&] {
      while (!stop.load()) {
        queue->enqueue([] {});
        queued.fetch_add(1);
      }
    });
    while (queued.load() < 50) std::this_thread::yield();
    application.reset();
    // And once it is gone.
    const int before = queued.load();
    while (queued.load() < before + 50) std::this_thread::yield();
    stop.store(true);
    poster.join();
  }
  std::exit(0);
}

// Work on other threads queues jobs on the main queue at any moment, the
// moment the application object is being destroyed included (the quit of
// an application whose background work is still ending): such a job is
// dropped, and the application goes without a fault. Each round is an
// application of its own, in a process of its own: one application per
// process at a time.
TEST(QtMainQueueDeathTest, JobsQueuedWhileTheApplicationGoesAwayAreDropped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      queueWhileApplicationsGoAway(),
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelora
