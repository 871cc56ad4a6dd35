#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "Concurrency/ReleasableMemory.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PassiveDisplayTesting.h"
#include "StaticImageView/Internal/PassiveGeneration.h"
#include "StaticImageView/StaticImageWidget.h"
#include "StaticImageView/StaticImageWidgetHost.h"

namespace pelora {
namespace {

using WidgetView = StaticImageWidget<ProbeGenerator>;

// A 4000 × 3000 photo whose pictures come at powers of two of its size.
ProbeImage photo(const ProbeGenerator& generator) { return {generator, {4000, 3000}}; }

struct Counted {
  std::shared_ptr<WidgetView> view = WidgetView::make();
  int displayChanges = 0;
  Counted() {
    view->onImageDisplayChanged = [this] { ++displayChanges; };
  }
};

TEST(StaticImageWidget, TargetPixelSizeUsesTheWindowScaleOrTwo) {
  auto view = WidgetView::make();
  view->setBounds({100, 50});
  EXPECT_EQ(view->targetPixelSize(), (Size{200, 100}));
  view->setWindowScale(1.0);
  EXPECT_EQ(view->targetPixelSize(), (Size{100, 50}));
  view->setWindowScale(std::nullopt);
  EXPECT_EQ(view->targetPixelSize(), (Size{200, 100}));
}

TEST(StaticImageWidget, GeneratesOncePerKeyAndShowsThePicture) {
  WithPassiveCache cached;
  const ProbeGenerator generator{.powersOfTwo = true};
  Counted counted;
  WidgetView& view = *counted.view;
  // Without bounds nothing is asked.
  view.setDisplayImage(photo(generator));
  EXPECT_FALSE(view.generationTask());

  view.setBounds({100, 50});  // 200 × 100 pixels outside a window: scale 0.0625
  view.layout();
  ASSERT_TRUE(view.generationTask());
  EXPECT_EQ(view.currentTaskKey(), PassiveDisplayImageCacheKey(std::string("photo"), 0.0625));
  const Task<void> first = *view.generationTask();
  deliverMainQueue();
  ASSERT_TRUE(view.hasImage());
  EXPECT_EQ(view.contents()->width(), 250);
  EXPECT_EQ(counted.displayChanges, 1);

  // Sizes that map to the same key start nothing.
  view.setBounds({110, 55});
  view.layout();
  EXPECT_EQ(*view.generationTask(), first);
  // Another key starts again; the old picture stays meanwhile.
  view.setBounds({400, 300});
  view.layout();
  EXPECT_NE(*view.generationTask(), first);
  EXPECT_EQ(view.contents()->width(), 250);
  deliverMainQueue();
  EXPECT_EQ(view.contents()->width(), 1000);
  EXPECT_EQ(generator.probe->calls, 2);

  // A second view shows the held picture at once, before any generation ends.
  Counted second;
  second.view->setBounds({100, 50});
  second.view->setDisplayImage(photo(generator));
  ASSERT_TRUE(second.view->hasImage());
  EXPECT_EQ(second.view->contents()->data(), (ProbeImage{generator, {4000, 3000}}.cachedImage({200, 100}))->data());
  EXPECT_EQ(second.displayChanges, 1);
  deliverMainQueue();
}

// A grid's cells: the one on screen keeps its picture when the process gives
// its kept memory back; one that went loses it and, back, renders it again.
TEST(StaticImageWidget, APictureShownStaysCachedWhenMemoryIsGivenBackAndOneNotShownRendersAgain) {
  WithPassiveCache cached;
  const ProbeGenerator onScreen{.id = "on screen"}, scrolledAway{.id = "scrolled away"};
  auto show = [](const ProbeGenerator& generator) {
    auto view = WidgetView::make();
    view->setBounds({100, 50});
    view->setDisplayImage(photo(generator));
    view->layout();
    deliverMainQueue();
    EXPECT_TRUE(view->hasImage());
    return view;
  };
  const auto visible = show(onScreen);
  show(scrolledAway);  // its cell went with its picture
  ASSERT_EQ(cached.cache->usage().itemCount, 2);

  releaseReleasableMemory();
  EXPECT_EQ(cached.cache->usage().itemCount, 1);
  const auto held = photo(onScreen).cachedImage({200, 100});
  ASSERT_TRUE(held.has_value());
  EXPECT_EQ(held->data(), visible->contents()->data());
  EXPECT_FALSE(photo(scrolledAway).cachedImage({200, 100}));

  const auto back = show(scrolledAway);
  EXPECT_EQ(scrolledAway.probe->calls, 2);
  EXPECT_EQ(back->contents()->width(), 200);
  EXPECT_EQ(onScreen.probe->calls, 1);
}

TEST(StaticImageWidget, AFailedKeyIsNotTriedAgainForAnEqualImage) {
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->outcome = GeneratorProbe::Outcome::failure;
  Counted counted;
  WidgetView& view = *counted.view;
  view.setBounds({100, 50});
  {
    ExpectedIssues issues("Passive display image generation failed: the photo is unreadable");
    view.setDisplayImage(photo(generator));
    deliverMainQueue();
    EXPECT_EQ(issues.matched(), 1);
  }
  const Task<void> failed = *view.generationTask();
  view.setDisplayImage(photo(generator));
  view.layout();
  EXPECT_EQ(*view.generationTask(), failed);
  EXPECT_EQ(generator.probe->calls, 1);
  EXPECT_FALSE(view.hasImage());
  EXPECT_EQ(counted.displayChanges, 0);
}

// A source that cannot be read as an image is the photo's failure, which
// the view's owner shows: logged, no issue, nothing delivered, and not
// asked again for the same key, until the owner asks for it again (another
// render of the photo made a picture): then it shows.
TEST(StaticImageWidget, AnUnreadableSourceIsNoIssueAndIsAskedAgainWhenTheOwnerAsks) {
  WithPassiveCache cached;
  LogCapture capture;
  const ProbeGenerator generator;
  generator.probe->outcome = GeneratorProbe::Outcome::unreadable;
  Counted counted;
  WidgetView& view = *counted.view;
  view.setBounds({100, 50});
  view.setDisplayImage(photo(generator));
  view.generationTask()->wait();
  view.layout();
  EXPECT_EQ(generator.probe->calls, 1);
  EXPECT_FALSE(view.hasImage());
  EXPECT_EQ(capture.messages("PhotoEditor", "PassiveDisplayImage"),
            std::vector<std::string>{
                "No picture of an unreadable source: The file could not be read as an image: the file is empty."});

  generator.probe->outcome = GeneratorProbe::Outcome::picture;
  view.generateAgain();
  deliverMainQueue();
  EXPECT_EQ(generator.probe->calls, 2);
  EXPECT_TRUE(view.hasImage());
  EXPECT_EQ(counted.displayChanges, 1);
}

// The system's refusal of a thread says nothing of the picture: it is no
// issue, and the picture is asked again after a pause, while the view still
// wants it, until one comes.
TEST(StaticImageWidget, AGenerationTheSystemRefusedIsAskedAgainAfterAPause) {
  using namespace std::chrono_literals;
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->outcome = GeneratorProbe::Outcome::refusal;
  Counted counted;
  WidgetView& view = *counted.view;
  view.setBounds({100, 50});
  view.setDisplayImage(photo(generator));
  ASSERT_TRUE(mainQueue()->waitForPending(20s));
  mainQueue()->advance();
  EXPECT_EQ(generator.probe->calls, 1);
  EXPECT_FALSE(view.hasImage());

  // Refused again: asked again a pause later once more.
  mainQueue()->advance(passiveGenerationRetryPause - 1ms);
  EXPECT_EQ(generator.probe->calls, 1) << "not before the pause";
  mainQueue()->advance(1ms);
  ASSERT_TRUE(mainQueue()->waitForPending(20s));
  EXPECT_EQ(generator.probe->calls, 2);
  EXPECT_EQ(view.currentTaskKey(), PassiveDisplayImageCacheKey(std::string("photo"), 0.05));

  // The threads start again.
  generator.probe->outcome = GeneratorProbe::Outcome::picture;
  // The picture may come while the pause is still being advanced through.
  mainQueue()->advance(passiveGenerationRetryPause);
  ASSERT_TRUE(deliverMainQueueUntil([&] { return view.hasImage(); }));
  EXPECT_EQ(generator.probe->calls, 3);
  EXPECT_EQ(counted.displayChanges, 1);
  EXPECT_EQ(mainQueue()->pendingCount(), 0u);
}

// A view that no longer wants the refused picture does not ask again.
TEST(StaticImageWidget, ARefusedGenerationIsNotAskedAgainOnceTheViewMovedOn) {
  using namespace std::chrono_literals;
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->outcome = GeneratorProbe::Outcome::refusal;
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "view freed" : "image taken away");
    generator.probe->calls = 0;
    auto view = WidgetView::make();
    view->setBounds({100, 50});
    view->setDisplayImage(photo(generator));
    ASSERT_TRUE(mainQueue()->waitForPending(20s));
    mainQueue()->advance();
    if (gone) view.reset();
    else view->setDisplayImage(std::nullopt);
    mainQueue()->advance(passiveGenerationRetryPause);
    EXPECT_EQ(mainQueue()->pendingCount(), 0u);
    EXPECT_EQ(generator.probe->calls, 1);
  }
}

