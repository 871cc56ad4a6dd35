/*
 * Checks a cache that makes one kernel object per device and arguments, using two small kernel
 * types whose constructors leave traces. The globals steer the constructor of `Compiled`: it
 * counts each start, can fail once and can wait for a second creation. As that state outlives a
 * test, the tests that count set `creations` back to 0 first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <thread>

#include "KernelCaching/KernelCache.h"

namespace pelora {
namespace {

std::atomic<int> creations{0};
std::atomic<bool> failNext{false};
std::latch* rendezvous = nullptr;

struct Compiled {
  using Arguments = KernelCacheableNoArguments;
  std::uint64_t device;
  Compiled(const KernelDevice& device, const Arguments&) : device(device.registryID) {
    ++creations;
    // The exchange clears the flag as it reads it, so one creation fails and the next goes
    // through. The count above is already raised by then, so failed creations are counted too.
    if (failNext.exchange(false)) throw std::runtime_error("pipeline failed");
    if (rendezvous) rendezvous->arrive_and_wait();
  }
};

struct Variant {
  using Arguments = int;
  int value;
  Variant(const KernelDevice&, int value) : value(value) {}
};

TEST(KernelCache, OneObjectPerDeviceMadeOnce) {
  creations = 0;
  KernelCache<Compiled> cache;
  const auto first = cache.kernel(KernelDevice::systemDefault());
  EXPECT_EQ(cache.kernel(KernelDevice{0}), first);
  EXPECT_EQ(creations, 1);
  const auto other = cache.kernel(KernelDevice{7});
  EXPECT_NE(other, first);
  EXPECT_EQ(other->device, 7u);
  EXPECT_EQ(creations, 2);

  KernelCache<Variant> variants;
  EXPECT_EQ(variants.kernel({}, 3), variants.kernel({}, 3));
  EXPECT_NE(variants.kernel({}, 3), variants.kernel({}, 4));
}

TEST(KernelCache, AFailedCreationIsNotStored) {
  creations = 0;
  KernelCache<Compiled> cache;
  failNext = true;
  EXPECT_THROW(cache.kernel({}), std::runtime_error);
  const auto made = cache.kernel({});
  EXPECT_NE(made, nullptr);
  EXPECT_EQ(cache.kernel({}), made);
  // One failed creation and one good one; the third call was answered from the cache.
  EXPECT_EQ(creations, 2);
}

TEST(KernelCache, RacingFirstCallsGetTheObjectStoredFirst) {
  creations = 0;
  KernelCache<Compiled> cache;
  std::latch both(2);  // each creation waits for the other to start
  rendezvous = &both;
  std::shared_ptr<Compiled> a, b;
  std::thread one([&] { a = cache.kernel({}); });
  std::thread two([&] { b = cache.kernel({}); });
  one.join();
  two.join();
  // The latch is a local that can be used once, so no later creation may reach it through the
  // pointer.
  rendezvous = nullptr;
  // Both constructors ran at the same time, so the cache must not hold a lock while creating: the
  // second could then never start and the first would wait forever. The thread that stores second
  // gets the object stored first.
  EXPECT_EQ(creations, 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(cache.kernel({}), a);
}

}  // namespace
}  // namespace pelora
