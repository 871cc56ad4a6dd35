#include <gtest/gtest.h>

#include <sys/mount.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <unordered_set>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Task.h"
#include "ImageEngine/ImageAllocation.h"
#include "LibRAW/LibRAW.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "TiledDisplayView/DisplayImageGeneratorService.h"
#include "PhotoDisplayFeature/ActiveRenderService.h"
#include "PhotoDisplayFeature/PassiveRenderService.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayFeature/UnreadablePhotos.h"
#include "PhotoDisplayTesting.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/Waiting.h"
#include "UserFiles/UserFiles.h"

namespace pelora {
namespace {

using testing::rawPhoto;
using testing::ScriptedRenderService;
using Caching = RenderConfig::CachingMode;

RenderConfig request(const ResolvedPhoto& photo = rawPhoto(), bool geometry = true) {
  return *makeRenderConfig(Caching::maximum, photo, geometry, false);
}

DependencyValues valuesWith(const std::shared_ptr<ScriptedRenderService>& service) {
  auto values = DependencyValues::current();
  values.set<PhotoRenderingClient>(ScriptedRenderService::client(service));
  return values;
}

TEST(RenderServiceTests, GeneratorsAreEqualByTheirRequestAlone) {
  auto first = std::make_shared<ScriptedRenderService>();
  auto second = std::make_shared<ScriptedRenderService>();
  ActiveRenderService a(valuesWith(first));
  ActiveRenderService b(valuesWith(second));
  EXPECT_EQ(a.generator(), nullptr);
  EXPECT_EQ(a, b);  // neither has a request

  a.config = request();
  EXPECT_NE(a, b);
  b.config = request();
  EXPECT_EQ(a, b);
  ASSERT_TRUE(a.generator() && b.generator());
  EXPECT_EQ(*a.generator(), *b.generator());
  EXPECT_EQ(a.generator()->hashValue(), b.generator()->hashValue());
  EXPECT_EQ(a.generator()->identity(), b.generator()->identity());
  // The caching mode decides where a render runs, not its picture.
  b.config->caching = a.config->caching == RenderConfig::CachingMode::maximum ? RenderConfig::CachingMode::minimum
                                                                               : RenderConfig::CachingMode::maximum;
  EXPECT_NE(*a.generator(), *b.generator());
  EXPECT_EQ(a.generator()->identity(), b.generator()->identity());
  b.config = request(rawPhoto(4));
  EXPECT_NE(a.generator()->identity(), b.generator()->identity());

  PassiveRenderService p(valuesWith(first));
  PassiveRenderService q(valuesWith(second));
  EXPECT_EQ(p.generator(), std::nullopt);
  EXPECT_EQ(p, q);
  p.config = q.config = request();
  EXPECT_EQ(p.generator()->cacheIdentity(), q.generator()->cacheIdentity());
  std::unordered_set<RenderConfig> identities{p.generator()->cacheIdentity(), q.generator()->cacheIdentity()};
  EXPECT_EQ(identities.size(), 1u);
}

// 6000 × 4000 uncropped: the active tiers are short edges 1024 (0.256),
// 2560 (0.64) and native; the passive ones 512 (0.128), 1024, 2048 (0.512).
TEST(RenderServiceTests, OutputScalesSnapToTheTiers) {
  struct Case {
    double requested;
    double active;
    double passive;
  };
  const Case cases[] = {
      {0.05, 0.256, 0.128}, {0.2, 0.256, 0.256}, {0.5, 0.64, 0.512}, {1, 1, 0.512}, {2, 1, 0.512},
  };
  auto service = std::make_shared<ScriptedRenderService>();
  ActiveRenderService active(valuesWith(service));
  PassiveRenderService passive(valuesWith(service));
  active.config = passive.config = request();
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(active.generator()->imageScaleForOutputScale(c.requested), c.active) << c.requested;
    EXPECT_DOUBLE_EQ(passive.generator()->imageScaleForOutputScale(c.requested), c.passive) << c.requested;
  }

