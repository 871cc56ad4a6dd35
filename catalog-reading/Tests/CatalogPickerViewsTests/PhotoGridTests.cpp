/*
 * Tests the photo grid in three layers: the thumbnail cache with its limit of four decodes at a
 * time, the single cell, and the grid with its layout, selection and fetching. GatedDecoder stands
 * in for real decoding and holds each file until the test releases it, which makes it possible to
 * look at running and waiting requests. Cells are painted into images and judged by their pixels.
 * GridHarness plays the grid's parent and hands each reported selection back, so clicks build on
 * one another.
 */
#include "CatalogPickerViews/PhotoGrid.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// Names a file that need not exist: the tests using it either replace the decoder or never get as
// far as decoding.
URL fileURL(const std::string& name) { return URL::fileURL("/Photos/" + name); }

// This format takes 4 bytes per pixel, which the cache test relies on: 100 × 100 pixels are 40,000
// bytes.
QImage filled(int width, int height, QColor color) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(color);
  return image;
}

// Spins (never sleeps) until `condition` holds; fails after five seconds.
void eventually(const std::function<bool()>& condition, const char* what) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // ADD_FAILURE doesn't leave the test, so the lines after a failed wait still run.
      ADD_FAILURE() << "never: " << what;
      return;
    }
    // Results delivered through the event loop can arrive only if events are processed here, since
    // the test itself occupies the main thread.
    QCoreApplication::processEvents();
    std::this_thread::yield();
  }
}

// A decoder that holds each decode until the test lets its file go, and
// counts what it decoded.
struct GatedDecoder {
  // Guards `started` and `released`, which the decoding threads and the test both use.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> started;
  std::set<std::string> released;
  QImage image = filled(40, 30, Qt::red);

  // Runs on the thread of whoever asked for the thumbnail. The name is recorded before the wait,
  // so startedSoFar() includes decodes that are still held.
  QImage decode(const URL& url) {
    std::unique_lock lock(mutex);
    const std::string name = url.lastPathComponent();
    started.push_back(name);
    changed.notify_all();
    // "*" lets every file go, including those asked for later. Names are never taken out again, so
    // a second decode of a released file doesn't wait.
    changed.wait(lock, [&] { return released.contains(name) || released.contains("*"); });
    return image;
  }
  void release(const std::string& name) {
    std::lock_guard lock(mutex);
    released.insert(name);
    changed.notify_all();
  }
  // Returns a copy made under the lock, so the caller can look at it while further decodes start.
  std::vector<std::string> startedSoFar() {
    std::lock_guard lock(mutex);
    return started;
  }
  int count(const std::string& name) {
    const auto all = startedSoFar();
    return int(std::count(all.begin(), all.end(), name));
  }
};

// A thumbnail cache on top of a GatedDecoder, with the decoder at hand for the test to release
// files.
struct GatedThumbnails {
  std::shared_ptr<GatedDecoder> decoder = std::make_shared<GatedDecoder>();
  // The decoding function holds the decoder by shared pointer, so a decode still running when the
  // test ends has a decoder to use.
  std::shared_ptr<PhotoGridThumbnails> thumbnails = std::make_shared<PhotoGridThumbnails>(
      [decoder = decoder](const URL& url) { return decoder->decode(url); });
  // Lets all held decodes finish, also when an ASSERT leaves the test early. Otherwise their
  // threads would wait forever.
  ~GatedThumbnails() { decoder->release("*"); }

  // thumbnail() blocks until it has a result, so each request gets a task of its own. The task
  // keeps its own reference to the cache.
  Task<std::optional<PhotoGridThumbnail>> request(const std::string& name) {
    return Task([thumbnails = thumbnails, name] { return thumbnails->thumbnail(fileURL(name)); });
  }
};

