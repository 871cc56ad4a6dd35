#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "Dependencies/BuiltinDependencies.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

// A stored value and a differently shaped view of it, as a zoom setting and
// the scale preference a view works with.
struct Zoom {
  int mode = 0;   // 0 fit, 1 pixels
  int pixels = 100;
  PELORA_RECORD(Zoom, mode, pixels)
};
struct Scale {
  bool fits = true;
  double factor = 1;
  PELORA_RECORD(Scale, fits, factor)
};

Scale scaleOf(const Zoom& zoom) { return {zoom.mode == 0, zoom.pixels / 100.0}; }
void storeScale(Zoom& zoom, const Scale& scale) {
  zoom.mode = scale.fits ? 0 : 1;
  zoom.pixels = static_cast<int>(std::lround(scale.factor * 100));
}

TEST(ComputedSharedTests, ReadsThroughGetAndWritesThroughSet) {
  Shared<Zoom> zoom(Zoom{});
  Shared<Scale> scale = zoom.computed(scaleOf, storeScale);
  EXPECT_EQ(scale.get(), (Scale{true, 1}));

  zoom.set(Zoom{1, 200});
  EXPECT_EQ(scale.get(), (Scale{false, 2}));
  EXPECT_EQ(scale.read([](const Scale& s) { return s.factor; }), 2);

  scale.withLock([](Scale& s) { s.factor = 0.5; });  // keeps `fits` as read
  EXPECT_EQ(zoom.get(), (Zoom{1, 50}));
  scale.set(Scale{true, 3});
  EXPECT_EQ(zoom.get(), (Zoom{0, 300}));

  // Views of the view reach the root the same way.
  Shared<double> factor = scale.field(&Scale::factor);
  factor.set(1.5);
  EXPECT_EQ(zoom.get(), (Zoom{0, 150}));
  EXPECT_EQ(scale.map([](const Scale& s) { return s.fits; }).get(), true);
}

// A write through the view is one change of the root: the root's observers
// and a reader of it hear it once, and the view's own observers only when
// what `get` gives changed.
TEST(ComputedSharedTests, AWriteIsOneChangeOfTheRoot) {
  auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  Shared<Zoom> zoom(Zoom{});
  Shared<Scale> scale = zoom.computed(scaleOf, storeScale);
  std::vector<Zoom> rootTold;
  std::vector<Scale> viewTold;
  auto rootSubscription = zoom.observe([&](const Zoom& z) { rootTold.push_back(z); });
  auto viewSubscription = scale.observe([&](const Scale& s) { viewTold.push_back(s); });
  auto rootStream = zoom.changes();
  EXPECT_EQ(rootStream.next(), Zoom{});

  scale.set(Scale{false, 2});
  queue->advance();
  EXPECT_EQ(rootTold, (std::vector<Zoom>{{1, 200}}));
  EXPECT_EQ(viewTold, (std::vector<Scale>{{false, 2}}));
  EXPECT_EQ(rootStream.next(), (Zoom{1, 200}));

  // Writing what is already there changes nothing anyone hears of.
  scale.set(Scale{false, 2});
  zoom.set(Zoom{1, 200});
  queue->advance();
  EXPECT_EQ(rootTold.size(), 1u);
  EXPECT_EQ(viewTold.size(), 1u);
}

// Racing read-change-write cycles through the view never lose an update:
// each runs under the root's lock.
TEST(ComputedSharedTests, ConcurrentChangesThroughTheViewAreAtomic) {
  Shared<Zoom> zoom(Zoom{1, 0});
  Shared<Scale> scale = zoom.computed(scaleOf, storeScale);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([scale] {
      for (int i = 0; i < 250; ++i) scale.withLock([](Scale& s) { s.factor += 0.01; });
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(zoom.get().pixels, 1000);  // every one of the 1000 increments landed
}

// Every holder of a keyed value sees writes made through another's view.
TEST(ComputedSharedTests, AKeyedRootIsSharedByEveryView) {
  Shared<Zoom> first(SharedKey::inMemory("computedZoom"), Zoom{});
  Shared<Zoom> second(SharedKey::inMemory("computedZoom"), Zoom{});
  Shared<Scale> viewOfFirst = first.computed(scaleOf, storeScale);
  Shared<Scale> viewOfSecond = second.computed(scaleOf, storeScale);
  viewOfFirst.set(Scale{false, 4});
  EXPECT_EQ(second.get(), (Zoom{1, 400}));
  EXPECT_EQ(viewOfSecond.get(), (Scale{false, 4}));
  EXPECT_EQ(viewOfFirst, viewOfSecond);
}

}  // namespace
}  // namespace pelora