  // A tight crop shrinks the tiers' outputs, not the requested area: a
  // larger tier serves the same request.
  active.config = passive.config = request(testing::croppedRawPhoto());
  EXPECT_DOUBLE_EQ(active.generator()->imageScaleForOutputScale(0.2), 0.64);
  EXPECT_DOUBLE_EQ(passive.generator()->imageScaleForOutputScale(0.2), 0.512);

  // A photo smaller than every passive tier renders at its own size.
  ResolvedPhoto small = rawPhoto();
  small.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(400, 300), PipelineInputType::usingLibRAW()}});
  small.pipelineImageMetadata->libRAW = testing::libRAWMetadata(PixelSize(400, 300));
  passive.config = request(small);
  for (double requested : {0.05, 0.5, 1.0, 2.0}) {
    EXPECT_DOUBLE_EQ(passive.generator()->imageScaleForOutputScale(requested), 1) << requested;
  }

  // Without a native size the requested scale stays.
  RenderConfig unsized = request();
  unsized.config.libRAW.reset();
  active.config = passive.config = unsized;
  EXPECT_EQ(active.generator()->imageScaleForOutputScale(0.3), 0.3);
  EXPECT_EQ(passive.generator()->imageScaleForOutputScale(0.3), 0.3);
}

// The generator renders with the dependencies of where its service was
// made, whatever is in force where it runs.
TEST(RenderServiceTests, RendersRunWithTheCapturedDependencies) {
  auto captured = std::make_shared<ScriptedRenderService>();
  auto elsewhere = std::make_shared<ScriptedRenderService>();
  ActiveRenderService active(valuesWith(captured));
  PassiveRenderService passive(valuesWith(captured));
  active.config = passive.config = request();
  const DisplayImageConfig config{{0, 0}, 0.64, {100, 100}};

  withDependencies(valuesWith(elsewhere), [&] {
    auto generator = active.generator();
    EXPECT_EQ(generator->generate(config), std::nullopt);  // nothing in memory
    auto image = Task([generator, config](std::stop_token stop) { return generator->generateAsync(config, stop); })
                     .value();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->imageScale, 0.64);
    EXPECT_TRUE(passive.generator()->generate(config, {}));
  });
  EXPECT_TRUE(elsewhere->fulfilledCalls().empty());
  EXPECT_TRUE(elsewhere->resolvedCalls().empty());
  EXPECT_EQ(captured->fulfilledCalls(), (std::vector<ScriptedRenderService::Call>{{0.64, request()}}));
  EXPECT_EQ(captured->resolvedCalls().size(), 2u);

  // A cancelled generation ends with CancellationError.
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(active.generator()->generateAsync(config, stop.get_token()), CancellationError);
  EXPECT_THROW(passive.generator()->generate(config, stop.get_token()), CancellationError);
}

// What the render service holds in memory shows in the same update, with
// no task; an equal generator handed over again starts nothing.
TEST(RenderServiceTests, AnImageHeldInMemoryShowsInTheSameUpdate) {
  auto scripted = std::make_shared<ScriptedRenderService>();
  scripted->memory = [](double scale, const RenderConfig&) {
    return std::optional(DisplayRenderResponse{scale, testing::solidImage(50, 50)});
  };
  ActiveRenderService active(valuesWith(scripted));
  active.config = request();
  auto display = DisplayImageGeneratorService::make(active.generator(), true, {0, 0}, 0.5);
  display->outputSize.set(Size{400, 300});
  display->generateOutputImage();
  EXPECT_FALSE(display->isGenerating());
  ASSERT_TRUE(display->currentDisplayImage());
  ASSERT_TRUE(display->currentCacheKey());
  EXPECT_EQ(display->currentCacheKey()->imageScale, 0.64);  // keyed by the proxy tier
  EXPECT_EQ(scripted->fulfilledCalls(), (std::vector<ScriptedRenderService::Call>{{0.5, request()}}));

  display->generator.set(active.generator());  // an equal generator: nothing new
  display->generateOutputImage();
  EXPECT_EQ(scripted->fulfilledCalls().size(), 1u);
  EXPECT_TRUE(scripted->resolvedCalls().empty());
}