TEST(PhotoGridThumbnails, AFifthRequestWaitsWhileFourDecodeAndStartsWhenOneEnds) {
  GatedThumbnails gate;
  std::vector<Task<std::optional<PhotoGridThumbnail>>> running;
  for (const char* name : {"a", "b", "c", "d"}) running.push_back(gate.request(name));
  // The four must have started before the fifth is made, or "e" could take one of the slots.
  eventually([&] { return gate.decoder->startedSoFar().size() == 4; }, "four decodes");
  auto fifth = gate.request("e");
  eventually([&] { return gate.thumbnails->waitingCount() == 1; }, "the fifth waits");
  EXPECT_EQ(gate.decoder->startedSoFar().size(), 4u);

  gate.decoder->release("b");
  // value() waits for the task. Index 1 is "b", the one just released.
  EXPECT_FALSE(running[1].value()->isUnreadable());
  eventually([&] { return gate.decoder->startedSoFar().size() == 5; }, "the fifth starts");
  EXPECT_EQ(gate.decoder->startedSoFar().back(), "e");
  // Needed before fifth.value(), which would otherwise wait for a decode that is still held.
  gate.decoder->release("*");
  ASSERT_TRUE(fifth.value());
  EXPECT_EQ(fifth.value()->image.size(), QSize(40, 30));
}

TEST(PhotoGridThumbnails, ACancelledWaiterGetsNothingAndTheQueueKeepsItsOrder) {
  GatedThumbnails gate;
  std::vector<Task<std::optional<PhotoGridThumbnail>>> running;
  for (const char* name : {"a", "b", "c", "d"}) running.push_back(gate.request(name));
  eventually([&] { return gate.decoder->startedSoFar().size() == 4; }, "four decodes");
  auto fifth = gate.request("e");
  // Tasks may begin in any order, so each request is seen waiting before the next is made. That
  // fixes the queue as e, f, g.
  eventually([&] { return gate.thumbnails->waitingCount() == 1; }, "e waits");
  auto sixth = gate.request("f");
  eventually([&] { return gate.thumbnails->waitingCount() == 2; }, "f waits");
  auto seventh = gate.request("g");
  eventually([&] { return gate.thumbnails->waitingCount() == 3; }, "g waits");

  fifth.cancel();
  // Returns although all four slots are still held: cancelling has to wake the waiter, and an
  // empty result tells it apart from an unreadable file.
  EXPECT_FALSE(fifth.value());
  EXPECT_EQ(gate.thumbnails->waitingCount(), 2u);
  EXPECT_FALSE(gate.thumbnails->cached(fileURL("e")));

  gate.decoder->release("a");
  eventually([&] { return gate.decoder->startedSoFar().size() == 5; }, "the next waiter starts");
  // With "e" gone, the free slot goes to "f", the longest waiting, and then to "g".
  EXPECT_EQ(gate.decoder->startedSoFar().back(), "f");
  gate.decoder->release("c");
  eventually([&] { return gate.decoder->startedSoFar().size() == 6; }, "the last waiter starts");
  EXPECT_EQ(gate.decoder->startedSoFar().back(), "g");
  EXPECT_EQ(gate.decoder->count("e"), 0);

  // A request already cancelled before the gate is never queued.
  std::stop_source stopped;
  stopped.request_stop();
  // Runs on the test's own thread while b, d, f and g hold all four slots. If the request were
  // queued, this line would not return.
  withStopToken(stopped.get_token(), [&] { EXPECT_FALSE(gate.thumbnails->thumbnail(fileURL("h"))); });
  EXPECT_EQ(gate.thumbnails->waitingCount(), 0u);
}

