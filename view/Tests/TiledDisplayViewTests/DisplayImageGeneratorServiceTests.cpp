#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "Dependencies/BuiltinDependencies.h"
#include "DisplayImage/DisplayImageGenerators.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/HeldWorkers.h"
#include "TiledDisplayView/DisplayImageGeneratorService.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

ImagePtr square(double side) { return Image::constant({1, 1, 1, 1})->croppedTo({0, 0, side, side}); }

constexpr const char* kUnreadable = "The file could not be read as an image: the RAW image data is damaged.";

// A generator whose image scale is the output scale rounded up to a power of
// two, counting its calls.
class CountingGenerator final : public DisplayImageGenerating {
 public:
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override {
    ++calls;
    if (fails) throw std::runtime_error("no pixels");
    if (unreadable) throw DisplayImageSourceUnreadableError(kUnreadable);
    return DisplayImage{imageScaleForOutputScale(config.outputScale), square(10)};
  }
  double imageScaleForOutputScale(double s) const override { return std::exp2(std::ceil(std::log2(s))); }
  DisplayImageGeneratorIdentity identity() const override { return DisplayImageGeneratorIdentity::of(0, 0); }
  mutable std::atomic<int> calls = 0;
  bool fails = false;
  bool unreadable = false;
};

// Answers nothing at once; its background side waits for the test to open the
// gate, then answers `result`.
class GatedAsyncGenerator final : public AsyncDisplayImageGenerating {
 public:
  explicit GatedAsyncGenerator(int id) : id_(id) {}
  std::optional<DisplayImage> generate(const DisplayImageConfig&) const override { return std::nullopt; }
  std::optional<DisplayImage> generateAsync(const DisplayImageConfig&, std::stop_token) const override {
    std::unique_lock lock(mutex_);
    opened_.wait(lock, [&] { return open_; });
    if (unreadable) throw DisplayImageSourceUnreadableError(kUnreadable);
    return result;
  }
  DisplayImageGeneratorIdentity identity() const override { return DisplayImageGeneratorIdentity::of(id_, 0); }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }
  std::optional<DisplayImage> result = DisplayImage{1, square(4)};
  bool unreadable = false;

 private:
  int id_;
  mutable std::mutex mutex_;
  mutable std::condition_variable opened_;
  bool open_ = false;
};

std::shared_ptr<TestScheduler> generatorMainQueue() {
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}

std::shared_ptr<DisplayImageGeneratorService> readyService(DisplayImageGeneratorPtr generator) {
  auto service = DisplayImageGeneratorService::make(std::move(generator), true, {0, 0}, 1);
  service->outputSize.set(Size{100, 100});
  return service;
}

TEST(DisplayImageGeneratorService, GeneratesOnlyForANewKey) {
  auto generator = std::make_shared<CountingGenerator>();
  auto service = readyService(generator);
  service->generateOutputImage();
  ASSERT_TRUE(service->currentDisplayImage());
  EXPECT_TRUE(service->didRenderToView().get());
  const ImagePtr first = service->currentDisplayImage()->ciImage;

  service->offset.set(Size{5, 7});
  service->outputSize.set(Size{300, 200});
  service->scale.set(0.8);  // maps to image scale 1, like 1 itself
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 1);
  EXPECT_EQ(service->currentDisplayImage()->ciImage, first);
  EXPECT_EQ(service->displayOutputImage()->extent(), (Rect{5, 7, 8, 8}));

  service->scale.set(1.5);  // image scale 2: a new key
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 2);
  EXPECT_EQ(service->currentDisplayImage()->imageScale, 2);

  // An equal generator in a new object is the same generator.
  const ImagePtr image = square(3);
  auto staticService = readyService(std::make_shared<StaticDisplayImageGenerator>(image, 1));
  staticService->generateOutputImage();
  staticService->generator.set(std::make_shared<StaticDisplayImageGenerator>(image, 1));
  staticService->setDidRenderToView(false);
  staticService->generateOutputImage();
  EXPECT_EQ(staticService->currentDisplayImage()->ciImage, image);
  EXPECT_FALSE(staticService->didRenderToView().get());  // nothing was generated anew
}

TEST(DisplayImageGeneratorService, AFailingGenerateIsReportedAndTriedAgain) {
  auto generator = std::make_shared<CountingGenerator>();
  generator->fails = true;
  auto service = readyService(generator);
  {
    ExpectedIssues issue("generateOutputImage: no pixels");
    service->generateOutputImage();
    EXPECT_EQ(issue.matched(), 1);
  }
  EXPECT_FALSE(service->currentDisplayImage());
  generator->fails = false;
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 2);
  EXPECT_TRUE(service->currentDisplayImage());
}

