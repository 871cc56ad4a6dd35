/*
 * Drives the resource service with fake clients that count reads and parses, so caching can be
 * judged from the counters as well as from the returned packs. A request goes through fulfill,
 * which answers from tables already held, or through resolve, which loads the absent ones and
 * keeps them for later calls. Preload fills the same cache ahead of time on other threads. The
 * tests check what happens when these overlap, when a parse fails, and when the current stop token
 * is cancelled. Log lines are compared literally, so their wording and order are part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stop_token>
#include <thread>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClientLive/Internal/PipelineResourceService.h"

namespace pelora {
namespace {

constexpr std::string_view kPipelineCategory = "ResourcesClient.ResourceService";

ColorCubeSource sourceOf(const char* bytes) { return ColorCubeSource::sourceData(Data(std::string_view(bytes))); }

// The counters are shared pointers because the lambdas in the service outlive the call that builds
// them and may run on preload threads. The test reads the same atomics through the loader.
struct Loader {
  std::shared_ptr<std::atomic<int>> parses = std::make_shared<std::atomic<int>>(0);
  // The provider's answers: the reads of a table's file.
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  // Runs inside each parse, after the count goes up. service() copies it, so it must be set before
  // service() is called; a later assignment does not reach a service already built.
  std::function<void()> onParse;

  PipelineResourceService service() const {
    PipelineResourceService s;
    // Returns the source unchanged, so the parser below can rely on getting in-memory data.
    s.pipelineResourcesProviderClient.getColorCubeSource = [n = reads](const ColorCubeSource& source) {
      ++*n;
      return source;
    };
    s.colorCubeClient.parseColorCube = [n = parses, onParse = onParse](const ColorCubeSource& source) {
      ++*n;
      if (onParse) onParse();
      const Data& data = *source.asSourceData();
      // The bytes "bad" are the one input that fails. The count has already risen by then, so
      // failed parses are included in the totals.
      if (data.view() == "bad") throw std::runtime_error("not a cube");
      return ParsedColorCube{"t", data, 2};
    };
    return s;
  }
};

ResourcePackRequest requestOf(std::vector<ColorCubeSource> sources) {
  std::vector<ResourceRequest> requests;
  for (auto& s : sources) requests.push_back({std::move(s)});
  return ResourcePackRequest(std::move(requests));
}

// Runs `body` as a task whose cancellation `stop` controls.
template <class F>
decltype(auto) withStopToken(std::stop_token token, F&& body) {
  // Installs the token as the current one only while body runs; code called from body finds it
  // without a parameter.
  return detail::currentStopTokenLocal.withValue(token, std::forward<F>(body));
}

TEST(PipelineResourceServiceTests, EqualSourcesLoadOnceAndFulfilFromTheCache) {
  Loader loader;
  const auto service = loader.service();
  const auto a = sourceOf("aaaa"), b = sourceOf("bb");
  // The repeated source makes three requests but two distinct tables, hence two parses and two
  // resources below.
  const auto request = requestOf({a, b, a});

  LogCapture capture;
  EXPECT_FALSE(service.fulfill(request, false));
  // Passing true keeps the miss out of the log: these two calls both miss, yet only one
  // "Fulfilling" line comes before "Resolving 3 requests".
  EXPECT_FALSE(service.fulfill(request, true));
  const auto pack = service.resolve(request);
  EXPECT_EQ(*loader.parses, 2);
  EXPECT_EQ(pack.resources.size(), 2u);
  EXPECT_EQ(pack.requestIds, (std::unordered_set<ResourceRequestID>{{a}, {b}}));
  EXPECT_EQ(pack.getLut(a).cubeData, Data(std::string_view("aaaa")));
  EXPECT_EQ(pack.getLut(a).cubeDimension, 2);

  const auto cached = service.fulfill(request, false);
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->requestIds, pack.requestIds);
  EXPECT_EQ(*loader.parses, 2);
  // A copied service shares the cache with its source, so the copy can fulfil tables that it did
  // not load itself.
  const PipelineResourceService copy = service;
  EXPECT_TRUE(copy.fulfill(request, false));

  const auto lines = capture.messages("PhotoEditor", kPipelineCategory);
  // Stops the test before lines[3] is read if fewer than four messages were captured. Later
  // messages are left unchecked.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Fulfilling 1/3 colorCube(" + a.description() + ") failed, returning nil");
  EXPECT_EQ(lines[1], "Resolving 3 requests");
  EXPECT_EQ(lines[2], "Resolving 1/3 colorCube(" + a.description() + ")");
  EXPECT_EQ(lines[3], "Loading LUT " + a.description());

  const auto empty = requestOf({});
  // An empty request counts as fulfilled: the result is an engaged optional holding an empty pack,
  // not nullopt, which would mean a miss.
  ASSERT_TRUE(service.fulfill(empty, false));
  EXPECT_TRUE(service.fulfill(empty, false)->resources.empty());
  EXPECT_TRUE(service.resolve(empty).resources.empty());
}

TEST(PipelineResourceServiceTests, CancellationBeforeTheFirstAndAfterTheLastRequest) {
  Loader loader;
  std::stop_source stop;
  // The first parse requests the stop, but this has an effect only on a resolve that runs under
  // this source's token, which is the second one below.
  loader.onParse = [&stop] { stop.request_stop(); };
  const auto service = loader.service();
  const auto request = requestOf({sourceOf("x"), sourceOf("y")});
  {
    std::stop_source early;
    early.request_stop();
    LogCapture capture;
    EXPECT_THROW(withStopToken(early.get_token(), [&] { return service.resolve(request); }), CancellationError);
    EXPECT_EQ(capture.messages("PhotoEditor", kPipelineCategory),
              (std::vector<std::string>{"Resolving 2 requests", "❌ Resolve was cancelled on 1/2"}));
    // A token stopped beforehand is noticed ahead of the first load, so nothing is parsed.
    EXPECT_EQ(*loader.parses, 0);
  }
  // With one request there is no next request at which to notice the stop raised during its parse.
  // The check after the loop has to catch it.
  const auto single = requestOf({sourceOf("x")});
  LogCapture capture;
  EXPECT_THROW(withStopToken(stop.get_token(), [&] { return service.resolve(single); }), CancellationError);
  EXPECT_EQ(capture.messages("PhotoEditor", kPipelineCategory).back(), "❌ Resolve was cancelled after all requests");
  // The cancelled resolve threw, yet the table it had finished parsing stays in the cache.
  EXPECT_TRUE(service.fulfill(single, true));
}

TEST(PipelineResourceServiceTests, FailingParseThrows) {
  Loader loader;
  const auto service = loader.service();
  EXPECT_THROW(service.resolve(requestOf({sourceOf("ok"), sourceOf("bad")})), std::runtime_error);
  // The failed source leaves no entry behind, so fulfilling it is a miss.
  EXPECT_FALSE(service.fulfill(requestOf({sourceOf("bad")}), true));
}

TEST(PipelineResourceServiceTests, APreloadedTableIsServedWithoutAReadAndAFailedOneLoadsAgain) {
  Loader loader;
  const auto caller = std::this_thread::get_id();
  // Atomic because parses run on the preload's threads while the test thread reads the flag.
  std::atomic<bool> parsedOnTheCaller = false;
  loader.onParse = [&] {
    if (std::this_thread::get_id() == caller) parsedOnTheCaller = true;
  };
  const auto service = loader.service();
  const auto a = sourceOf("aaaa"), b = sourceOf("bb"), bad = sourceOf("bad");
  LogCapture capture;
  // Four sources with one duplicate give three reads and three parses. The failure of one table is
  // logged and does not come out of wait(), nor does it stop the others from being kept.
  service.preload({a, b, a, bad}).wait();
  EXPECT_EQ(*loader.parses, 3);
  EXPECT_EQ(*loader.reads, 3);
  EXPECT_FALSE(parsedOnTheCaller);
  const auto lines = capture.messages("PhotoEditor", kPipelineCategory);
  // Searches all lines instead of a fixed index, so the test does not depend on the order in which
  // the tables are loaded.
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Preloading colorCube(" + bad.description() + ") failed: not a cube"),
            lines.end());

  // A press after the preload reads and parses nothing.
  ASSERT_TRUE(service.fulfill(requestOf({a, b}), true));
  EXPECT_EQ(service.resolve(requestOf({a, b})).getLut(b).cubeData, Data(std::string_view("bb")));
  EXPECT_EQ(*loader.reads, 3);
  EXPECT_EQ(*loader.parses, 3);
  // The failed table was not kept: the render loads it and fails as before.
  EXPECT_THROW(service.resolve(requestOf({bad})), std::runtime_error);
  EXPECT_EQ(*loader.parses, 4);
  // A second preload of tables held loads nothing.
  service.preload({a, b}).wait();
  EXPECT_EQ(*loader.parses, 4);
}

TEST(PipelineResourceServiceTests, APressDuringThePreloadWaitsForThatLoad) {
  Loader loader;
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> first = true;
  loader.onParse = [&] {
    // Only the first parse blocks. exchange returns true once, so a second parse would pass
    // straight through and be counted, and would not call set_value twice, which throws.
    if (!first.exchange(false)) return;
    started.set_value();
    released.wait();
  };
  const auto service = loader.service();
  const auto a = sourceOf("aaaa");
  const Task<void> preload = service.preload({a});
  // Waits until the preload is inside its parse, so the press is sure to start during the load.
  // The time limit turns a preload that never starts into a failure instead of a hang.
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const Task<ResourcePack> press([&] { return service.resolve(requestOf({a})); });
  // The preload's parse is still held here, so one load is in flight whether or not the press has
  // reached the cache yet. A second one would mean that the press began its own.
  EXPECT_EQ(service.lutCache->inFlightCount(), 1u);
  release.set_value();
  EXPECT_EQ(press.value().getLut(a).cubeData, Data(std::string_view("aaaa")));
  preload.wait();
  EXPECT_EQ(*loader.parses, 1);
  EXPECT_EQ(*loader.reads, 1);
}

TEST(PipelineResourceServiceTests, APreloadLoadsAtMostItsLimit) {
  Loader loader;
  const auto service = loader.service();
  // Filled completely before c_str() is called on its elements, because growing the vector could
  // move the strings and leave the pointers dangling.
  std::vector<std::string> bytes;
  for (std::size_t i = 0; i < PipelineResourceService::preloadLimit + 4; ++i) bytes.push_back(std::to_string(i));
  std::vector<ColorCubeSource> sources;
  for (const std::string& b : bytes) sources.push_back(sourceOf(b.c_str()));
  service.preload(sources).wait();
  EXPECT_EQ(*loader.parses, static_cast<int>(PipelineResourceService::preloadLimit));
  // The first source is held and the last is not: what goes over the limit is dropped from the end
  // of the list.
  EXPECT_TRUE(service.fulfill(requestOf({sources.front()}), true));
  EXPECT_FALSE(service.fulfill(requestOf({sources.back()}), true));
}

}  // namespace
}  // namespace pelora