TEST(PhotoGridThumbnails, AWaiterThatFindsItsFileCachedDoesNotDecodeIt) {
  GatedThumbnails gate;
  std::vector<Task<std::optional<PhotoGridThumbnail>>> running;
  for (const char* name : {"a", "b", "c", "d"}) running.push_back(gate.request(name));
  eventually([&] { return gate.decoder->startedSoFar().size() == 4; }, "four decodes");
  // "a" is still being decoded and not cached yet, so this request has to wait for a slot. Once it
  // gets one, it must look in the cache again before decoding, or the count below would be 2.
  auto again = gate.request("a");
  eventually([&] { return gate.thumbnails->waitingCount() == 1; }, "the second a waits");
  gate.decoder->release("a");
  ASSERT_TRUE(again.value());
  EXPECT_FALSE(again.value()->isUnreadable());
  EXPECT_EQ(gate.decoder->count("a"), 1);
  // A cache hit takes no slot even while all four are held.
  EXPECT_TRUE(gate.thumbnails->thumbnail(fileURL("a")));
}

TEST(PhotoGridThumbnails, AFileThatIsNoImageIsCachedUnreadable) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "notes.jpg";
  std::ofstream(path) << "not a picture";
  PhotoGridThumbnails thumbnails;
  const URL url = URL::fileURL(path.string());
  const auto first = thumbnails.thumbnail(url);
  // A result is present even though the file can't be read. An empty optional is what a cancelled
  // request gets.
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->isUnreadable());
  ASSERT_TRUE(thumbnails.cached(url));
  EXPECT_TRUE(thumbnails.cached(url)->isUnreadable());
  // An unreadable entry counts as one byte, so such entries also use up the cache's limit, if
  // slowly.
  EXPECT_EQ(thumbnails.cachedBytes(), 1);
}

TEST(PhotoGridThumbnails, TheCacheKeepsWithinItsBytesDroppingTheLeastRecentlyUsed) {
  int decodes = 0;
  const QImage image = filled(100, 100, Qt::red);  // 40,000 bytes
  PhotoGridThumbnails thumbnails(
      [&](const URL&) {
        ++decodes;
        return image;
      },
      100'000);
  for (const char* name : {"a", "b"}) thumbnails.thumbnail(fileURL(name));
  // cached() counts as a use. Without this line "a" would be the oldest entry and be dropped in
  // place of "b".
  thumbnails.cached(fileURL("a"));  // a is now the most recent
  // Three images need 120,000 bytes where 100,000 are allowed, so one has to go, which leaves
  // 80,000.
  thumbnails.thumbnail(fileURL("c"));
  EXPECT_TRUE(thumbnails.cached(fileURL("a")));
  EXPECT_FALSE(thumbnails.cached(fileURL("b")));
  EXPECT_LE(thumbnails.cachedBytes(), 100'000);
  thumbnails.thumbnail(fileURL("b"));
  // Decoded in the order a, b, c and b again.
  EXPECT_EQ(decodes, 4) << "a dropped entry is decoded again";
}

// Cells painted into images and read back.
const PhotoGridCellColors kColors{QColor(0, 0, 255), QColor(255, 255, 255), QColor(0, 255, 0), QColor(255, 255, 0)};

// The canvas starts black, so a black pixel in the tests means that nothing was painted there. Of
// kColors, blue fills the empty square, green draws the symbol and white the ring.
QImage paintCell(const PhotoGridCell& cell, bool selected, QSize size = {100, 100}) {
  QImage canvas(size, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::black);
  QPainter painter(&canvas);
  cell.paint(painter, QRectF(QPointF(0, 0), size), selected, kColors);
  painter.end();
  return canvas;
}

// The shared cache, holding `image` for "cached.jpg".
std::shared_ptr<PhotoGridThumbnails> cacheHolding(const QImage& image) {
  auto thumbnails = std::make_shared<PhotoGridThumbnails>([image](const URL&) { return image; });
  // Called for its effect: it returns after decoding, so the cell can find the image as soon as it
  // is configured.
  thumbnails->thumbnail(fileURL("cached.jpg"));
  return thumbnails;
}

// Within two steps per channel, for colours drawn at an opacity.
::testing::AssertionResult near(QColor actual, QColor expected) {
  if (std::abs(actual.red() - expected.red()) <= 2 && std::abs(actual.green() - expected.green()) <= 2 &&
      std::abs(actual.blue() - expected.blue()) <= 2)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

// Searches the entire image, so the tests don't depend on the exact shape or place of the symbol.
bool hasGreenAbout(const QImage& image, int level) {
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limit on blue matters for dimmed cells. If symbol and square were each drawn at 35 %,
      // the blue would shine through the green at about 58. It stays near 0 when the cell is
      // dimmed as a whole.
      if (c.red() == 0 && c.blue() < 10 && std::abs(c.green() - level) <= 6) return true;
    }
  return false;
}

TEST(PhotoGridCell, AnUnavailablePhotoIsDimmedAndNeverFetchedButShowsACachedThumbnail) {
  testing::application();
  auto thumbnails = cacheHolding(filled(100, 100, Qt::red));
  auto cell = std::make_shared<PhotoGridCell>();
  // The third value says whether the photo is available. This URL is not in the cache, so there is
  // nothing to show but the symbol.
  cell->configure({"x", fileURL("elsewhere.jpg"), false, "x"}, thumbnails);
  cell->requestThumbnail();
  EXPECT_FALSE(cell->isFetching());
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::photoSymbol);
  EXPECT_DOUBLE_EQ(cell->opacity(), 0.35);
  const QImage dimmed = paintCell(*cell, false);
  // 255 × 0.35 is about 89, the level expected for the green symbol, the blue square and the red
  // photo.
  EXPECT_TRUE(hasGreenAbout(dimmed, 89)) << "the photo symbol at 35 %";
  EXPECT_TRUE(near(dimmed.pixelColor(6, 6), QColor(0, 0, 89))) << "the empty square at 35 %";

  // An image already in the cache is taken over by configure() itself, without requestThumbnail().
  cell->configure({"y", fileURL("cached.jpg"), false, "y"}, thumbnails);
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::image);
  EXPECT_TRUE(near(paintCell(*cell, false).pixelColor(50, 50), QColor(89, 0, 0)));
}

