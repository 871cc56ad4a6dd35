#include <gtest/gtest.h>

#include <atomic>
#include <stop_token>

#include "Concurrency/Cancellation.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClientLive/Internal/PipelineResourceService.h"

namespace pelora {
namespace {

constexpr std::string_view kPipelineCategory = "ResourcesClient.ResourceService";

ColorCubeSource sourceOf(const char* bytes) { return ColorCubeSource::sourceData(Data(std::string_view(bytes))); }

struct Loader {
  std::shared_ptr<std::atomic<int>> parses = std::make_shared<std::atomic<int>>(0);
  std::function<void()> onParse;

  PipelineResourceService service() const {
    PipelineResourceService s;
    s.pipelineResourcesProviderClient.getColorCubeSource = [](const ColorCubeSource& source) { return source; };
    s.colorCubeClient.parseColorCube = [n = parses, onParse = onParse](const ColorCubeSource& source) {
      ++*n;
      if (onParse) onParse();
      const Data& data = *source.asSourceData();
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
  return detail::currentStopTokenLocal.withValue(token, std::forward<F>(body));
}

TEST(PipelineResourceServiceTests, EqualSourcesLoadOnceAndFulfilFromTheCache) {
  Loader loader;
  const auto service = loader.service();
  const auto a = sourceOf("aaaa"), b = sourceOf("bb");
  const auto request = requestOf({a, b, a});

  LogCapture capture;
  EXPECT_FALSE(service.fulfill(request, false));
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
  const PipelineResourceService copy = service;
  EXPECT_TRUE(copy.fulfill(request, false));

  const auto lines = capture.messages("PhotoEditor", kPipelineCategory);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Fulfilling 1/3 colorCube(" + a.description() + ") failed, returning nil");
  EXPECT_EQ(lines[1], "Resolving 3 requests");
  EXPECT_EQ(lines[2], "Resolving 1/3 colorCube(" + a.description() + ")");
  EXPECT_EQ(lines[3], "Loading LUT " + a.description());

  const auto empty = requestOf({});
  ASSERT_TRUE(service.fulfill(empty, false));
  EXPECT_TRUE(service.fulfill(empty, false)->resources.empty());
  EXPECT_TRUE(service.resolve(empty).resources.empty());
}

TEST(PipelineResourceServiceTests, CancellationBeforeTheFirstAndAfterTheLastRequest) {
  Loader loader;
  std::stop_source stop;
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
    EXPECT_EQ(*loader.parses, 0);
  }
  const auto single = requestOf({sourceOf("x")});
  LogCapture capture;
  EXPECT_THROW(withStopToken(stop.get_token(), [&] { return service.resolve(single); }), CancellationError);
  EXPECT_EQ(capture.messages("PhotoEditor", kPipelineCategory).back(), "❌ Resolve was cancelled after all requests");
  EXPECT_TRUE(service.fulfill(single, true));
}

TEST(PipelineResourceServiceTests, FailingParseThrows) {
  Loader loader;
  const auto service = loader.service();
  EXPECT_THROW(service.resolve(requestOf({sourceOf("ok"), sourceOf("bad")})), std::runtime_error);
  EXPECT_FALSE(service.fulfill(requestOf({sourceOf("bad")}), true));
}

}  // namespace
}  // namespace pelora