// A picture whose source cannot be read as an image is the photo's own
// failure: logged, no runtime issue, and not asked again at every frame
// (each would read the damaged file once more), be it at once or in the
// background. Another scale asks again, and so does a new write of the
// generator (the photo displayed anew), which shows the file once it reads.
TEST(DisplayImageGeneratorService, ASourceThatCannotBeReadIsAskedAgainOnlyForANewGeneratorOrScale) {
  LogCapture capture;
  const std::string logged = std::string("No picture of an unreadable source: ") + kUnreadable;
  auto generator = std::make_shared<CountingGenerator>();
  generator->unreadable = true;
  auto service = readyService(generator);
  service->generateOutputImage();
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 1);
  EXPECT_FALSE(service->currentDisplayImage());
  service->scale.set(3);  // another tier
  service->generateOutputImage();
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 2);
  generator->unreadable = false;
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 2);
  service->generator.set(generator);
  service->generateOutputImage();
  EXPECT_EQ(generator->calls, 3);
  EXPECT_TRUE(service->currentDisplayImage());
  EXPECT_EQ(capture.messages("PhotoEditor", "TiledDisplayView"), (std::vector<std::string>{logged, logged}));

  auto background = std::make_shared<GatedAsyncGenerator>(1);
  background->unreadable = true;
  auto asyncService = readyService(background);
  asyncService->generateOutputImage();
  background->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  EXPECT_FALSE(asyncService->isGenerating());
  EXPECT_FALSE(asyncService->isWaitingForOutputImage.get());
  asyncService->generateOutputImage();
  EXPECT_FALSE(asyncService->isGenerating());
  background->unreadable = false;
  asyncService->generator.set(background);
  asyncService->generateOutputImage();
  EXPECT_TRUE(asyncService->isGenerating());
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  EXPECT_TRUE(asyncService->currentDisplayImage());
}

TEST(DisplayImageGeneratorService, NothingIsShownWhileRenderingIsOff) {
  auto service = readyService(std::make_shared<StaticDisplayImageGenerator>(square(3), 1));
  service->generateOutputImage();
  service->mayRenderToView.set(false);
  service->generateOutputImage();
  EXPECT_FALSE(service->currentDisplayImage());
  EXPECT_EQ(service->displayOutputImage(), nullptr);
}

TEST(DisplayImageGeneratorService, PlaceholdersShowUntilTheFirstImage) {
  auto generator = std::make_shared<CustomDisplayImageGenerator>([](const DisplayImageConfig&) {
    return std::optional<DisplayImage>{};
  });
  auto service = readyService(generator);
  service->setPlaceholder(DisplayImage{1, square(6)});
  EXPECT_EQ(service->placeholderDidChange.get(), 1);
  service->generateOutputImage();  // nothing yet: the placeholder shows
  EXPECT_EQ(service->displayOutputImage()->extent(), (Rect{0, 0, 6, 6}));

  // A finished frame marks the placeholder as shown; later offers are refused.
  service->frameDidRender(service->didRenderToViewResets());
  EXPECT_TRUE(service->didRenderToView().get());
  service->setPlaceholder(DisplayImage{1, square(9)});
  EXPECT_EQ(service->placeholderDidChange.get(), 1);
  EXPECT_EQ(service->displayOutputImage()->extent(), (Rect{0, 0, 6, 6}));
  // Removal always works and always notifies.
  int notified = 0;
  auto token = service->placeholderDidChange.observe([&] { ++notified; });
  service->setPlaceholder(std::nullopt);
  service->setPlaceholder(std::nullopt);
  EXPECT_EQ(notified, 2);
  EXPECT_EQ(service->displayOutputImage(), nullptr);

  // A current image wins over the placeholder.
  auto both = readyService(std::make_shared<StaticDisplayImageGenerator>(square(3), 1));
  both->setPlaceholder(DisplayImage{1, square(6)});
  both->generateOutputImage();
  EXPECT_EQ(both->displayOutputImage()->extent(), (Rect{0, 0, 3, 3}));
}

TEST(DisplayImageGeneratorService, AFrameDrawnBeforeAResetDoesNotCountForTheNewContent) {
  auto service = readyService(std::make_shared<StaticDisplayImageGenerator>(square(3), 1));
  const std::uint64_t drawn = service->didRenderToViewResets();
  service->setDidRenderToView(false);  // the owner resets while the frame renders
  service->frameDidRender(drawn);
  EXPECT_FALSE(service->didRenderToView().get());
  service->setPlaceholder(DisplayImage{1, square(6)});
  EXPECT_TRUE(service->placeholderDisplayImage());
}