TEST(StaticImageWidget, LeavingTheWindowCancelsAndForgetsTheKey) {
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->close();
  Counted counted;
  WidgetView& view = *counted.view;
  view.setWindowScale(1.0);
  view.setBounds({100, 50});
  view.setDisplayImage(photo(generator));
  const Task<void> first = *view.generationTask();
  generator.probe->waitForArrival();

  view.setWindowScale(std::nullopt);
  EXPECT_TRUE(first.isCancelled());
  EXPECT_FALSE(view.generationTask());
  EXPECT_FALSE(view.currentTaskKey());
  first.wait();  // the view's wait ended; the render goes on

  view.setWindowScale(1.0);
  view.layout();
  ASSERT_TRUE(view.generationTask());
  EXPECT_NE(*view.generationTask(), first);
  generator.probe->open();
  deliverMainQueue();
  EXPECT_TRUE(view.hasImage());
  EXPECT_EQ(generator.probe->calls, 1);  // the second wait joined the first render
}

TEST(StaticImageWidget, ClearImageEmptiesTheContents) {
  WithPassiveCache cached;
  const ProbeGenerator generator;
  Counted counted;
  WidgetView& view = *counted.view;
  view.setBounds({100, 50});
  view.setDisplayImage(photo(generator));
  deliverMainQueue();
  ASSERT_TRUE(view.hasImage());

  view.clearImage();
  EXPECT_FALSE(view.hasImage());
  EXPECT_FALSE(view.displayImage());
  EXPECT_FALSE(view.generationTask());
  EXPECT_FALSE(view.currentTaskKey());
  EXPECT_EQ(counted.displayChanges, 2);
  // Assigning no image keeps what is shown.
  view.setDisplayImage(photo(generator));
  ASSERT_TRUE(view.hasImage());
  view.setDisplayImage(std::nullopt);
  EXPECT_TRUE(view.hasImage());
  EXPECT_FALSE(view.generationTask());
}

