#include "CacheBudgetClient/CacheBudgetClient.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

#include "CacheBudgetTesting.h"
#include "Geometry/Geometry.h"
#include "ImageEngine/Image.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using Calls = std::vector<std::string>;
constexpr std::int64_t GiB = gibibyte;
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();

// The services' usage answers, with the passive cache a real one.
struct UsageServices : BudgetServices {
  // The 3 GiB is the limit the tests expect back in the display cache's usage, also after a clear.
  std::shared_ptr<PassiveDisplayImageCache> displayCache = std::make_shared<PassiveDisplayImageCache>(3 * GiB);
  // Copied into the render client when client() runs, so a new answer reaches only clients made
  // after it is set.
  std::function<NativeDomainProxyCacheUsage()> renderUsage;
  // When set, answers for the display cache in place of the real one.
  std::function<PassiveDisplayImageCacheUsage()> displayUsage;

  // The callbacks installed here hold `this`, so this object must outlive the client.
  CacheBudgetClient client() const {
    return withDependencies(
        [this](DependencyValues& values) {
          // Comes first because the render, proxy and decode clients below start from the ones it
          // installs: reading one, changing an endpoint and setting it back keeps the other
          // endpoints recording.
          install(values);
          PhotoRenderingClient render = values.get<PhotoRenderingClient>();
          render.getCacheUsage = renderUsage;
          values.set<PhotoRenderingClient>(render);
          // Takes the place of the recording client, so the display cache's own limit setter logs
          // nothing; clearCache is wrapped to log the call and still empty the real cache.
          PassiveDisplayImageCacheClient display = PassiveDisplayImageCacheClient::over(displayCache);
          display.clearCache = [this, cache = displayCache] {
            record("passive clear");
            cache->clear();
          };
          // An unset std::function tests false, which leaves the real cache's own answer in place.
          if (displayUsage) display.getCacheUsage = displayUsage;
          values.set<PassiveDisplayImageCacheClient>(display);
          NativeDomainRenderingProxyClient proxies = values.get<NativeDomainRenderingProxyClient>();
          proxies.getCacheUsage = [] { return ProxyCacheUsage{.bytesUsed = 4096, .fileCount = 3, .volumeCapacityBytes = 500 * GiB}; };
          values.set<NativeDomainRenderingProxyClient>(proxies);
          DecodeLimiterClient decodes = values.get<DecodeLimiterClient>();
          decodes.getUsage = [] { return DecodeLimiterUsage{.inFlight = 2, .waiting = 5}; };
          values.set<DecodeLimiterClient>(decodes);
        },
        [] { return CacheBudgetClient::over(CacheBudgetsObserver(16 * GiB)); });
  }

  // Resolves one opaque picture of side × side pixels into the display cache. The side is part of
  // the key, so tests that want two entries use two different sides.
  void addPicture(int side) const {
    displayCache->resolveImage(PassiveDisplayImageCacheKey(side, 1.0), [side] {
      return Image::constant({0.5f, 0.25f, 0.125f, 1})->croppedTo(Rect{0, 0, double(side), double(side)});
    });
  }
};

TEST(CacheBudgetClient, MemoryUsageReadsBothServicesAndSurvivesAFailedRead) {
  UsageServices services;
  services.addPicture(16);
  // 16 × 16 pixels at 4 bytes each make 1024 bytes, held as one item.
  const MemoryCacheUsage display{16 * 16 * 4, 3 * GiB, 1};

  services.renderUsage = [] {
    return NativeDomainProxyCacheUsage{{100, GiB, 2}, {300, 2 * GiB, 1}};
  };
  auto usage = services.client().getMemoryUsage();
  EXPECT_EQ(usage, (MemoryCachesUsage{{100, GiB, 2}, {300, 2 * GiB, 1}, display}));
  EXPECT_EQ(usage.bytesUsed(), 100 + 300 + 1024);
  // The limits add up as 1 + 2 + 3 GiB, and the items below as 2 + 1 + 1.
  EXPECT_EQ(usage.bytesLimit(), 6 * GiB);
  EXPECT_EQ(usage.itemCount(), 4);

  // The render service cannot say: both of its tiers read as zeros, the
  // display cache's usage is still real.
  services.renderUsage = []() -> NativeDomainProxyCacheUsage { throw std::runtime_error("render service gone"); };
  // The limits of the unread tiers are zero too, and the exception does not leave getMemoryUsage.
  EXPECT_EQ(services.client().getMemoryUsage(), (MemoryCachesUsage{{}, {}, display}));

  // And the other way round: the display cache cannot say, the render
  // service's tiers are still read.
  services.renderUsage = [] {
    return NativeDomainProxyCacheUsage{{100, GiB, 2}, {300, 2 * GiB, 1}};
  };
  services.displayUsage = []() -> PassiveDisplayImageCacheUsage { throw std::runtime_error("display cache gone"); };
  EXPECT_EQ(services.client().getMemoryUsage(), (MemoryCachesUsage{{100, GiB, 2}, {300, 2 * GiB, 1}, {}}));
}

TEST(CacheBudgetClient, MemoryTotalsSaturateInsteadOfWrapping) {
  // int64Max / 2 + 1 is 2^62, so two such item counts make 2^63, one more than an int64 can hold:
  // the smallest possible overflow. The byte figures overflow by far more.
  const MemoryCacheUsage huge{int64Max, int64Max - 1, int64Max / 2 + 1};
  const MemoryCachesUsage usage{huge, huge, {1, 1, 1}};
  EXPECT_EQ(usage.bytesUsed(), int64Max);
  EXPECT_EQ(usage.bytesLimit(), int64Max);
  EXPECT_EQ(usage.itemCount(), int64Max);
  EXPECT_EQ(MemoryCachesUsage::zero().bytesUsed(), 0);
  EXPECT_EQ(MemoryCachesUsage::zero(), MemoryCachesUsage{});
}