TEST(DisplayImageGeneratorService, AsyncResultsLandOnTheMainQueue) {
  auto generator = std::make_shared<GatedAsyncGenerator>(1);
  auto service = readyService(generator);
  int completions = 0;
  auto token = service->asyncDidComplete.observe([&] { ++completions; });
  service->generateOutputImage();
  EXPECT_TRUE(service->isWaitingForOutputImage.get());
  EXPECT_TRUE(service->isGenerating());
  service->generateOutputImage();  // same key, task running: nothing new
  generator->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  EXPECT_FALSE(service->currentDisplayImage());  // not before the main queue runs
  generatorMainQueue()->run();
  ASSERT_TRUE(service->currentDisplayImage());
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(service->isWaitingForOutputImage.get());
  EXPECT_FALSE(service->isGenerating());
}

// The picture the window shows next is generated while every worker of the
// pool is busy and no thread may start (an import under a limit on
// processes holds them): it does not wait for them.
TEST(DisplayImageGeneratorService, ThePictureShownNextIsGeneratedWhileEveryWorkerIsBusyAndNoThreadMayStart) {
  const ExpectedIssues refusals("refused to start another thread");
  testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
  ASSERT_TRUE(held.holds());
  auto generator = std::make_shared<GatedAsyncGenerator>(1);
  generator->open();
  auto service = readyService(generator);
  service->generateOutputImage();
  const bool landed = generatorMainQueue()->waitForPending(10s);
  held.release();
  ASSERT_TRUE(landed) << "the generation waited for the pool's workers";
  generatorMainQueue()->run();
  EXPECT_TRUE(service->currentDisplayImage());
}

TEST(DisplayImageGeneratorService, ASupersededGenerationNeverLands) {
  auto old = std::make_shared<GatedAsyncGenerator>(1);
  auto service = readyService(old);
  service->generateOutputImage();
  old->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));  // its result is queued

  auto next = std::make_shared<GatedAsyncGenerator>(2);
  service->generator.set(next);
  service->generateOutputImage();  // a new key cancels the old generation
  generatorMainQueue()->run();
  EXPECT_FALSE(service->currentDisplayImage());
  EXPECT_EQ(service->asyncDidComplete.get(), 0);
  EXPECT_TRUE(service->isGenerating());

  next->result = DisplayImage{1, square(2)};
  next->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  ASSERT_TRUE(service->currentDisplayImage());
  EXPECT_EQ(service->currentDisplayImage()->ciImage->extent(), (Rect{0, 0, 2, 2}));
}

// What a frame shows carries the generation it was made for: an older image
// kept while a newer one generates keeps its own, so that nobody takes it
// for the change.
TEST(DisplayImageGeneratorService, TheShownGenerationIsThatOfTheShownImage) {
  auto first = std::make_shared<GatedAsyncGenerator>(1);
  auto service = readyService(first);
  EXPECT_EQ(service->generatorGeneration(), 1u);
  first->open();
  service->generateOutputImage();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  ASSERT_TRUE(service->currentDisplayImage());
  EXPECT_EQ(service->shownGeneration(), 1u);

  auto second = std::make_shared<GatedAsyncGenerator>(2);
  service->generator.set(second);
  service->generateOutputImage();
  EXPECT_TRUE(service->isGenerating());
  EXPECT_EQ(service->generatorGeneration(), 2u);
  EXPECT_EQ(service->shownGeneration(), 1u) << "the first image is still shown";
  // The same picture again while it generates: it lands as the newest.
  service->generator.set(std::make_shared<GatedAsyncGenerator>(2));
  service->generateOutputImage();
  second->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  EXPECT_EQ(service->shownGeneration(), 3u);

  // And again once shown; a placeholder carries the generation it came with.
  service->generator.set(second);
  service->generateOutputImage();
  EXPECT_EQ(service->shownGeneration(), 4u);
  service->setDidRenderToView(false);
  service->setPlaceholder(DisplayImage{1, square(3)});
  auto third = std::make_shared<GatedAsyncGenerator>(3);
  service->generator.set(third);
  service->generateOutputImage();  // new content: the image goes, the placeholder shows
  EXPECT_FALSE(service->currentDisplayImage());
  EXPECT_EQ(service->shownGeneration(), 4u);
  third->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  EXPECT_EQ(service->shownGeneration(), 5u);
}

TEST(DisplayImageGeneratorService, AnAsyncNothingIsLogged) {
  LogCapture capture;
  auto generator = std::make_shared<GatedAsyncGenerator>(1);
  generator->result = std::nullopt;
  auto service = readyService(generator);
  service->generateOutputImage();
  generator->open();
  ASSERT_TRUE(generatorMainQueue()->waitForPending(10s));
  generatorMainQueue()->run();
  EXPECT_EQ(capture.messages("PhotoEditor", "TiledDisplayView"),
            std::vector<std::string>{"generate async returned nil"});
  EXPECT_FALSE(service->isWaitingForOutputImage.get());
  EXPECT_FALSE(service->isGenerating());
}

}  // namespace
}  // namespace pelora
