// The camera browser over a fake device browser: arrivals and removals,
// the bounded wait for a first camera, and newest-only change signals.
#include <gtest/gtest.h>

#include <chrono>

#include "CameraTestSupport.h"
#include "TransferCamera/CameraBrowser.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

class CameraBrowserTest : public testing::CameraTest {
 protected:
  std::shared_ptr<FakeCameraDeviceBrowser> devices = FakeCameraDeviceBrowser::make();
  std::shared_ptr<CameraBrowser> browser = CameraBrowser::make(devices, clock);
};

TEST_F(CameraBrowserTest, ACameraAlreadyThereIsAnsweredAtOnce) {
  devices->attach(FakeCameraDevice::make("CAM-1"));
  auto cameras = browser->cameras(10s);
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0]->uuidString(), "CAM-1");
  // No sleeper on the clock shows that the ten-second timeout is not left pending when a camera is
  // already there.
  EXPECT_EQ(clock->sleeperCount(), 0u);
  EXPECT_EQ(browser->camera("CAM-1"), cameras[0]);
}

TEST_F(CameraBrowserTest, OneBatchOfArrivalsReleasesEveryWaiterAfterItsLast) {
  browser->startIfNeeded();
  auto first = start([this] { return browser->cameras(10s); });
  auto second = start([this] { return browser->cameras(10s); });
  settle();
  // The flag says that more arrivals follow, so this camera alone must not release the waiters;
  // the `false` of the next attach closes the batch, and both waiters then see two cameras.
  devices->attach(FakeCameraDevice::make("CAM-1"), true);
  settle();
  EXPECT_FALSE(first.isFinished());
  devices->attach(FakeCameraDevice::make("CAM-2"), false);
  EXPECT_EQ(first.value().size(), 2u);
  EXPECT_EQ(second.value().size(), 2u);
  // The timers that woke nobody do nothing when they end.
  clock->advance(10s);
  settle();
}

TEST_F(CameraBrowserTest, WithNoCameraTheWaitEndsEmptyAfterTheTimeout) {
  auto waiting = start([this] { return browser->cameras(5s); });
  settle();
  EXPECT_EQ(devices->startCount(), 1);
  // Four seconds leave the wait one short of its timeout; the further second reaches exactly 5s
  // and must end it.
  clock->advance(4s);
  settle();
  EXPECT_FALSE(waiting.isFinished());
  clock->advance(1s);
  EXPECT_TRUE(waiting.value().empty());
}

TEST_F(CameraBrowserTest, ADeviceAtNoLocationIsNeverOfferedNorSignalled) {
  auto changes = browser->changes();
  devices->attach(FakeCameraDevice::make("NET-1", "Network camera", 0));
  EXPECT_TRUE(browser->connected().empty());
  auto pending = start([&] { return changes.next(); });
  // Gives the pending next() a chance to run; without it, "not finished" would prove nothing.
  settle();
  EXPECT_FALSE(pending.isFinished());
  // Removing a device that had no camera still signals a change.
  devices->detach(FakeCameraDevice::make("OTHER"));
  EXPECT_TRUE(pending.value().has_value());
}

TEST_F(CameraBrowserTest, ASlowObserverFindsOneSignalPending) {
  auto changes = browser->changes();
  auto first = FakeCameraDevice::make("CAM-1");
  // Two arrivals and a removal happen before the first next(), yet they leave a single signal: the
  // second next() finds nothing and stays pending.
  devices->attach(first);
  devices->attach(FakeCameraDevice::make("CAM-2"));
  devices->detach(first);
  EXPECT_TRUE(changes.next().has_value());
  auto pending = start([&] { return changes.next(); });
  settle();
  EXPECT_FALSE(pending.isFinished());
  // Ends the pending next(), which would otherwise keep wait() blocked. The task refers to the
  // local `changes`, so it has to finish before the test returns.
  changes.cancel();
  pending.wait();

  ASSERT_EQ(browser->connected().size(), 1u);
  EXPECT_EQ(browser->camera("CAM-1"), nullptr);
  EXPECT_FALSE(browser->camera("CAM-2") == nullptr);
}

}  // namespace
}  // namespace pelora
