// The display widgets, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "FeatureStoreQt/QtMainQueue.h"
#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "PhotoDisplayFeature/PhotoDisplayViews.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayTesting.h"

namespace pelora {
namespace {

// Makes the one QApplication the widget tests share: the first call builds it, later calls return
// the same object. It is never deleted, so no Qt teardown runs among the static destructors at
// exit.
QApplication& application() {
  // QApplication keeps references to argc and argv, so both must outlive it; locals would dangle
  // once this function returned.
  static int argc = 1;
  static char name[] = "PhotoDisplayViewsTests";
  static char* argv[] = {name, nullptr};
  // The platform plugin is picked while QApplication is constructed, so the variable has to be set
  // first. A value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The active view observes the current photo only while it is on screen.
TEST(PhotoDisplayViewsTests, TheActiveViewRendersTheCurrentPhotoWhileShown) {
  application();
  auto render = std::make_shared<testing::ScriptedRenderService>();
  auto prepare = [render](DependencyValues& values) {
    values.set<MainQueueKey>(QtMainQueue::make());
    values.set<PhotoRenderingClient>(testing::ScriptedRenderService::client(render));
  };
  auto values = DependencyValues::current();
  // The same overrides serve twice: here for building the state under withDependencies, and again
  // in the store, which is handed prepare. Both therefore reach the one scripted service that the
  // lambda holds.
  prepare(values);
  Shared<std::optional<ResolvedPhoto>> current{std::optional<ResolvedPhoto>(testing::rawPhoto())};
  Shared<std::optional<ResolvedPhoto>> upcoming{std::optional<ResolvedPhoto>()};
  auto state = withDependencies(values, [&] {
    return ActivePhotoDisplayFeature::State(SharedReader<bool>::constant(true), current, upcoming,
                                            Shared<ZoomSettings>(ZoomSettings()), Shared<double>(0.0));
  });
  Store<ActivePhotoDisplayFeature> store(state, {}, prepare);
  ActivePhotoDisplayView view(store.view());
  view.resize(400, 300);
  EXPECT_EQ(view.imageView()->model(), store.state().image);
  // Lets queued work run first, so the empty config below does not merely mean that a request is
  // still waiting in the event loop.
  QCoreApplication::processEvents();
  EXPECT_FALSE(store.state().renderService->config) << "nothing before the view is shown";

  view.show();
  const auto expected = makeRenderConfig(RenderConfig::CachingMode::maximum, testing::rawPhoto(), true, false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return store.state().renderService->config == expected; }));
  EXPECT_TRUE(store.state().image->hasGenerator());
  view.hide();
}

TEST(PhotoDisplayViewsTests, ThePassiveViewShowsAPictureOnlyWithADisplayImage) {
  application();
  ResolvedPhoto noPipeline = testing::rawPhoto();
  // Without an input component makeRenderConfig gives no request, so the view starts with no
  // picture to show.
  noPipeline.inputComponent.reset();
  Shared<std::optional<ResolvedPhoto>> photo{std::optional<ResolvedPhoto>(noPipeline)};
  Store<PassivePhotoDisplayFeature> store(PassivePhotoDisplayFeature::State(photo, true));
  int built = 0;
  PassivePhotoDisplayView view(store.view(), [&] {
    ++built;
    auto* label = new QLabel("loading");
    label->setObjectName("placeholder");
    return label;
  });
  EXPECT_EQ(view.imageView(), nullptr);

  photo.set(testing::rawPhoto());  // the store's pass follows the write
  // No event loop turns between this send and the checks, so the image view has to exist by the
  // time send returns.
  store.send(PassivePhotoDisplayFeature::editableItemChanged{testing::rawPhoto()});
  ASSERT_NE(view.imageView(), nullptr);
  EXPECT_EQ(view.imageView()->displayImage(), *store.state().displayImage);
  EXPECT_EQ(view.imageView()->loadingView()->objectName(), "placeholder");
  EXPECT_EQ(built, 1);

  // Default: the small spinner.
  PassivePhotoDisplayView plain(store.view());
  // The store already holds a display image here, so the view has its image view straight from
  // construction, with no further action.
  ASSERT_NE(plain.imageView(), nullptr);
  EXPECT_NE(dynamic_cast<PassiveDisplayImageDefaultLoadingView*>(plain.imageView()->loadingView()), nullptr);
}

}  // namespace
}  // namespace pelora