TEST(PhotoGridCell, APhotoWithoutURLShowsThePhotoSymbolAndNoSpinner) {
  auto cell = std::make_shared<PhotoGridCell>();
  cell->configure({"x", std::nullopt, true, ""}, std::make_shared<PhotoGridThumbnails>());
  cell->requestThumbnail();
  EXPECT_FALSE(cell->isFetching());
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::photoSymbol);
  EXPECT_TRUE(hasGreenAbout(paintCell(*cell, false), 255));

  // With a URL not yet asked for: the empty square, no symbol, no spinner.
  cell->configure({"y", fileURL("new.jpg"), true, ""}, std::make_shared<PhotoGridThumbnails>());
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::empty);
  EXPECT_FALSE(hasGreenAbout(paintCell(*cell, false), 255));
}

TEST(PhotoGridCell, ASelectedSquareCellShrinksThePhotoFourPointsForTheRingAtItsEdge) {
  auto cell = std::make_shared<PhotoGridCell>();
  cell->isSquare = true;
  // The image is twice as wide as it is high. In a square cell it is cropped to fill, so the photo
  // reaches the edges.
  cell->configure({"x", fileURL("cached.jpg"), true, ""}, cacheHolding(filled(200, 100, Qt::red)));
  const QImage plain = paintCell(*cell, false);
  EXPECT_EQ(plain.pixelColor(1, 50), QColor(Qt::red)) << "full bleed";
  EXPECT_EQ(plain.pixelColor(98, 2), QColor(Qt::red));
  const QImage selected = paintCell(*cell, true);
  // From the edge inwards come three points of ring, one point of nothing and then the photo, so
  // the photo covers 4 to 96. The far side mirrors this, with the gap at 96 and the ring from 97.
  EXPECT_EQ(selected.pixelColor(1, 50), QColor(Qt::white)) << "the ring at the edge";
  EXPECT_EQ(selected.pixelColor(50, 1), QColor(Qt::white));
  EXPECT_EQ(selected.pixelColor(3, 50), QColor(Qt::black)) << "a point between ring and photo";
  EXPECT_EQ(selected.pixelColor(5, 50), QColor(Qt::red));
  EXPECT_EQ(selected.pixelColor(94, 94), QColor(Qt::red));
  EXPECT_EQ(selected.pixelColor(96, 50), QColor(Qt::black));
  EXPECT_EQ(selected.pixelColor(97, 50), QColor(Qt::white));
}

