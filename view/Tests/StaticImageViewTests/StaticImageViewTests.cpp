#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QVariantAnimation>

#include "IssueReporting/IssueReporting.h"
#include "PassiveDisplayTesting.h"
#include "StaticImageView/Internal/PassiveGeneration.h"
#include "StaticImageView/StaticImageView.h"

namespace pelora {
namespace {

using StaticView = StaticImageView<ProbeGenerator>;

void saveGrab(QWidget& widget, const char* name) {
  if (const QByteArray dir = qgetenv("PELORA_GRAB_DIR"); !dir.isEmpty()) {
    widget.grab().save(dir + "/" + name + ".png");
  }
}

constexpr StaticImageLoadAnimation fade{.durationMilliseconds = 10'000};

TEST(StaticImageView, WithoutAGeneratorOnlyTheLoadingViewShows) {
  application();
  // The cache client keeps its test value: any request would be reported.
  StaticView view(ProbeImage{std::nullopt, {400, 300}}, fade);
  view.resize(80, 60);
  view.show();
  EXPECT_TRUE(view.isLoading());
  EXPECT_TRUE(view.loadingView()->isVisible());
  EXPECT_FALSE(view.cgImage());
  EXPECT_FALSE(view.generationTask());
  const QRect spinner = view.loadingView()->geometry();
  EXPECT_EQ(spinner.center(), view.rect().center());
  EXPECT_LE(spinner.width(), 20);
  saveGrab(view, "static-image-view-loading");
}

TEST(StaticImageView, TheFirstPictureFadesInAndLaterOnesReplaceIt) {
  application();
  WithPassiveCache cached;
  const ProbeGenerator generator;
  StaticView view(ProbeImage{generator, {400, 200}}, fade);
  view.resize(100, 100);
  view.show();
  EXPECT_TRUE(view.isLoading());
  ASSERT_TRUE(view.generationTask());
  deliverMainQueue();
  ASSERT_TRUE(view.cgImage());
  EXPECT_FALSE(view.isLoading());
  EXPECT_FALSE(view.loadingView()->isVisible());
  EXPECT_LT(view.imageOpacity(), 0.5);  // fading in
  const std::byte* first = view.cgImage()->data();

  // A picture for another key replaces the first without animation; the first
  // stays shown while the second is made.
  ProbeGenerator other{.id = "other"};
  other.probe->color = {0.1f, 0.2f, 0.9f, 1};
  other.probe->close();
  view.setDisplayImage(ProbeImage{other, {400, 200}});
  EXPECT_TRUE(view.isLoading());
  EXPECT_EQ(view.cgImage()->data(), first);
  other.probe->open();
  deliverMainQueue();
  EXPECT_EQ(view.imageOpacity(), 1);
  // Fill: a 2:1 picture covers the square; its blue reaches the corners.
  const QImage grab = view.grab().toImage();
  EXPECT_GT(qBlue(grab.pixel(0, 0)), 200);
  EXPECT_GT(qBlue(grab.pixel(99, 99)), 200);
  saveGrab(view, "static-image-view-fill");
}

TEST(StaticImageView, HeldPicturesShowAtOnceAndReducedMotionSkipsTheFade) {
  application();
  WithPassiveCache cached;
  const ProbeGenerator generator;
  const ProbeImage image{generator, {400, 200}};
  image.generateImage({100, 100});

  StaticView held(image, fade);
  held.resize(100, 100);
  held.show();
  ASSERT_TRUE(held.cgImage());  // before any generation ends
  EXPECT_EQ(held.imageOpacity(), 1);

  StaticView reduced(ProbeImage{generator, {400, 200}}, fade);
  reduced.setReducedMotion(true);
  reduced.resize(60, 60);
  reduced.show();
  reduced.generationTask()->wait();
  mainQueue()->run();
  ASSERT_TRUE(reduced.cgImage());
  EXPECT_EQ(reduced.imageOpacity(), 1);
}

TEST(StaticImageView, ResizingWithinOneKeyKeepsTheTask) {
  application();
  WithPassiveCache cached;
  ProbeGenerator generator{.powersOfTwo = true};
  generator.probe->close();
  const ProbeImage image{generator, {4000, 3000}};
  StaticView view(image);
  view.resize(200, 100);  // 0.05 → 0.0625
  view.show();
  const Task<void> first = *view.generationTask();
  // The first render is in the cache's hands (at the gate) before its key is
  // left behind, so that it can be joined below.
  generator.probe->waitForArrival();
  view.resize(220, 110);  // 0.055 → 0.0625
  EXPECT_EQ(*view.generationTask(), first);
  view.resize(800, 600);  // 0.2 → 0.25
  EXPECT_TRUE(first.isCancelled());
  EXPECT_NE(*view.generationTask(), first);
  generator.probe->open();
  // The superseded picture may reach the main queue first, and is dropped.
  ASSERT_TRUE(deliverMainQueueUntil([&] { return view.cgImage().has_value(); }));
  EXPECT_EQ(view.cgImage()->width(), 1000);
  // The view stopped waiting for the superseded picture, but the cache still
  // makes and keeps it for others. Joining it here (it is in flight or held,
  // never started again) keeps its render from outliving the test: a render
  // thread still inside oneTBB at exit fails the process.
  const std::optional<Bitmap> superseded = image.generateImage({200, 100});
  ASSERT_TRUE(superseded);
  EXPECT_EQ(superseded->width(), 250);
  EXPECT_EQ(generator.probe->calls, 2);
  first.wait();
}

TEST(StaticImageView, AFailureIsReportedOnceAndTheLoadingViewStays) {
  application();
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->outcome = GeneratorProbe::Outcome::failure;
  StaticView view(ProbeImage{generator, {400, 300}}, fade, [] { return new QLabel("Loading"); });
  view.resize(100, 100);
  {
    ExpectedIssues issues("Passive display image generation failed: the photo is unreadable");
    view.show();
    deliverMainQueue();
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_TRUE(view.isLoading());
  EXPECT_TRUE(view.loadingView()->isVisible());
  EXPECT_EQ(view.loadingView()->metaObject()->className(), std::string("QLabel"));
  EXPECT_FALSE(view.cgImage());
}

// The system's refusal of a thread is no issue: the loading view shows
// until the picture, asked again after a pause, comes.
TEST(StaticImageView, AGenerationTheSystemRefusedIsAskedAgainWhileTheLoadingViewShows) {
  using namespace std::chrono_literals;
  application();
  WithPassiveCache cached;
  const ProbeGenerator generator;
  generator.probe->outcome = GeneratorProbe::Outcome::refusal;
  StaticView view(ProbeImage{generator, {400, 300}}, fade);
  view.resize(100, 100);
  view.show();
  ASSERT_TRUE(mainQueue()->waitForPending(20s));
  mainQueue()->advance();
  EXPECT_TRUE(view.isLoading());
  EXPECT_FALSE(view.cgImage());

  generator.probe->outcome = GeneratorProbe::Outcome::picture;
  // The picture may come while the pause is still being advanced through.
  mainQueue()->advance(passiveGenerationRetryPause);
  EXPECT_TRUE(deliverMainQueueUntil([&] { return view.cgImage().has_value(); }));
  EXPECT_FALSE(view.isLoading());
  EXPECT_EQ(generator.probe->calls, 2);

  // Hidden while it waits, it asks nothing more.
  ProbeGenerator other{.id = "other"};
  other.probe->outcome = GeneratorProbe::Outcome::refusal;
  view.setDisplayImage(ProbeImage{other, {400, 300}});
  ASSERT_TRUE(mainQueue()->waitForPending(20s));
  mainQueue()->advance();
  view.hide();
  mainQueue()->advance(passiveGenerationRetryPause);
  EXPECT_EQ(other.probe->calls, 1);
  EXPECT_EQ(mainQueue()->pendingCount(), 0u);
}

TEST(StaticImageView, WithoutAreaNothingIsRequested) {
  application();
  // The cache client keeps its test value: any request would be reported.
  const ProbeGenerator generator;
  QWidget window;
  window.resize(100, 100);
  auto* view = new StaticView(ProbeImage{generator, {400, 300}}, fade, {}, &window);
  view->setGeometry(0, 0, 0, 40);
  window.show();
  ASSERT_TRUE(view->isVisible());
  EXPECT_FALSE(view->generationTask());
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(generator.probe->calls, 0);
  EXPECT_EQ(mainQueue()->pendingCount(), 0u);
}

}  // namespace
}  // namespace pelora