// A render that finds the photo's file unreadable as an image notes the
// reader's sentence for the photo, and hands the views an error they show
// as such; a failure that says nothing of the file (a missing file, a want
// of memory, the system's refusal, a cancellation) passes as it came and
// notes nothing. A later render of the photo that makes a picture forgets
// it; a picture of another photo does not.
TEST(RenderServiceTests, ARenderThatCannotReadTheFileNotesItsSentenceUntilAPictureIsMade) {
  const std::string notRAW = "The file could not be read as an image: the file is not a RAW file of a kind Pelora reads.";
  struct Case {
    const char* name;
    std::function<void()> fail;
    std::optional<std::string> noted;
  };
  const Case cases[] = {
      {"RAW data of no kind read", [] { throw RAWDataDamagedError(RAWDataDamagedError::Kind::notRAW, -1); }, notRAW},
      {"LibRaw's damaged data", [] { throw LibRAWError(-100008); },
       "The file could not be read as an image: the RAW image data is damaged."},
      {"a damaged PNG", [] { throw CIImageFailedToInitializeUrlError("the PNG image data is damaged"); },
       "The file could not be read as an image: the PNG image data is damaged."},
      {"a FIFO in the photo's place",
       [] {
         throw PhotoFileError("\u201ca3.dng\u201d is a named pipe (FIFO), not a photo.",
                              FileError::fromErrno(EINVAL, "/photos/trip/day 1/a3.dng"));
       },
       "\u201ca3.dng\u201d is a named pipe (FIFO), not a photo."},
      {"an image too large",
       [] { throw ImageAllocationError(ImageAllocationError::Reason::overLimit, 100000, 100000, 8, 0, 1 << 30); },
       ImageAllocationError(ImageAllocationError::Reason::overLimit, 100000, 100000, 8, 0, 1 << 30).what()},
      {"a file gone", [] { throw LibRAWError(ENOENT); }, std::nullopt},
      {"no memory", [] { throw LibRAWError(-100007); }, std::nullopt},
      {"the system's refusal", [] { throw SystemRefusalError(EAGAIN, "The system refused a thread"); }, std::nullopt},
      {"a cancellation", [] { throw CancellationError(); }, std::nullopt},
  };
  const ResolvedPhoto photo = rawPhoto(3), other = rawPhoto(4);
  const DisplayImageConfig config{{0, 0}, 0.5, {100, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto scripted = std::make_shared<ScriptedRenderService>();
    const DependencyValues values = valuesWith(scripted);
    PassiveRenderService passive(values);
    ActiveRenderService active(values);
    passive.config = active.config = request(photo);
    const auto noted = [&] {
      return withDependencies(values, [&] { return sharedUnreadablePhotos().get().sentence(*photo.imageSourceReference()); });
    };
    scripted->render = [&](double, const RenderConfig&) -> std::optional<DisplayRenderResponse> {
      c.fail();
      return std::nullopt;
    };
    try {
      passive.generator()->generate(config, {});
      ADD_FAILURE() << "the render made a picture";
    } catch (const DisplayImageSourceUnreadableError& error) {
      EXPECT_EQ(std::optional<std::string>(error.what()), c.noted);
    } catch (...) {
      EXPECT_FALSE(c.noted) << "the views are not told the file cannot be read";
    }
    EXPECT_EQ(noted(), c.noted);
    // The interactive display's renders note alike.
    EXPECT_ANY_THROW(active.generator()->generateAsync(config, {}));
    EXPECT_EQ(noted(), c.noted);

    scripted->render = nullptr;  // pictures from now on
    PassiveRenderService another(values);
    another.config = request(other);
    EXPECT_TRUE(another.generator()->generate(config, {}));
    EXPECT_EQ(noted(), c.noted);
    EXPECT_TRUE(active.generator()->generateAsync(config, {}));
    EXPECT_EQ(noted(), std::nullopt);
  }
}

// A photo noted unreadable is forgotten once its file changes (written,
// renamed over, its mode changed) and then keeps still for the quiet
// period, so that whatever shows it asks for its picture again; a file that
// stays as the read saw it stays noted. A change during the quiet starts it
// again. A file changed while its failed read was under way counts as
// changed.
TEST(RenderServiceTests, AnUnreadablePhotosNoteGoesOnceItsFileChangesAndKeepsStill) {
  using namespace std::chrono_literals;
  namespace fs = std::filesystem;
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "IMG_0001.DNG";
  std::ofstream(path) << "damaged";
  // The kernel stamps a change a tick late: the file is older than the read.
  std::this_thread::sleep_for(20ms);
  const auto source = ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
  const auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  ASSERT_TRUE(queue);
  const auto noted = [&] { return sharedUnreadablePhotos().get().sentence(source).has_value(); };
  const auto failToRead = [&](const std::function<void()>& meanwhile = {}) {
    EXPECT_THROW(renderNotingOutcome(source,
                                     [&]() -> std::optional<DisplayRenderResponse> {
                                       if (meanwhile) meanwhile();
                                       throw CIImageFailedToInitializeUrlError("the file is empty");
                                     }),
                 DisplayImageSourceUnreadableError);
    EXPECT_TRUE(noted());
  };
  const auto forgottenAfterTheQuiet = [&] {
    // The watch's events come on a thread of their own.
    if (!testing::turnUntil([&] { return queue->pendingCount() > 0; }, [] {}, queue)) return false;
    queue->advance(unreadablePhotoQuietPeriod - 1ms);
    if (!noted()) return false;
    return testing::turnUntil([&] { return !noted(); }, [&] { queue->advance(unreadablePhotoQuietPeriod); }, queue);
  };

  failToRead();
  queue->advance(1s);
  EXPECT_TRUE(noted()) << "the file is as the read saw it";
  EXPECT_EQ(queue->pendingCount(), 0u);

  std::ofstream(path, std::ios::app) << " and written on";
  EXPECT_TRUE(forgottenAfterTheQuiet()) << "written";

  failToRead();
  std::ofstream(folder.path() / "sound.DNG") << "sound";
  fs::rename(folder.path() / "sound.DNG", path);
  EXPECT_TRUE(forgottenAfterTheQuiet()) << "renamed over";

  std::this_thread::sleep_for(20ms);
  failToRead();
  fs::permissions(path, fs::perms::owner_read);
  EXPECT_TRUE(forgottenAfterTheQuiet()) << "its mode changed";

  std::this_thread::sleep_for(20ms);
  failToRead([&] { std::ofstream(path, std::ios::app) << " while it was read"; });
  EXPECT_TRUE(forgottenAfterTheQuiet()) << "written while it was read";

  // A picture made forgets the note and ends the watch: a change then has
  // nothing to forget.
  std::this_thread::sleep_for(20ms);
  failToRead();
  EXPECT_TRUE(renderNotingOutcome(source, [] { return std::optional<DisplayRenderResponse>(DisplayRenderResponse{}); }));
  EXPECT_FALSE(noted());
  std::ofstream(path, std::ios::app) << " again";
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(queue->pendingCount(), 0u);
}

// A main queue that counts the jobs scheduled on it for later.
class CountingQueue final : public Scheduler {
 public:
  explicit CountingQueue(std::shared_ptr<TestScheduler> queue) : queue_(std::move(queue)) {}
  Clock::Instant now() const override { return queue_->now(); }
  int scheduled() const { return scheduled_.load(); }

 protected:
  void execute(Job job) override { queue_->enqueue(std::move(job)); }
  void executeAfter(Clock::Duration delay, Job job) override {
    ++scheduled_;
    queue_->scheduleAfter(delay, std::move(job));
  }

 private:
  std::shared_ptr<TestScheduler> queue_;
  std::atomic<int> scheduled_{0};
};

// A noted file written on and on (a copy in progress) has one look at its
// quiet waiting on the main queue at a time, however often it changes, and
// its note goes once it keeps still.
TEST(RenderServiceTests, AnUnreadablePhotoWrittenOnAndOnWaitsOnTheMainQueueOnce) {
  using namespace std::chrono_literals;
  namespace fs = std::filesystem;
  testing::TemporaryDirectory folder;
  const fs::path copying = folder.path() / "IMG_0001.DNG", beside = folder.path() / "IMG_0002.DNG";
  std::ofstream(copying) << "the first bytes";
  std::ofstream(beside) << "damaged";
  std::this_thread::sleep_for(20ms);
  const auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  ASSERT_TRUE(queue);
  // Each photo's looks go to a queue of its own, over the test's.
  const auto copyingQueue = std::make_shared<CountingQueue>(queue), besideQueue = std::make_shared<CountingQueue>(queue);
  const auto sourceOf = [](const fs::path& path) { return ImageSourceReference::fromFileURL(URL::fileURL(path.string())); };
  const auto noted = [&](const fs::path& path) { return sharedUnreadablePhotos().get().sentence(sourceOf(path)).has_value(); };
  for (const auto& [path, mainQueue] : {std::pair{copying, copyingQueue}, std::pair{beside, besideQueue}}) {
    withDependencies([&](DependencyValues& values) { values.set<MainQueueKey>(mainQueue); }, [&] {
      EXPECT_THROW(renderNotingOutcome(sourceOf(path),
                                       []() -> std::optional<DisplayRenderResponse> {
                                         throw CIImageFailedToInitializeUrlError("the file is empty");
                                       }),
                   DisplayImageSourceUnreadableError);
    });
  }
  ASSERT_TRUE(noted(copying) && noted(beside));
  ASSERT_EQ(copyingQueue->scheduled() + besideQueue->scheduled(), 0);

  for (int chunk = 0; chunk < 200; ++chunk) std::ofstream(copying, std::ios::app) << "more of the photo";
  // The watch reports its folder's changes in order: once the change of the
  // file beside it is seen, every change of the one written on is too.
  std::ofstream(beside, std::ios::app) << " replaced";
  ASSERT_TRUE(testing::turnUntil([&] { return besideQueue->scheduled() > 0; }, [] {}));
  EXPECT_EQ(copyingQueue->scheduled(), 1) << "a look at the quiet for each change";
  EXPECT_TRUE(noted(copying));
  EXPECT_TRUE(testing::turnUntil([&] { return !noted(copying) && !noted(beside); },
                                 [&] { queue->advance(unreadablePhotoQuietPeriod); }, queue));
}

// A noted photo on a volume that was unmounted and mounted again (a card
// taken out and put back) is watched anew when it is noted again: a watch
// ends with its volume, and its file's later changes would go unseen.
TEST(RenderServiceTests, AnUnreadablePhotoNotedAgainAfterItsVolumeCameBackIsWatchedAnew) {
  using namespace std::chrono_literals;
  namespace fs = std::filesystem;
  testing::TemporaryDirectory folder;
  const fs::path card = folder.path() / "card", path = card / "IMG_0001.DNG";
  fs::create_directories(card);
  const auto mount = [&] { return ::mount("tmpfs", card.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") == 0; };
  if (!mount()) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    fs::path card;
    ~Unmount() { ::umount2(card.c_str(), MNT_DETACH); }
  } unmount{card};
  const auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  ASSERT_TRUE(queue);
  const auto source = ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
  const auto noted = [&] { return sharedUnreadablePhotos().get().sentence(source).has_value(); };
  const auto failToRead = [&] {
    std::ofstream(path) << "damaged";
    std::this_thread::sleep_for(20ms);
    EXPECT_THROW(renderNotingOutcome(source,
                                     []() -> std::optional<DisplayRenderResponse> {
                                       throw CIImageFailedToInitializeUrlError("the file is empty");
                                     }),
                 DisplayImageSourceUnreadableError);
    ASSERT_TRUE(noted());
  };
  failToRead();
  ASSERT_EQ(::umount(card.c_str()), 0) << std::strerror(errno);
  ASSERT_TRUE(mount());
  failToRead();
  queue->advance(1s);
  ASSERT_TRUE(noted());
  std::ofstream(path, std::ios::app) << " and mended";
  EXPECT_TRUE(testing::turnUntil([&] { return !noted(); }, [&] { queue->advance(unreadablePhotoQuietPeriod); }, queue))
      << "the change went unseen";
}

}  // namespace
}  // namespace pelora