TEST(PhotoGridCell, AnAspectCellFitsAPortraitInsideTheMarginWithRoundedCornersAndARingOutsideIt) {
  auto cell = std::make_shared<PhotoGridCell>();
  cell->configure({"x", fileURL("cached.jpg"), true, ""}, cacheHolding(filled(50, 100, Qt::red)));
  // The margin of 4 leaves 92 of the 100 points in height. At 50:100 the photo is 46 wide, and
  // centring it puts its left edge at (100 − 46) / 2 = 27.
  EXPECT_EQ(cell->imageFrame(QRectF(0, 0, 100, 100), true), QRectF(27, 4, 46, 92));
  const QImage image = paintCell(*cell, true);
  EXPECT_EQ(image.pixelColor(50, 50), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(28, 50), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(10, 50), QColor(Qt::black)) << "the sides stay empty";
  // The ring's outer edge lies at 27 − 4 = 23 on the left and 73 + 4 = 77 on the right, so columns
  // 24 and 75 are inside its line.
  EXPECT_EQ(image.pixelColor(24, 50), QColor(Qt::white)) << "the ring 4 outside the photo";
  EXPECT_EQ(image.pixelColor(75, 50), QColor(Qt::white));
  EXPECT_EQ(image.pixelColor(50, 1), QColor(Qt::white));
  EXPECT_NE(image.pixelColor(27, 4), QColor(Qt::red)) << "a rounded corner of radius 4";
  EXPECT_NE(image.pixelColor(23, 0), QColor(Qt::white)) << "a rounded ring of radius 8";
  // The same column without selection: no ring, and nothing else painted there.
  EXPECT_EQ(paintCell(*cell, false).pixelColor(24, 50), QColor(Qt::black));
}

TEST(PhotoGridCell, AFetchLandsInItsCellButNeverInACellReusedMeanwhile) {
  testing::application();
  GatedThumbnails gate;
  auto cell = std::make_shared<PhotoGridCell>();
  int landed = 0;
  cell->landed = [&] { ++landed; };
  cell->configure({"a", fileURL("a"), true, ""}, gate.thumbnails);
  cell->requestThumbnail();
  EXPECT_TRUE(cell->isFetching());
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::spinner);
  gate.decoder->release("a");
  eventually([&] { return landed == 1; }, "the thumbnail lands");
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::image);

  cell->configure({"b", fileURL("b"), true, ""}, gate.thumbnails);
  cell->requestThumbnail();
  // Waits until "b" is being decoded. Were it still in the queue, reuse would simply withdraw it
  // and no late result would come up.
  eventually([&] { return gate.decoder->count("b") == 1; }, "b is being decoded");
  cell->prepareForReuse();
  cell->configure({"c", std::nullopt, true, ""}, gate.thumbnails);
  gate.decoder->release("b");
  // The decode runs to its end and fills the cache although the cell no longer wants the result.
  eventually([&] { return gate.thumbnails->cached(fileURL("b")).has_value(); }, "b is decoded");
  // Gives a late delivery the chance to reach the cell. Without this, the checks below could pass
  // just because it hadn't arrived yet.
  testing::settle();
  EXPECT_EQ(landed, 1);
  EXPECT_FALSE(cell->thumbnail());
  EXPECT_EQ(cell->content(), PhotoGridCell::Content::photoSymbol);
}

