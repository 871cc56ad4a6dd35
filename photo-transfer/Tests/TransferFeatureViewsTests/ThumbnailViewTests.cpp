// The thumbnail view: its sources, the placeholder and the fitted picture
// drawn offscreen, and the loader that keeps finished pictures and cancels
// the requests of views that leave the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <atomic>

#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {
namespace {

// Returns the process's single QApplication, taking over one that another test has already made.
// It is created on first use, so tests without widgets need not call it.
QApplication& thumbnailApplication() {
  // The application refers to these for as long as it lives, so they must be static.
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // Has to come before the constructor below, which reads the platform; a value already set is
  // kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

template <class Done>
bool settle(Done done) {
  // Polls the condition while events are handled, for at most two seconds. A condition that
  // already holds returns without handling any event.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  // Asks once more after the loop, so the result is the state at the end and false means the time
  // ran out.
  return done();
}

// A 3:2 picture of one opaque colour.
Thumbnail landscape() {
  Bitmap bitmap(PixelFormat::rgba8, 30, 20);
  auto view = bitmap.mutableView();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) {
      // Four bytes to a pixel: x = 2 starts at byte 8 of its row. Each row's start comes from the
      // view, so no assumption is made about padding between rows.
      auto* pixel = reinterpret_cast<std::uint8_t*>(view.row(y)) + x * 4;
      // Full alpha keeps the red of 200 unchanged in a premultiplied image, where the drawing test
      // looks for it.
      pixel[0] = 200, pixel[1] = 40, pixel[2] = 40, pixel[3] = 255;
    }
  return {std::make_shared<const Bitmap>(std::move(bitmap))};
}

TEST(ThumbnailViewTest, SourcesOfSurveyedFiles) {
  const SourceFile onCard{SourceRoot::folder(RootURL::fromFileSystemPath("/media/jo/CARD")),
                          *RelativeURL::fromPath("DCIM/IMG 1.JPG"), 1, std::nullopt};
  const URL place = *URL::fromString("file:///media/jo/CARD/DCIM/IMG%201.JPG");
  // A folder file's source carries the listed size and date beside its URL, which is what tells
  // two cards apart below.
  EXPECT_EQ(ThumbnailSource::of(onCard), ThumbnailSource::file(place, ThumbnailSource::Listed{1, std::nullopt}));
  // Another card in the reader: the photo at the same place, of another size
  // or date, is another picture.
  SourceFile larger = onCard, later = onCard;
  larger.byteCount = 2;
  later.modificationDate = Date::fromSecondsSince1970(1700000000);
  EXPECT_NE(ThumbnailSource::of(larger), ThumbnailSource::of(onCard));
  EXPECT_NE(ThumbnailSource::of(later), ThumbnailSource::of(onCard));
  // Having a date must not make a source unequal to itself, or its kept picture would never be
  // found.
  EXPECT_EQ(ThumbnailSource::of(later), ThumbnailSource::of(later));
  const SourceFile onCamera{SourceRoot::camera({"cam-1", std::string("A")}), *RelativeURL::fromPath("DCIM/B.JPG"), 1,
                            std::nullopt};
  EXPECT_EQ(ThumbnailSource::of(onCamera), ThumbnailSource::camera(onCamera));
  // A camera file's source is not a file source, even with the same URL.
  EXPECT_NE(ThumbnailSource::of(onCamera), ThumbnailSource::file(onCamera.url()));
}

TEST(ThumbnailViewTest, APlaceholderThenThePictureFittedWithClearBands) {
  thumbnailApplication();
  // Counts fetches on the loader's side; the closure holds a share of it because it may run on
  // another thread.
  auto calls = std::make_shared<std::atomic<int>>(0);
  const auto picture = landscape();
  ThumbnailClient client;
  client.thumbnail = [calls, picture](const URL&, double) -> std::optional<Thumbnail> {
    ++*calls;
    return picture;
  };
  ThumbnailLoader loader(client);
  // Both views below use this source and one loader, so a single fetch has to serve them.
  const auto source = ThumbnailSource::file(URL::fileURL("/media/jo/CARD/A.JPG", false));

  ThumbnailView placeholder(source, 100, 8, &loader);
  setTransferStyles(&placeholder, TransferStyles::dark());
  placeholder.resize(100, 100);
  QImage empty(100, 100, QImage::Format_ARGB32_Premultiplied);
  empty.fill(Qt::black);
  // DrawChildren alone leaves out the window background, so uncovered parts keep the image's own
  // fill. The same flag keeps the bands clear further down.
  placeholder.render(&empty, QPoint(), QRegion(), QWidget::DrawChildren);
  // The dark primary (grey 0.9) at 0.03 over black, and clear corners.
  EXPECT_NEAR(empty.pixelColor(50, 50).redF(), 0.9 * 0.03, 0.01);
  EXPECT_EQ(empty.pixelColor(0, 0).red(), 0);

  auto* view = new ThumbnailView(source, 100, 4, &loader);
  QWidget window;
  view->setParent(&window);
  view->resize(90, 90);
  window.resize(90, 90);
  window.show();
  ASSERT_TRUE(settle([&] { return view->thumbnail().has_value(); }));
  EXPECT_EQ(view->thumbnail(), picture);
  // The scale is the smaller of 90 / 30 = 3 and 90 / 20 = 4.5, so the picture becomes 90 by 60 and
  // sits (90 - 60) / 2 = 15 below the top.
  const QRectF fitted = ThumbnailView::fitted(QSizeF(30, 20), view->square());
  EXPECT_DOUBLE_EQ(fitted.width(), 90);
  EXPECT_DOUBLE_EQ(fitted.height(), 60);
  EXPECT_DOUBLE_EQ(fitted.top(), 15);
  QImage image(90, 90, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/transfer-thumbnail.png");
  // The picture covers y from 15 to 75, so 5 and 85 fall into the bands and 45 into the picture.
  EXPECT_EQ(image.pixelColor(45, 5).alpha(), 0);    // the band above
  EXPECT_EQ(image.pixelColor(45, 45).red(), 200);  // the picture
  EXPECT_EQ(image.pixelColor(45, 85).alpha(), 0);  // the band below

  // Shown again later (a cell scrolled back): no second fetch.
  window.hide();
  window.show();
  QApplication::processEvents();
  EXPECT_EQ(calls->load(), 1);
}

TEST(ThumbnailViewTest, AViewLeavingTheScreenCancelsItsRequest) {
  thumbnailApplication();
  auto started = std::make_shared<std::atomic<bool>>(false);
  auto sawCancel = std::make_shared<std::atomic<bool>>(false);
  ThumbnailClient client;
  // Stands for a slow camera: it reports that it has begun, then holds its worker until the
  // request is cancelled. Without a cancellation it would not return.
  client.cameraThumbnail = [=](const SourceFile&) -> std::optional<Thumbnail> {
    *started = true;
    while (!isCancelled()) std::this_thread::yield();
    *sawCancel = true;
    return std::nullopt;
  };
  ThumbnailLoader loader(client);
  const SourceFile onCamera{SourceRoot::camera({"cam-1", std::string("A")}), *RelativeURL::fromPath("DCIM/B.JPG"), 1,
                            std::nullopt};
  QWidget window;
  auto* view = new ThumbnailView(ThumbnailSource::camera(onCamera), 100, 0, &loader, &window);
  window.show();
  // Hiding the window earlier could cancel the request before the closure runs, and it would then
  // never see the cancellation.
  ASSERT_TRUE(settle([&] { return started->load(); }));
  EXPECT_TRUE(view->isLoading());
  window.hide();
  // The view and the loader drop the request during hide itself, without waiting for the worker.
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(loader.runningCount(), 0u);
  // The worker notices a little later on its own thread, so this has to be waited for.
  ASSERT_TRUE(settle([&] { return sawCancel->load(); }));
  EXPECT_FALSE(view->thumbnail());
  // A cancelled request is not kept: the next showing asks again.
  EXPECT_FALSE(loader.cached(ThumbnailSource::camera(onCamera)));
}

}  // namespace
}  // namespace pelora