TEST(CacheBudgetClient, ClearingMemoryEmptiesBothCachesAndKeepsTheirLimits) {
  UsageServices services;
  services.addPicture(8);
  services.addPicture(9);
  services.client().clearMemoryCaches();
  // The log fixes the order as well: the render service is cleared before the display cache.
  EXPECT_EQ(services.takeCalls(), (Calls{"render clear", "passive clear"}));
  EXPECT_EQ(services.displayCache->usage(), (PassiveDisplayImageCacheUsage{0, 3 * GiB, 0}));
}

TEST(CacheBudgetClient, DiskAndProcessingUsagePassTheServicesFiguresOn) {
  UsageServices services;
  const auto client = services.client();
  EXPECT_EQ(client.getDiskUsage(), (DiskCacheUsage{4096, 3, 500 * GiB}));
  EXPECT_EQ(client.getProcessingUsage(), (ProcessingUsage{2, 5}));
}

TEST(CacheBudgetClient, ClearingTheDiskRemovesEveryProxyAndPassesAnErrorOn) {
  UsageServices services;
  const auto client = services.client();
  // Clearing is asked for as a cleanup with a size budget of 0.
  client.clearDiskCache();
  EXPECT_EQ(services.takeCalls(), (Calls{"cleanup 0"}));

  services.cleanupErrors->setValue({std::make_exception_ptr(std::runtime_error("permission denied"))});
  try {
    client.clearDiskCache();
    ADD_FAILURE() << "the cleanup error was swallowed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "permission denied");
  }
  EXPECT_EQ(services.takeCalls(), (Calls{"cleanup 0"}));
}

TEST(CacheBudgetClient, TestValueReportsEachOperationAndAnswersNothing) {
  const CacheBudgetClient client = CacheBudgetClient::testValue();
  // Pairs an endpoint's name with a call that also checks its answer where it has one. The
  // expected report is built from the name, so it must be the one the client reports.
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"run", [&] { client.run(); }},
      {"getMemoryUsage", [&] { EXPECT_EQ(client.getMemoryUsage(), MemoryCachesUsage::zero()); }},
      {"getDiskUsage", [&] { EXPECT_EQ(client.getDiskUsage(), (DiskCacheUsage{0, 0, std::nullopt})); }},
      {"getProcessFootprint", [&] { EXPECT_EQ(client.getProcessFootprint(), 0); }},
      {"getPeakProcessFootprint", [&] { EXPECT_EQ(client.getPeakProcessFootprint(), 0); }},
      {"getProcessingUsage", [&] { EXPECT_EQ(client.getProcessingUsage(), ProcessingUsage::zero()); }},
      {"clearMemoryCaches", [&] { client.clearMemoryCaches(); }},
      {"clearDiskCache",
       [&] {
         // This endpoint throws as well as reporting, while the others return; a plain return here
         // would look like a successful clear.
         try {
           client.clearDiskCache();
           ADD_FAILURE() << "clearDiskCache returned";
         } catch (const UnimplementedError& error) {
           EXPECT_EQ(error.endpoint(), "CacheBudgetClient.clearDiskCache");
         }
       }},
  };
  for (const auto& [name, call] : operations) {
    SCOPED_TRACE(name);
    // Made anew for each operation, so a report from one cannot count towards the next.
    ExpectedIssues issue("Unimplemented: 'CacheBudgetClient." + std::string(name) + "'");
    call();
    EXPECT_EQ(issue.matched(), 1);
  }
  // A 16 GiB machine, with no report (an unexpected one fails the test).
  EXPECT_EQ(client.physicalMemoryBytes(), 17'179'869'184);
}

TEST(CacheBudgetClient, ClientWithoutPhysicalMemoryReportsAndAnswersZero) {
  CacheBudgetClient client{.run = [] {}};
  ExpectedIssues issue("Unimplemented: 'CacheBudgetClient.physicalMemoryBytes'");
  EXPECT_EQ(client.physicalMemoryBytes(), 0);
  EXPECT_EQ(issue.matched(), 1);
}

TEST(CacheBudgetClient, LiveMeasuresTheMachineAndTheProcess) {
  const CacheBudgetClient client = CacheBudgetClient::liveValue();
  EXPECT_EQ(client.physicalMemoryBytes(),
            std::int64_t{sysconf(_SC_PHYS_PAGES)} * std::int64_t{sysconf(_SC_PAGE_SIZE)});

  // Read before the allocation, because make_unique zeroes the array and so already touches its
  // pages.
  const std::int64_t before = client.getProcessFootprint();
  ASSERT_GT(before, 0);
  // Fresh pages count once they are written.
  constexpr std::size_t size = 100'000'000;
  auto block = std::make_unique<unsigned char[]>(size);
  std::memset(block.get(), 0x5a, size);
  const std::int64_t after = client.getProcessFootprint();
  // Leaves 10,000,000 bytes of room for memory the process gives back between the two readings.
  EXPECT_GE(after - before, 90'000'000);
  // Keeps the writes from being dropped as dead stores.
  EXPECT_EQ(block[size / 2], 0x5a);
}

}  // namespace
}  // namespace pelora