TEST(PhotoGrid, LaysOutColumnsWithTheSpacingAndInsetsOfItsMode) {
  const auto aspect = PhotoGrid::metrics(1000, {5, false});
  // Two insets and four gaps of 16 leave 904 of the 1000 points, and 904 / 5 is rounded down to
  // 180.
  EXPECT_EQ(aspect.side, 180);
  EXPECT_EQ(aspect.spacing, 16);
  EXPECT_EQ(aspect.inset, 16);
  const auto square = PhotoGrid::metrics(1000, {5, true});
  // Four gaps of 4 and no inset leave 984, and 984 / 5 is rounded down to 196.
  EXPECT_EQ(square.side, 196);
  EXPECT_EQ(square.spacing, 4);
  EXPECT_EQ(square.inset, 0);
  // Insets and gaps alone exceed the width of 10. The side must then stop at 1 and not become
  // negative.
  EXPECT_EQ(PhotoGrid::metrics(10, {10, false}).side, 1);
}

// The entries have no URL, so these grids fetch nothing. The ids are "e0", "e1" and so on, which
// is what GridHarness::ids builds as well.
std::vector<PhotoGridEntry> entries(int count, std::set<int> unavailable = {}) {
  std::vector<PhotoGridEntry> list;
  for (int i = 0; i < count; ++i)
    list.push_back({"e" + std::to_string(i), std::nullopt, !unavailable.contains(i), "photo " + std::to_string(i)});
  return list;
}

// A grid whose parent feeds every reported selection back, as the features do.
struct GridHarness {
  // First, so the application exists before the grid: ctest runs each test
  // in a process of its own.
  QApplication& app = testing::application();
  PhotoGrid grid;
  std::vector<PhotoGridEntry> shown;
  PhotoGridAppearance appearance{5, false};
  // Every selection the grid reported, oldest first. A selection handed in through update() is not
  // among them.
  std::vector<std::vector<std::string>> reports;
  int deselects = 0;

  explicit GridHarness(std::vector<PhotoGridEntry> list) : shown(std::move(list)) {
    grid.resize(1000, 800);
    // Feeding the selection back doesn't loop, because update() does not report what it is given.
    grid.selectionChanged = [this](const std::vector<std::string>& ids) {
      reports.push_back(ids);
      grid.update(shown, ids, appearance);
    };
    grid.deselectAll = [this] {
      ++deselects;
      grid.update(shown, {}, appearance);
    };
    grid.update(shown, {}, appearance);
    grid.show();
    testing::settle();
  }
  void click(int index, Qt::KeyboardModifiers modifiers = {}) {
    // A real mouse event in the viewport, in the middle of the cell, so hit testing is covered
    // too.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, modifiers, grid.itemRect(index).center().toPoint());
  }
  std::vector<std::string> ids(std::initializer_list<int> indexes) {
    std::vector<std::string> list;
    for (int i : indexes) list.push_back("e" + std::to_string(i));
    return list;
  }
};

TEST(PhotoGrid, PlacesItsCellsBelowTheTopInset) {
  GridHarness h(entries(12));
  // Checked first because a scroll bar taking up width would change every rectangle below.
  EXPECT_EQ(h.grid.viewport()->width(), 1000);
  // With five columns, item 6 is in the second row and second column. One step is 180 + 16 = 196,
  // added to the inset of 16.
  EXPECT_EQ(h.grid.itemRect(6), QRectF(16 + 196, 16 + 196, 180, 180));
  h.grid.setInsets(60, 80);
  // The top inset of 60 comes on top of the grid's own 16.
  EXPECT_EQ(h.grid.itemRect(0), QRectF(16, 76, 180, 180));
  h.appearance.isSquare = true;
  h.grid.update(h.shown, {}, h.appearance);
  EXPECT_EQ(h.grid.itemRect(6), QRectF(200, 60 + 200, 196, 196));
  ASSERT_TRUE(h.grid.cell(6));
  EXPECT_TRUE(h.grid.cell(6)->isSquare);
}

