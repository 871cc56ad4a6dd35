/*
 * Checks how ScopesModel schedules its work: one computation at a time, the newest waiting request
 * next, and a notification when the result changes. GatedRenderService stands in for the renderer
 * and holds each display render until the test releases it, which lets requests arrive at a known
 * moment of a computation. A typical test requests a photo, waits with waitForCalls until its
 * render has begun, makes further requests, and then calls finishRender to let the render return
 * and deliver its publication from the test main queue. The published_ list records what observers
 * saw, in order.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ScopesFeature/ScopesComputation.h"
#include "ScopesFeature/ScopesModel.h"
#include "ScopesTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

RenderConfig photo(const std::string& name, int width = 600, int height = 400,
                   PipelineDescriptor descriptor = PipelineDescriptor::libRAW2499()) {
  return testing::scopesPhoto(name, width, height, descriptor);
}

// The level alone decides the scopes, so photos given the same grey have equal results.
ImagePtr greyImage(float value) { return testing::uniformImage(16, 16, value); }

// A render service whose display renders wait until the test releases them,
// one at a time, so the test decides what happens during a computation.
class GatedRenderService {
 public:
  struct Call {
    double scale;
    std::string name;
  };

  // The grey level each photo renders as; a photo without one throws.
  std::map<std::string, float> greys{{"a", 0.1f}, {"b", 0.2f}, {"c", 0.3f}, {"a2", 0.1f}};

  PhotoRenderingClient client() {
    PhotoRenderingClient client;
    // The function captures the service by address, so the service must outlive every render
    // started through this client.
    client.resolveForDisplay = [this](double scale, const RenderConfig& config) -> std::optional<DisplayRenderResponse> {
      std::string name = config.source.file()->url.lastPathComponent();
      // Cuts the file name at its first dot, which leaves the short name the test passed to photo.
      name = name.substr(0, name.find('.'));
      std::unique_lock lock(mutex_);
      // Recorded and announced before waiting, so waitForCalls returns while the render is still
      // held.
      calls_.push_back({scale, name});
      changed_.notify_all();
      const std::size_t index = calls_.size();
      // Renders are numbered from 1 in order of arrival, and number n passes once n releases have
      // been made. A release made early is therefore counted and not lost.
      changed_.wait(lock, [&] { return released_ >= index; });
      const auto grey = greys.find(name);
      // The lookup follows the gate, so a failing render also stays running until it is released.
      if (grey == greys.end()) throw std::runtime_error("no pixels for " + name);
      return DisplayRenderResponse{scale, greyImage(grey->second)};
    };
    return client;
  }

  // Waits until `count` renders have started.
  bool waitForCalls(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Gives up after ten seconds and returns false, so a render that never starts fails the test
    // instead of hanging it.
    return changed_.wait_for(lock, 10s, [&] { return calls_.size() >= count; });
  }
  // Lets every render return, now and later: a failed test ends without a
  // render left waiting.
  void releaseAll() {
    std::lock_guard lock(mutex_);
    released_ = std::numeric_limits<std::size_t>::max();
    changed_.notify_all();
  }
  void releaseOne() {
    std::lock_guard lock(mutex_);
    ++released_;
    changed_.notify_all();
  }
  std::vector<std::string> names() {
    // Renders add to the list from other threads, so the names are copied out under the lock.
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    for (const Call& call : calls_) result.push_back(call.name);
    return result;
  }
  std::vector<double> scales() {
    std::lock_guard lock(mutex_);
    std::vector<double> result;
    for (const Call& call : calls_) result.push_back(call.scale);
    return result;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Call> calls_;
  std::size_t released_ = 0;
};

// The expected result is computed directly from the same grey image, so it can be compared with
// the model's result as a whole.
ScopesResult scopesOf(float grey) { return computeScopes(greyImage(grey), scopesImageContext(), 256); }

class ScopesModelTests : public ::testing::Test {
 protected:
  ScopesModelTests() : queue_(std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) {
    // The model keeps the dependencies of its creator; the test body itself
    // runs with the unimplemented render service.
    model_ = withDependencies([&](DependencyValues& values) { values.set<PhotoRenderingClient>(service_.client()); },
                              [] { return ScopesModel::make(); });
    // Stores the result as it stands at each notification, so published_ also shows intermediate
    // states that a later change replaces.
    observation_ = model_->observeResult([this] { published_.push_back(model_->result()); });
  }

  ~ScopesModelTests() override { service_.releaseAll(); }

  // Lets the running render return and delivers its publication.
  void finishRender() {
    service_.releaseOne();
    // The publication is queued some time after the release, so it has to be awaited before the
    // queue is advanced.
    ASSERT_TRUE(queue_->waitForPending(10s));
    queue_->advance();
  }

  std::shared_ptr<TestScheduler> queue_;
  // Declared before the model, so it is destroyed after it; the model's render client points into
  // this object.
  GatedRenderService service_;
  std::shared_ptr<ScopesModel> model_;
  ObservationToken observation_;
  std::vector<std::optional<ScopesResult>> published_;
};

TEST_F(ScopesModelTests, RequestsDuringAComputationCoalesceToTheNewest) {
  LogCapture log;
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  model_->request(photo("b"));
  model_->request(photo("c"));
  EXPECT_TRUE(model_->isComputing());
  EXPECT_FALSE(model_->result());

  finishRender();
  // The first result is published even though c is already wanted. The request for b was replaced
  // by c and is never rendered.
  EXPECT_EQ(model_->result(), scopesOf(0.1f));
  ASSERT_TRUE(service_.waitForCalls(2));
  EXPECT_EQ(model_->rendering(), photo("c"));
  finishRender();
  EXPECT_EQ(model_->result(), scopesOf(0.3f));
  EXPECT_FALSE(model_->isComputing());
  EXPECT_EQ(service_.names(), (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(published_.size(), 2u);

  const auto lines = log.messages("PhotoEditor", "Scopes");
  ASSERT_EQ(lines.size(), 2u);
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // prefix.
  EXPECT_EQ(lines[0].rfind("compute scopes in ", 0), 0u) << lines[0];
}

TEST_F(ScopesModelTests, ReturningToTheRunningRequestGoesIdleAfterIt) {
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  model_->request(photo("b"));
  model_->request(photo("a"));
  finishRender();
  EXPECT_EQ(model_->result(), scopesOf(0.1f));
  // The last request equals the one that was running, so nothing is left to do and b is dropped
  // without a render.
  EXPECT_FALSE(model_->isComputing());
  EXPECT_EQ(queue_->pendingCount(), 0u);
  EXPECT_EQ(service_.names(), std::vector<std::string>{"a"});
}

TEST_F(ScopesModelTests, AnEqualRequestComputesOnce) {
  model_->request(photo("a"));
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  finishRender();
  // Asking again after the computation has ended must not start another, just as it does not while
  // one is running.
  model_->request(photo("a"));
  EXPECT_FALSE(model_->isComputing());
  EXPECT_EQ(service_.names(), std::vector<std::string>{"a"});
}

TEST_F(ScopesModelTests, NoPhotoClearsTheResultAtOnceWhenIdleAndAfterTheRunningOne) {
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  finishRender();
  ASSERT_TRUE(model_->result());
  model_->request(std::nullopt);
  EXPECT_FALSE(model_->result());
  EXPECT_FALSE(model_->isComputing());

  published_.clear();
  model_->request(photo("b"));
  ASSERT_TRUE(service_.waitForCalls(2));
  // Arrives while b is being rendered, so the clearing waits its turn: observers first see the
  // scopes of b and then no result, both within one advance.
  model_->request(std::nullopt);
  EXPECT_FALSE(model_->result());
  finishRender();
  ASSERT_EQ(published_.size(), 2u);
  EXPECT_EQ(published_[0], scopesOf(0.2f));
  EXPECT_EQ(published_[1], std::nullopt);
  EXPECT_FALSE(model_->isComputing());
}

TEST_F(ScopesModelTests, AFailedRenderIsReportedAndTheNextRequestProceeds) {
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  finishRender();
  {
    // Covers the failed render alone; the block ends before the next request, and matched confirms
    // that the issue was reported once.
    ExpectedIssues issue("no pixels for broken");
    model_->request(photo("broken"));
    ASSERT_TRUE(service_.waitForCalls(2));
    finishRender();
    EXPECT_EQ(issue.matched(), 1);
  }
  // The scopes of the earlier photo a do not stay on show after the failure.
  EXPECT_FALSE(model_->result());
  model_->request(photo("b"));
  ASSERT_TRUE(service_.waitForCalls(3));
  finishRender();
  EXPECT_EQ(model_->result(), scopesOf(0.2f));
}

TEST_F(ScopesModelTests, PhotosWithoutAUsableSizeAreNotRendered) {
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  finishRender();
  ASSERT_TRUE(model_->result());
  // The pipeline asks for a decoding part the configuration lacks.
  model_->request(photo("b", 600, 400, PipelineDescriptor::ciRAW2499()));
  // Nothing is rendered for this request, so the old result goes at once, without a release or an
  // advance.
  EXPECT_FALSE(model_->result());
  EXPECT_FALSE(model_->isComputing());
  EXPECT_EQ(service_.names(), std::vector<std::string>{"a"});
}

TEST_F(ScopesModelTests, PhotosAreRenderedWithTheirLongerSideAtMost256) {
  model_->request(photo("a", 6000, 4000));
  ASSERT_TRUE(service_.waitForCalls(1));
  finishRender();
  model_->request(photo("b", 200, 100));
  ASSERT_TRUE(service_.waitForCalls(2));
  finishRender();
  model_->request(photo("c", 100, 3000));
  ASSERT_TRUE(service_.waitForCalls(3));
  finishRender();
  // 6000 x 4000 is scaled by its width and 100 x 3000 by its height. 200 x 100 already fits and is
  // rendered at 1, not enlarged.
  EXPECT_EQ(service_.scales(), (std::vector<double>{256.0 / 6000, 1, 256.0 / 3000}));
}

TEST_F(ScopesModelTests, EqualScopesInARowNotifyOnce) {
  // Two photos that render to the same pixels.
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  finishRender();
  model_->request(photo("a2"));
  ASSERT_TRUE(service_.waitForCalls(2));
  finishRender();
  // The second computation ran, but its result equals the first, so observers are not told again.
  EXPECT_EQ(published_.size(), 1u);
  // The model still moves on to the new request, which is how it knows not to compute it twice.
  EXPECT_EQ(model_->rendering(), photo("a2"));
}

TEST_F(ScopesModelTests, AModelReleasedMidComputationStillPublishesThenGoes) {
  std::weak_ptr<ScopesModel> weak = model_;
  model_->request(photo("a"));
  ASSERT_TRUE(service_.waitForCalls(1));
  // Must come before the reset: the observer reads model_, which would be null when the
  // publication arrives.
  observation_.cancel();
  model_.reset();
  // The test holds no strong reference any more, so the running computation is what keeps the
  // model alive.
  EXPECT_FALSE(weak.expired());
  service_.releaseOne();
  ASSERT_TRUE(queue_->waitForPending(10s));
  queue_->advance();
  // Delivering the publication drops the last reference, so the model does not outlive its work.
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace pelora