TEST(StaticImageWidget, AViewFreedWhileItsPictureRendersDrawsNothing) {
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->close();
  int displayChanges = 0;
  std::optional<Task<void>> task;
  {
    auto view = WidgetView::make();
    view->onImageDisplayChanged = [&] { ++displayChanges; };
    view->setBounds({100, 50});
    view->setDisplayImage(photo(generator));
    task = view->generationTask();
    generator.probe->waitForArrival();
  }
  generator.probe->open();
  task->wait();
  mainQueue()->run();
  EXPECT_EQ(displayChanges, 0);
  // The picture is still made and kept for the next view.
  EXPECT_TRUE(photo(generator).cachedImage({200, 100}));
}

// Paints a 2:1 picture into a square: fit leaves bands above and below, fill
// covers the square, and switching needs no generation.
TEST(StaticImageWidget, ContentModeChangesTheDrawingAtOnce) {
  application();
  WithPassiveCache cached;
  const ProbeGenerator generator;
  auto view = WidgetView::make();
  int repaints = 0;
  view->needsDisplay = [&] { ++repaints; };
  view->setBounds({100, 50});
  view->setDisplayImage(ProbeImage{generator, {200, 100}});
  deliverMainQueue();
  const Task<void> task = *view->generationTask();
  auto paint = [&] {
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view->paint(painter, QRectF(0, 0, 100, 100));
    return image;
  };
  EXPECT_EQ(view->contentMode(), ImageContentMode::fit);
  const QImage fit = paint();
  EXPECT_EQ(qAlpha(fit.pixel(50, 5)), 0);
  EXPECT_EQ(qAlpha(fit.pixel(50, 50)), 255);
  const int before = repaints;
  view->setContentMode(ImageContentMode::fill);
  EXPECT_EQ(repaints, before + 1);
  const QImage fill = paint();
  EXPECT_EQ(qAlpha(fill.pixel(50, 5)), 255);
  EXPECT_EQ(qAlpha(fill.pixel(0, 99)), 255);
  EXPECT_GT(qRed(fill.pixel(50, 5)), 200);
  EXPECT_EQ(*view->generationTask(), task);
}

TEST(StaticImageWidgetHost, FollowsItsSizeAndVisibility) {
  application();
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->lowerColor = PixelF{0.1f, 0.2f, 0.9f, 1};
  auto view = WidgetView::make();
  view->setDisplayImage(ProbeImage{generator, {200, 100}});
  StaticImageWidgetHost host(view);
  host.resize(120, 60);
  host.show();
  ASSERT_TRUE(view->windowScale());
  EXPECT_EQ(view->bounds(), (Size{120, 60}));
  deliverMainQueue();
  QApplication::processEvents();
  ASSERT_TRUE(view->hasImage());
  // Only the shown size was asked for: the size Qt delivers just before the
  // show started nothing at the out-of-window scale (a render that would
  // have run on past the test).
  for (const double scale : generator.probe->outputScales()) EXPECT_DOUBLE_EQ(scale, 0.6);
  EXPECT_EQ(generator.probe->calls, 1);
  const QImage grab = host.grab().toImage();
  if (const QByteArray dir = qgetenv("PELORA_GRAB_DIR"); !dir.isEmpty()) grab.save(dir + "/static-image-widget.png");
  // Upright: the picture's upper half at the top.
  EXPECT_GT(qRed(grab.pixel(grab.width() / 2, 5)), 200);
  EXPECT_GT(qBlue(grab.pixel(grab.width() / 2, grab.height() - 5)), 200);
  host.hide();
  EXPECT_FALSE(view->windowScale());
  EXPECT_FALSE(view->currentTaskKey());
}

}  // namespace
}  // namespace pelora