TEST(PhotoGrid, ClicksToggleAndShiftClicksAddTheRangeFromTheAnchor) {
  GridHarness h(entries(12));
  h.click(2);
  h.click(9);
  h.click(9);
  EXPECT_EQ(h.reports, (std::vector<std::vector<std::string>>{h.ids({2}), h.ids({2, 9}), h.ids({2})}));
  // The first click takes 2 out and leaves nothing selected, and the second puts it back with the
  // anchor on it. The empty selection in between is reported as a selection and not through
  // deselectAll.
  h.click(2);
  h.click(2);
  h.click(6, Qt::ShiftModifier);
  EXPECT_EQ(h.reports.back(), h.ids({2, 3, 4, 5, 6}));
  EXPECT_EQ(h.grid.clickSelection().anchor, 6);
  // The anchor has moved on to 6, so the range is 4 to 6. All of it is selected already, and a
  // Shift-click adds but does not remove.
  h.click(4, Qt::ShiftModifier);
  EXPECT_EQ(h.reports.back(), h.ids({2, 3, 4, 5, 6})) << "nothing new";
  EXPECT_EQ(h.deselects, 0);
}

TEST(PhotoGrid, AClickOnEmptySpaceOnlyDeselectsAll) {
  GridHarness h(entries(7));
  h.click(1);
  h.click(3);
  const auto reported = h.reports.size();
  // Below the last row, and between two cells.
  QTest::mouseClick(h.grid.viewport(), Qt::LeftButton, {}, QPoint(500, 700));
  EXPECT_EQ(h.deselects, 1);
  EXPECT_TRUE(h.grid.selectedIDs().empty());
  EXPECT_FALSE(h.grid.clickSelection().anchor);
  h.click(1);
  // The first column ends at x = 196 and the second begins at 212, so 204 falls in the gap.
  QTest::mouseClick(h.grid.viewport(), Qt::LeftButton, {}, QPoint(204, 100));
  EXPECT_EQ(h.deselects, 2);
  // The one new report is from clicking photo 1 again. The two clicks on empty space went through
  // deselectAll alone.
  EXPECT_EQ(h.reports.size(), reported + 1);
}

TEST(PhotoGrid, AnUnavailablePhotoIsNeverSelectedButTakesTheAnchor) {
  GridHarness h(entries(10, {4, 8}));
  h.click(8);
  EXPECT_TRUE(h.grid.selectedIDs().empty());
  EXPECT_EQ(h.grid.clickSelection().anchor, 8);
  h.click(2, Qt::ShiftModifier);
  // The range runs from the anchor 8 back to 2 and leaves out 4 and 8, the two unavailable photos.
  EXPECT_EQ(h.reports.back(), h.ids({2, 3, 5, 6, 7}));
}

TEST(PhotoGrid, IdsNotShownInTheSelectionAreIgnored) {
  GridHarness h(entries(6));
  h.grid.update(h.shown, {"e1", "gone"}, h.appearance);
  EXPECT_EQ(h.grid.selectedIDs(), h.ids({1}));
  EXPECT_TRUE(h.reports.empty()) << "a selection handed in is not reported";
  h.click(3);
  // The unknown id is also left out of the next report, so it doesn't travel back to the parent.
  EXPECT_EQ(h.reports.back(), h.ids({1, 3}));
}

TEST(PhotoGrid, ArrowKeysMoveTheSelectionAndReturnGoesToTheWindow) {
  GridHarness h(entries(12, {3}));
  h.click(2);
  QTest::keyClick(&h.grid, Qt::Key_Right);
  EXPECT_EQ(h.reports.back(), h.ids({4})) << "the unavailable photo is passed over";
  QTest::keyClick(&h.grid, Qt::Key_Down, Qt::ShiftModifier);
  // Down moves by one row of five columns, from 4 to 9, and Shift keeps what was selected.
  EXPECT_EQ(h.reports.back(), h.ids({4, 9}));
  const auto reported = h.reports.size();
  QTest::keyClick(&h.grid, Qt::Key_Return);
  EXPECT_EQ(h.reports.size(), reported);
}

TEST(PhotoGrid, NewPhotosClearTheAnchorAndCancelRunningFetches) {
  testing::application();
  GatedThumbnails gate;
  PhotoGrid grid(nullptr, gate.thumbnails);
  grid.resize(1000, 800);
  std::vector<PhotoGridEntry> withImages;
  for (int i = 0; i < 6; ++i) withImages.push_back({"p" + std::to_string(i), fileURL("p" + std::to_string(i)), true, ""});
  grid.update(withImages, {}, {5, false});
  grid.show();
  testing::settle();
  ASSERT_TRUE(grid.cell(0));
  EXPECT_TRUE(grid.cell(0)->isFetching());
  eventually([&] { return gate.decoder->startedSoFar().size() == 4; }, "four decodes");
  // Six cells ask at once: four decodes run and the other two wait.
  EXPECT_EQ(gate.thumbnails->waitingCount(), 2u);
  grid.handleClick(1, false);
  EXPECT_EQ(grid.clickSelection().anchor, 1);

  // The new entries have other ids and no URL, so nothing may be left of the old fetches and the
  // old anchor.
  grid.update(entries(6), {}, {5, false});
  EXPECT_FALSE(grid.clickSelection().anchor);
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(grid.cell(i));
    EXPECT_FALSE(grid.cell(i)->isFetching());
    EXPECT_EQ(grid.cell(i)->entry()->id, "e" + std::to_string(i));
  }
  eventually([&] { return gate.thumbnails->waitingCount() == 0; }, "the waiting requests leave");
  gate.decoder->release("*");
  // A started decode is not broken off, so p0 to p3 still end up in the cache. The last step of
  // the test depends on that.
  eventually(
      [&] {
        for (const char* name : {"p0", "p1", "p2", "p3"})
          if (!gate.thumbnails->cached(fileURL(name))) return false;
        return true;
      },
      "the started decodes end");

  // Thumbnails already cached reappear at once.
  grid.update(withImages, {}, {5, false});
  // Read without settling: the image has to be there when update() returns.
  EXPECT_EQ(grid.cell(0)->content(), PhotoGridCell::Content::image);
}

TEST(PhotoGrid, FetchesWhatIsOnScreenFirstAndCancelsWhatScrollsFarAway) {
  testing::application();
  GatedThumbnails gate;
  PhotoGrid grid(nullptr, gate.thumbnails);
  grid.resize(1000, 400);
  std::vector<PhotoGridEntry> list;
  for (int i = 0; i < 500; ++i) list.push_back({"p" + std::to_string(i), fileURL("p" + std::to_string(i)), true, ""});
  grid.update(list, {}, {5, false});
  grid.show();
  testing::settle();
  eventually([&] { return gate.decoder->startedSoFar().size() == 4; }, "four decodes");
  // The four run at once, so they may begin in any order among themselves.
  auto first = gate.decoder->startedSoFar();
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"p0", "p1", "p2", "p3"})) << "the top row first";
  // The screen (three rows) waits before the margin below it.
  gate.decoder->release("p0");
  eventually([&] { return gate.decoder->startedSoFar().size() == 5; }, "the next starts");
  EXPECT_EQ(gate.decoder->startedSoFar().back(), "p4");
  EXPECT_FALSE(grid.cell(60)) << "far below: no cell";
  // p1 to p4 still hold all four slots, so nothing further down the list can have started before
  // this jump.
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  // Also checked without settling: the cells of the old screen must be gone as soon as the scroll
  // position changes.
  EXPECT_FALSE(grid.cell(0));
  eventually([&] { return gate.thumbnails->waitingCount() > 0; }, "the new screen waits");
  gate.decoder->release("*");
  testing::settle();
  std::vector<std::string> bottom = gate.decoder->startedSoFar();
  EXPECT_EQ(std::count(bottom.begin(), bottom.end(), "p10"), 0) << "cancelled before it was decoded";
}

}  // namespace
}  // namespace pelora
