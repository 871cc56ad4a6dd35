/*
 * Tests one grid cell, from the model that reads the store to the widget that shows photo, badge,
 * border and metadata band, with its services replaced by fakes. A test builds a store, makes a
 * model for an id and a widget for the model, gives the widget bounds and a window scale, and then
 * feeds it through updateFromStore or apply. Renders and thumbnail fetches come back through a
 * test main queue, and time stands still until the test clock is moved, so a test has to drive
 * both. Setting the window scale to nullopt takes the cell off screen again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include <QImage>
#include <QPainter>

#include "Clocks/Clock.h"
#include "Clocks/Scheduler.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/TaskLocal.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Store.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageFile.h"
#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoGridFeatureViews/Internal/CollectionCellWidget.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "StaticImageView/Internal/PassiveDisplayImageCache.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A grid feature that only records what its cells send.
struct RecordingGrid {
  using State = PhotoGridFeature::State;
  using Action = PhotoGridFeature::Action;
  // Shared, so the copy of this feature handed to a Store writes to the same list the test reads.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  // Leaves the state untouched and starts no effect, so what a test sees change in a cell does not
  // come from a reducer.
  Effect<Action> reduce(State&, const Action& action) const {
    sent->push_back(action);
    return Effect<Action>::none();
  }
};

// A processed photo in a folder, 6000 × 4000, rendered through LibRaw.
ResolvedPhoto photo(std::int64_t id = 3, ImportItemStatus status = ImportItemStatus::processed) {
  ResolvedPhoto p;
  p.projectItemId = id;
  p.importItemStatus = status;
  p.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  // The optional is dereferenced unchecked, which holds as long as the name built here is a valid
  // relative path, such as a3.dng for id 3.
  p.location = ImportItemFile{1, *RelativeURL::fromRawValue("a" + std::to_string(id) + ".dng")};
  p.contentType = ContentType("com.adobe.raw-image");
  // One option with a known size is enough for a display image; tests that need a photo with
  // nothing to render reset this document or give it no options.
  p.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}});
  ImageRenderingMetadata metadata;
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = PixelSize(6000, 4000);
  libRAW.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  libRAW.nativeToSRGBMatrix = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
  metadata.libRAW = libRAW;
  p.pipelineImageMetadata = metadata;
  p.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return p;
}

// The store's row for a photo, carrying only id, status and rating. The image metadata and the
// pipeline document stay unset, and the band test checks what each of them turns into.
CellSelection row(std::int64_t id, XMPRating rating = XMPRating::three) {
  return CellSelection{.id = id, .status = ImportItemStatus::processed, .rating = rating};
}

// The services a cell reaches: renders (counted), the passive cache, the
// thumbnail client (counted, answering a small picture) and the test clock
// and main queue.
class CellEnvironment {
 public:
  // Members are initialised in the order they are declared, not in the order listed here, so the
  // counters, the flag and the tracker already exist when the context is built from them. The
  // context is captured inside both the tracker's run and the dependency overrides, and scope_
  // then puts it in force for as long as this object lives.
  CellEnvironment()
      : cache(std::make_shared<PassiveDisplayImageCache>(std::int64_t{1} << 30)),
        context_(tracker->run([this] {
          return withDependencies(
            [this](DependencyValues& values) {
              values.set<PassiveDisplayImageCacheClient>(PassiveDisplayImageCacheClient::over(cache));
              PhotoRenderingClient rendering;
              // Nothing is ever ready at once from this client, so a picture the cache does not
              // hold has to come through resolveForDisplay.
              rendering.fulfillForDisplay = [](double, const RenderConfig&) -> std::optional<DisplayRenderResponse> {
                return std::nullopt;
              };
              // The closure takes its own copies of the shared pointers instead of this, so it
              // shares the counter and the flag with the test.
              rendering.resolveForDisplay = [renders = renders, unreadable = unreadable](double scale,
                                                                                          const RenderConfig&) {
                // Counted before the throw, so a failed render counts as well: the test of the
                // unreadable file sees 1 after the failure and 2 after the picture.
                ++*renders;
                if (*unreadable) throw ImageFileError("the file is empty");
                return std::optional(DisplayRenderResponse{
                    scale, Image::constant(PixelF{0.5f, 0.5f, 0.5f, 1})->croppedTo(Rect{0, 0, 400, 300})});
              };
              values.set<PhotoRenderingClient>(rendering);
              ImageThumbnailClient thumbnails;
              // A test that expects no fetch checks this counter, and the test of a failing fetch
              // swaps in a client of its own.
              thumbnails.fetchThumbnailImage = [fetches = fetches](const ImageSourceReference&) {
                ++*fetches;
                Bitmap bitmap(PixelFormat::rgba8, 4, 3);
                return std::optional(bitmap);
              };
              values.set<ImageThumbnailClient>(thumbnails);
            },
            [] { return TaskLocalContext::current(); });
        })),
        scope_(context_) {
    testing::application();
  }
  // Renders and reads the cells started finish before the next test (and
  // before the process tears its statics down).
  ~CellEnvironment() { EXPECT_TRUE(tracker->waitUntilIdle(20s)); }

  // The cast succeeds only while the environment's context is in force, with a test clock as its
  // clock; callers use the result without a null check.
  std::shared_ptr<TestClock> clock() const {
    return std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  }
  std::shared_ptr<TestScheduler> mainQueue() const {
    return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  }
  // Runs what reached the main queue once something has.
  void deliver() const {
    // A fatal assertion leaves only this function, not the test that called it, so callers still
    // check for the outcome they wanted. Waiting first matters because the work may not have
    // reached the queue yet, and running an empty queue would deliver nothing.
    ASSERT_TRUE(mainQueue()->waitForPending(20s));
    mainQueue()->run();
  }

  // This and the members down to tracker must stay declared above context_, whose initialiser
  // reads them.
  std::shared_ptr<PassiveDisplayImageCache> cache;
  std::shared_ptr<std::atomic<int>> renders = std::make_shared<std::atomic<int>>(0);
  // Renders fail as a reader does with a file it cannot read as an image.
  std::shared_ptr<std::atomic<bool>> unreadable = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<int>> fetches = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();

 private:
  TaskLocalContext context_;
  // Declared last and so destroyed first: the context is out of force before the context object
  // itself goes away.
  TaskLocalContext::Scope scope_;
};

class CollectionCellTests : public ::testing::Test {
 protected:
  // Declared first, so it is made before the rest of the fixture and destroyed after it. Stores,
  // models and views are locals of the test body and are gone before its destructor waits for the
  // remaining work.
  CellEnvironment environment;
  // Shared by the models of a test: setting a property here changes the cells built on it.
  std::shared_ptr<ResolvedGridLayout> layout = std::make_shared<ResolvedGridLayout>();

  // A grid store whose rows hold `items` and whose selection is `selection`.
  std::unique_ptr<Store<RecordingGrid>> store(std::vector<CollectionItemsDataRequest::Item> items = {},
                                              WorkingSetSelectionValue selection = {}) {
    PhotoGridFeature::State state;
    // Takes the dependencies in force at this moment, which are those the environment installed.
    state.dependencies = DependenciesBox{DependencyValues::current()};
    CollectionItemsDataRequest::Value value;
    // Keyed by id, so of two items with the same id the later one stays.
    for (auto& item : items) value.items[item.id] = item;
    state.itemsData = SharedFetch<CollectionItemsDataRequest::Value>(value);
    state.workingSetSelection = SharedFetch<WorkingSetSelectionValue>(selection);
    return std::make_unique<Store<RecordingGrid>>(state, grid);
  }

  RecordingGrid grid;
};

TEST_F(CollectionCellTests, TheStoreDecidesSelectionAndAuditionTargets) {
  struct Case {
    WorkingSetSelectionValue selection;
    std::optional<PhotoGridSelection> expected;
    bool target;
  };
  // The cell under test has id 3. With nothing selected it is a target without being selected;
  // once something is selected it is a target only if it belongs to the selection.
  const Case cases[] = {
      {WorkingSetSelectionValue({}, std::nullopt), std::nullopt, true},
      {WorkingSetSelectionValue({3, 4}, 4), PhotoGridSelection::selected, true},
      {WorkingSetSelectionValue({3, 4}, 3), PhotoGridSelection::primary, true},
      {WorkingSetSelectionValue({4}, 4), std::nullopt, false},
  };
  for (const Case& c : cases) {
    auto s = store({}, c.selection);
    auto model = CollectionCellModel::make(s->view(), 3, layout);
    // Called by hand so that the check does not depend on when the store would tell the model of a
    // change.
    model->updateFromStore();
    EXPECT_EQ(model->selection.get(), c.expected);
    EXPECT_EQ(model->isAuditionTarget(), c.target);
  }
}

TEST_F(CollectionCellTests, AnItemFillsTheModelAndItsAbsenceKeepsTheLastValues) {
  const SourceImage file{.projectItemId = 3, .projectImageId = 9, .isPrimary = true, .fileName = "a3.dng"};
  auto s = store({{.id = 3, .metadataItem = row(3), .editableItem = photo(), .sourceImages = {file}}});
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  // A reference into the model's own band, so the checks below see that same object being filled
  // and not a replacement.
  const auto& band = *model->metadataModel.get();
  EXPECT_EQ(band.metadata.get(), MetadataDetail::loading);

  model->updateFromStore();
  EXPECT_EQ(model->resolvedPhoto.get(), photo());
  EXPECT_EQ(model->sourceImages.get(), std::vector<SourceImage>{file});
  EXPECT_EQ(band.sourceImages.get(), std::vector<SourceImage>{file});
  const MetadataDetail detail = band.metadata.get();
  // The row has neither value, yet they end differently: the required image metadata loads as an
  // empty record, while the optional pipeline document becomes unavailable.
  EXPECT_EQ(detail.imageMetadata, RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}));
  EXPECT_EQ(detail.pipelineDocument, OptionalMetadata<PipelineDocument>::unavailable());
  EXPECT_EQ(detail.rating, RequiredMetadata<XMPRating>::loaded(XMPRating::three));
  ASSERT_TRUE(model->displayImage.get());
  EXPECT_EQ(model->displayImage.get()->orientedNativeSize, (Size{6000, 4000}));
  // The last argument is the audition flag, false here because no audition is running.
  EXPECT_EQ(model->displayImage.get()->generator->config,
            *makeRenderConfig(RenderConfig::CachingMode::minimum, photo(), true, false));

  // The photo leaves the rows: the model keeps showing it. An empty file
  // list keeps the last one.
  model->apply(std::nullopt, std::nullopt, std::vector<SourceImage>{});
  EXPECT_EQ(model->resolvedPhoto.get(), photo());
  EXPECT_EQ(model->sourceImages.get(), std::vector<SourceImage>{file});
}

// The two properties treat an equal value differently: resolvedPhoto stays silent, while
// displayImage notifies again. An observer of the image must therefore cope with being given the
// same request twice.
TEST_F(CollectionCellTests, TheSamePhotoTwiceNotifiesThePhotoOnceAndTheImageTwice) {
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  int photoChanges = 0;
  int imageChanges = 0;
  auto photoToken = model->resolvedPhoto.observe([&] { ++photoChanges; });
  auto imageToken = model->displayImage.observe([&] { ++imageChanges; });
  model->apply(std::nullopt, photo(), std::nullopt);
  // The number of notifications from the first apply is left open; only the step caused by the
  // second one is checked.
  const int afterFirst = imageChanges;
  model->apply(std::nullopt, photo(), std::nullopt);
  EXPECT_EQ(photoChanges, 1);
  EXPECT_EQ(imageChanges, afterFirst + 1);

  // A photo without a current pipeline option gets no display image.
  auto other = CollectionCellModel::make(s->view(), 4, layout);
  ResolvedPhoto optionless = photo(4);
  // The document exists but has no options, which is a different case from a photo with no
  // document at all.
  optionless.pipelineDocument = PipelineDocument(std::vector<PipelineOption>{});
  other->apply(std::nullopt, optionless, std::nullopt);
  EXPECT_EQ(other->displayImage.get(), std::nullopt);
  EXPECT_EQ(other->renderService().config, std::nullopt);
}

TEST_F(CollectionCellTests, CellActionsCarryTheIdAndStopWithTheModel) {
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  // Keeps the band alive on its own, so its actions can still be called after the model is gone.
  const auto band = model->metadataModel.get();
  band->rating(Rating::two);
  band->sourceFile(SourceFileSelection{SourceFileSelection::image{9}});
  CollectionCellItem item(model);
  item.onDoubleClick();
  using C = PhotoGridFeature::CellAction;
  // Wraps a cell action in the feature's nested action types, so the expected list reads as the
  // cell actions alone.
  const auto cell = [](C action) {
    return PhotoGridFeature::Action(PhotoGridFeature::collection{
        PhotoGridFeature::CollectionAction{PhotoGridFeature::CollectionAction::cell{std::move(action)}}});
  };
  const std::vector<PhotoGridFeature::Action> expected = {
      cell({C::ratingButtonTapped{3, Rating::two}}),
      cell({C::sourceFileSelected{3, SourceFileSelection{SourceFileSelection::image{9}}}}),
      cell({C::cellDidDoubleClick{3}})};
  // Run before comparing, so that actions sent by way of the main queue have arrived. The
  // comparison covers their order too.
  environment.mainQueue()->run();
  EXPECT_EQ(*grid.sent, expected);

  // Once the model is gone, the band's actions send nothing.
  model.reset();
  // Resetting the local pointer is not enough, because item holds the model as well. Replacing
  // item drops that last reference, and the call after it shows that the band does not keep its
  // model alive.
  item = CollectionCellItem(CollectionCellModel::make(s->view(), 5, layout));
  band->rating(Rating::one);
  environment.mainQueue()->run();
  EXPECT_EQ(grid.sent->size(), 3u);
}

TEST_F(CollectionCellTests, AnUpdateFromTheStoreRedrawsTheCellOnce) {
  const SourceImage file{.projectItemId = 3, .projectImageId = 9, .isPrimary = true, .fileName = "a3.dng"};
  auto s = store({{.id = 3, .metadataItem = row(3), .editableItem = photo(), .sourceImages = {file}}},
                 WorkingSetSelectionValue({3}, 3));
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  int redraws = 0;
  // Bounds, window scale and the writes below may all ask for a redraw, so the count is set back
  // to 0 just before the update that is measured.
  view->needsDisplay = [&] { ++redraws; };
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  // The photo's picture is made and kept by the cache: the update below
  // shows it at once, in the same batch.
  ASSERT_TRUE(environment.tracker->waitUntilIdle(20s));

  // Elsewhere the cell moved on to other values (each write redraws)...
  ResolvedPhoto other = photo();
  // A status other than processed brings up the badge, which gives the store's update something
  // visible to undo.
  other.importItemStatus = ImportItemStatus::processing;
  model->apply(row(3, XMPRating::one), other, std::vector<SourceImage>{{.projectItemId = 3, .projectImageId = 8}});
  EXPECT_TRUE(view->isStatusBadgeShown());
  // ...and the store brings its values back in one batch: one redraw.
  redraws = 0;
  model->updateFromStore();
  // This test does not run the main queue, so everything checked from here on was done within
  // updateFromStore itself.
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(view->isThumbnailHidden()) << "the kept picture shows";
  EXPECT_FALSE(view->isStatusBadgeShown());
  EXPECT_EQ(view->metadataView()->currentSourceImages(), std::vector<SourceImage>{file});
  view->setWindowScale(std::nullopt);
}

// Margins are 10. With the band of 104 and a gap of 20 above it, the height leaves 300 - 20 - 104
// - 20 = 156 for the square, less than the 180 of the width, so it is centred at x = (200 - 156) /
// 2 = 22. Without the band the width decides, giving 180. At width 20 the margins use up
// everything and the square is empty.
TEST_F(CollectionCellTests, TheCellLaysOutASquareAndTheBandBelowIt) {
  auto s = store();
  struct Case {
    PhotoGridMode mode;
    QSizeF size;
    QRectF square;
    std::optional<QRectF> band;
  };
  const Case cases[] = {
      {PhotoGridMode::extended, {200, 300}, {22, 10, 156, 156}, QRectF(10, 186, 180, 104)},
      {PhotoGridMode::regular, {200, 300}, {10, 10, 180, 180}, std::nullopt},
      {PhotoGridMode::extended, {20, 300}, {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Set before the view is made, so the first layout already uses the mode of this case.
    layout->photoGridMode.set(c.mode);
    layout->photoMetadataLayout.set(PhotoMetadataLayout::stacked);
    auto view = CollectionCellWidget::make(CollectionCellModel::make(s->view(), 3, layout));
    view->setBounds(c.size);
    view->setWindowScale(1.0);
    view->layout();
    EXPECT_EQ(view->imageFrame(), c.square) << c.size.width();
    if (c.band) {
      ASSERT_TRUE(view->metadataView());
      EXPECT_EQ(view->metadataView()->frame, *c.band);
    } else if (view->metadataView()) {
      // A regular grid has to hide a band that exists. For the cell of width 20 either state is
      // accepted, and only the empty square is required.
      EXPECT_TRUE(view->metadataView()->hidden || c.size.width() <= 20);
    }
    view->setWindowScale(std::nullopt);
  }
}

TEST_F(CollectionCellTests, BorderAndOutlineFollowSelectionAndCanvas) {
  struct Case {
    CanvasColor canvas;
    double selected, primary, outline;
  };
  // Gray levels from 0 for black to 1 for white. The primary border keeps the strongest contrast
  // with its canvas: 0.9 on the three darker ones, and 0.08 on white.
  const Case cases[] = {{CanvasColor::black, 0.3, 0.9, 0.6},
                        {CanvasColor::darkGray, 0.35, 0.9, 0.6},
                        {CanvasColor::middleGray, 0.65, 0.9, 0.8},
                        {CanvasColor::white, 0.7, 0.08, 0.5}};
  for (const Case& c : cases) {
    EXPECT_EQ(cellBorderLevel(PhotoGridSelection::selected, c.canvas), c.selected);
    EXPECT_EQ(cellBorderLevel(PhotoGridSelection::primary, c.canvas), c.primary);
    EXPECT_EQ(cellOutlineLevel(c.canvas), c.outline);
  }

  auto s = store({}, WorkingSetSelectionValue({3}, 3));
  layout->canvasColor.set(CanvasColor::white);
  auto view = CollectionCellWidget::make(CollectionCellModel::make(s->view(), 3, layout));
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  EXPECT_EQ(view->borderWidth(), 1);
  EXPECT_EQ(view->borderColor(), QColor::fromRgbF(0.08f, 0.08f, 0.08f));
  // No rendered image and no thumbnail: the faint outline shows.
  EXPECT_FALSE(view->isOutlineHidden());
  // The same level as in the table, drawn at an opacity of 0.15.
  EXPECT_EQ(view->outlineColor(), QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.15f));
  // A canvas change recolours both at once.
  layout->canvasColor.set(CanvasColor::black);
  // No turn of the main queue lies between the change and this check, so the cell has to follow
  // the layout directly.
  EXPECT_EQ(view->borderColor(), QColor::fromRgbF(0.9f, 0.9f, 0.9f));
  EXPECT_EQ(view->outlineColor(), QColor::fromRgbF(0.6f, 0.6f, 0.6f, 0.15f));
  view->setWindowScale(std::nullopt);
}

TEST_F(CollectionCellTests, TheBadgeShowsForEveryPhotoButAProcessedReachableOne) {
  auto s = store();
  struct Case {
    ImportItemStatus status;
    bool offline;
    bool shown;
  };
  // Only a processed photo on a reachable volume goes without a badge; the second row differs from
  // the first in the volume alone.
  const Case cases[] = {{ImportItemStatus::processed, false, false},
                        {ImportItemStatus::processed, true, true},
                        {ImportItemStatus::processing, false, true},
                        {ImportItemStatus::notStarted, false, true},
                        {ImportItemStatus::processingFailed, false, true}};
  for (const Case& c : cases) {
    auto model = CollectionCellModel::make(s->view(), 3, layout);
    auto view = CollectionCellWidget::make(model);
    view->setBounds({200, 300});
    view->setWindowScale(1.0);
    // A cell that has no photo yet shows no badge, so the badge checked below comes from the
    // apply.
    EXPECT_FALSE(view->isStatusBadgeShown());
    ResolvedPhoto p = photo(3, c.status);
    p.isVolumeOffline = c.offline;
    model->apply(std::nullopt, p, std::nullopt);
    EXPECT_EQ(view->isStatusBadgeShown(), c.shown);
    if (c.offline) {
      // An offline photo gets no render request, although its pipeline document is complete.
      EXPECT_FALSE(view->staticImageView().displayImage());
    }
    view->setWindowScale(std::nullopt);
    // Lets sleeps still waiting on the test clock come to an end, because the environment's
    // destructor waits for the tracked work to finish.
    environment.clock()->run();
  }
}

// A photo "Failed to add" tells why on its badge's tooltip: the reason its
// import stored. A file gone or offline has its own badge, and no such tip;
// a photo processed since has none either.
TEST_F(CollectionCellTests, AFailedPhotosTooltipSaysWhyItFailedToBeAdded) {
  const std::string reason = "The file could not be read as an image: the file is a QOI image, a kind Pelora does not read.";
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  view->layout();
  ResolvedPhoto failed = photo(3, ImportItemStatus::processingFailed);
  failed.importItemStatusError = reason;
  // Without a document there is nothing to render, as for a photo whose import did not succeed.
  failed.pipelineDocument.reset();
  model->apply(std::nullopt, failed, std::nullopt);
  EXPECT_TRUE(view->isStatusBadgeShown());
  EXPECT_EQ(view->toolTip(), QString::fromStdString(reason));
  {
    QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    view->paint(painter);
    painter.end();
    // Pictures are saved for viewing only when a directory for them is set; otherwise the painting
    // still runs, but nothing is written.
    if (auto grabs = ::pelora::testing::testGrabsDirectory()) {
      EXPECT_TRUE(image.save(QString::fromStdString((*grabs / "cell-failed.png").string())));
    }
  }
  // Copied from the failed photo, so the status and the stored reason are still there. The missing
  // file has to win over them, and likewise the offline volume below.
  ResolvedPhoto missing = failed;
  missing.isFileMissing = true;
  model->apply(std::nullopt, missing, std::nullopt);
  EXPECT_TRUE(view->isStatusBadgeShown());
  EXPECT_EQ(view->toolTip(), std::nullopt);
  ResolvedPhoto offline = failed;
  offline.isVolumeOffline = true;
  model->apply(std::nullopt, offline, std::nullopt);
  EXPECT_EQ(view->toolTip(), std::nullopt);
  model->apply(std::nullopt, photo(3, ImportItemStatus::processed), std::nullopt);
  EXPECT_EQ(view->toolTip(), std::nullopt);
  view->setWindowScale(std::nullopt);
  environment.clock()->run();
}

TEST_F(CollectionCellTests, AnUnprocessedPhotoShowsItsThumbnailAfterHalfASecond) {
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  ResolvedPhoto p = photo(3, ImportItemStatus::processing);
  p.pipelineDocument.reset();  // nothing to render yet
  model->apply(std::nullopt, p, std::nullopt);
  // The task exists as soon as the photo is applied, but it first waits on the test clock.
  ASSERT_TRUE(view->thumbnailTask());

  // The task must already be asleep before time moves. If the clock advanced first, the half
  // second would be counted from the later time, and the steps below would fall short of it.
  environment.clock()->waitForSleepers(1);
  environment.clock()->advance(499ms);
  EXPECT_EQ(*environment.fetches, 0);
  // 499 + 1 = 500 ms ends the wait; the picture then still has to come through the main queue,
  // which deliver() runs.
  environment.clock()->advance(1ms);
  environment.deliver();
  EXPECT_EQ(*environment.fetches, 1);
  ASSERT_TRUE(view->thumbnail());
  EXPECT_FALSE(view->isThumbnailHidden());
  EXPECT_TRUE(view->isOutlineHidden());

  QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  {
    // The inner scope ends the painter before the image is saved.
    QPainter painter(&image);
    view->paint(painter);
  }
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    EXPECT_TRUE(image.save(QString::fromStdString((*grabs / "cell-thumbnail.png").string())));
  view->setWindowScale(std::nullopt);
}

TEST_F(CollectionCellTests, AFailedThumbnailIsReportedAndLeavesTheOutline) {
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  // Made before the failure can happen, and counts the issues that match this text, so the report
  // is expected here instead of failing the test.
  ExpectedIssues failed("Thumbnail fetch failed");
  // The failing client is in force only during the apply. The wait ends after this scope has
  // closed, so the task has to carry along the dependencies it was started with.
  withDependencies(
      [](DependencyValues& values) {
        ImageThumbnailClient failing;
        failing.fetchThumbnailImage = [](const ImageSourceReference&) -> std::optional<Bitmap> {
          throw std::runtime_error("unreadable file");
        };
        values.set<ImageThumbnailClient>(failing);
      },
      [&] {
        ResolvedPhoto p = photo(3, ImportItemStatus::processing);
        p.pipelineDocument.reset();
        model->apply(std::nullopt, p, std::nullopt);
      });
  environment.clock()->waitForSleepers(1);
  environment.clock()->advance(500ms);
  environment.deliver();
  EXPECT_EQ(failed.matched(), 1);
  EXPECT_FALSE(view->thumbnail());
  // With neither a picture nor a thumbnail the outline is all that marks the photo's place.
  EXPECT_FALSE(view->isOutlineHidden());
  view->setWindowScale(std::nullopt);
}

TEST_F(CollectionCellTests, AProcessedPhotoNeverFetchesAndLeavingOrARenderCancels) {
  auto s = store();
  // Processed: no fetch at all.
  {
    // The three blocks use ids 3, 4 and 5, and so different files, which keeps a picture rendered
    // for one block from serving another through the shared cache.
    auto model = CollectionCellModel::make(s->view(), 3, layout);
    auto view = CollectionCellWidget::make(model);
    view->setBounds({200, 300});
    view->setWindowScale(1.0);
    model->apply(std::nullopt, photo(3), std::nullopt);
    EXPECT_FALSE(view->thumbnailTask());
    view->setWindowScale(std::nullopt);
  }
  // Leaving the window cancels the wait.
  {
    auto model = CollectionCellModel::make(s->view(), 4, layout);
    auto view = CollectionCellWidget::make(model);
    view->setBounds({200, 300});
    view->setWindowScale(1.0);
    model->apply(std::nullopt, photo(4, ImportItemStatus::processing), std::nullopt);
    ASSERT_TRUE(view->thumbnailTask());
    // A copy of the handle, since the view may let go of its own when it cancels.
    const Task<void> task = *view->thumbnailTask();
    view->setWindowScale(std::nullopt);
    EXPECT_TRUE(task.isCancelled());
    // Cancelling only asks the task to stop; waiting makes sure it has ended before the view and
    // the model are destroyed.
    task.wait();
  }
  // A rendered image on screen cancels it too.
  {
    auto model = CollectionCellModel::make(s->view(), 5, layout);
    auto view = CollectionCellWidget::make(model);
    view->setBounds({200, 300});
    view->setWindowScale(1.0);
    view->layout();
    model->apply(std::nullopt, photo(5, ImportItemStatus::processing), std::nullopt);
    // This photo is still being processed but has a pipeline document, so the render and the
    // thumbnail's wait run side by side, and the render is expected to win.
    ASSERT_TRUE(view->thumbnailTask());
    const Task<void> task = *view->thumbnailTask();
    // The render lands (after whatever the earlier cells left on the queue).
    for (int i = 0; i < 10 && !view->staticImageView().hasImage(); ++i) environment.deliver();
    EXPECT_TRUE(view->staticImageView().hasImage());
    EXPECT_TRUE(task.isCancelled());
    // The view drops its handle once the picture is there, so a set handle means a thumbnail is
    // still wanted.
    EXPECT_FALSE(view->thumbnailTask());
    EXPECT_TRUE(view->isThumbnailHidden());
    EXPECT_TRUE(view->isOutlineHidden());
    task.wait();
    view->setWindowScale(std::nullopt);
  }
  // Covers all three blocks: the first started no task, and the other two were cancelled before
  // their half second was over.
  EXPECT_EQ(*environment.fetches, 0);
}

TEST_F(CollectionCellTests, TheSamePhotoRendersOnceAndAnAuditionReRendersTargets) {
  auto s = store({}, WorkingSetSelectionValue({3}, 3));
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  view->layout();
  model->apply(std::nullopt, photo(), std::nullopt);
  model->apply(std::nullopt, photo(), std::nullopt);
  // One turn of the queue may bring something other than the picture, so up to ten are allowed;
  // the loop ends as soon as the picture shows.
  for (int i = 0; i < 10 && !view->staticImageView().hasImage(); ++i) environment.deliver();
  EXPECT_EQ(*environment.renders, 1);
  EXPECT_TRUE(view->staticImageView().hasImage());
  {
    QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    view->paint(painter);
    painter.end();
    // The primary photo's border, then the rendered gray inside the square.
    EXPECT_EQ(image.pixelColor(0, 150).red(), 230);
    EXPECT_GT(image.pixelColor(100, 88).red(), 60);
    if (auto grabs = ::pelora::testing::testGrabsDirectory())
      EXPECT_TRUE(image.save(QString::fromStdString((*grabs / "cell-rendered.png").string())));
  }

  // The audition starts: the cell, a target, asks again with the flag.
  model->audition().set(Audition{Audition::Trigger::toggle});
  // The cell learns of the audition through the main queue, so its request changes only after this
  // turn.
  environment.mainQueue()->run();
  EXPECT_EQ(model->renderService().config,
            makeRenderConfig(RenderConfig::CachingMode::minimum, photo(), true, true));
  model->audition().set(std::nullopt);
  environment.mainQueue()->run();
  // The end of the audition brings back the earlier request, which differs only in the flag.
  EXPECT_EQ(model->renderService().config,
            makeRenderConfig(RenderConfig::CachingMode::minimum, photo(), true, false));
  view->setWindowScale(std::nullopt);

  // A cell that is not a target leaves its request alone; a cell that comes
  // on screen during an audition only notes it.
  auto others = store({}, WorkingSetSelectionValue({4}, 4));
  auto other = CollectionCellModel::make(others->view(), 3, layout);
  auto otherView = CollectionCellWidget::make(other);
  otherView->setBounds({200, 300});
  // Applied before the cell has a window, the other way round from the first cell, so its request
  // exists before it comes on screen.
  other->apply(std::nullopt, photo(), std::nullopt);
  otherView->setWindowScale(1.0);
  other->audition().set(Audition{Audition::Trigger::hold});
  environment.mainQueue()->run();
  // Photo 4 is the selection and this cell shows photo 3, so the flag stays false during the
  // audition.
  EXPECT_EQ(other->renderService().config,
            makeRenderConfig(RenderConfig::CachingMode::minimum, photo(), true, false));
  other->audition().set(std::nullopt);
  environment.mainQueue()->run();
  otherView->setWindowScale(std::nullopt);
  environment.clock()->run();
}

// A processed photo whose file its render could not read as an image shows
// no picture: its outline, the badge "Unreadable" and the reader's sentence
// as its tooltip, without a runtime issue. Once a render of the photo
// elsewhere (the stage) makes a picture, the cell asks for its own, which
// shows.
TEST_F(CollectionCellTests, APhotoWhoseFileCannotBeReadShowsSoUntilARenderMakesAPicture) {
  // The reader's message, "the file is empty", set between a fixed opening and a full stop. The
  // tooltip has to match it word for word.
  const std::string sentence = "The file could not be read as an image: the file is empty.";
  *environment.unreadable = true;
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  view->layout();
  model->apply(std::nullopt, photo(), std::nullopt);
  // Waits for the sentence and not for a picture, since none will come while the renders fail.
  for (int i = 0; i < 10 && !view->unreadableSentence(); ++i) environment.deliver();
  EXPECT_EQ(view->unreadableSentence(), sentence);
  EXPECT_EQ(view->toolTip(), QString::fromStdString(sentence));
  EXPECT_TRUE(view->isStatusBadgeShown());
  EXPECT_FALSE(view->isOutlineHidden());
  EXPECT_FALSE(view->staticImageView().hasImage());
  const auto paintCell = [&] {
    QImage image(200, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    view->paint(painter);
    return image;
  };
  {
    const QImage image = paintCell();
    // The badge's symbol, white, at the middle of the square, over black.
    bool symbol = false;
    // Looks down twenty pixels of the middle column, because the symbol need not cover the exact
    // centre. One bright pixel is enough on the black ground.
    for (int y = 80; y < 100; ++y) symbol = symbol || image.pixelColor(100, y).red() > 200;
    EXPECT_TRUE(symbol);
    if (auto grabs = ::pelora::testing::testGrabsDirectory())
      EXPECT_TRUE(image.save(QString::fromStdString((*grabs / "cell-unreadable.png").string())));
  }
  // The photo of an equal request is not rendered again meanwhile.
  model->apply(std::nullopt, photo(), std::nullopt);
  // Still the one failed render: applying an equal photo must not start a new attempt for a file
  // known to be unreadable.
  EXPECT_EQ(*environment.renders, 1);

  // The file reads again, and the stage's render made a picture. That is
  // later than the cell's own asks above have ended: an ask still under way,
  // which found the file unreadable, would be joined by the cell's next one
  // for the same picture instead of a new render.
  ASSERT_TRUE(environment.tracker->waitUntilIdle(20s));
  *environment.unreadable = false;
  // Noting nullopt for a source forgets its sentence. The note goes by the photo's image source,
  // so it reaches this cell although the cell did not make the render.
  model->unreadablePhotos().withLock(
      [](UnreadablePhotos& photos) { photos.note(*photo().imageSourceReference(), std::nullopt); });
  for (int i = 0; i < 10 && !view->staticImageView().hasImage(); ++i) environment.deliver();
  // The second render is the cell's own, started because the sentence was forgotten and not by
  // another apply.
  EXPECT_EQ(*environment.renders, 2);
  EXPECT_TRUE(view->staticImageView().hasImage());
  EXPECT_EQ(view->unreadableSentence(), std::nullopt);
  EXPECT_EQ(view->toolTip(), std::nullopt);
  EXPECT_FALSE(view->isStatusBadgeShown());
  EXPECT_GT(paintCell().pixelColor(100, 88).red(), 60);  // the rendered gray
  view->setWindowScale(std::nullopt);
  environment.clock()->run();
}

// A failure noted and forgotten again within one turn of the main queue:
// the cell read the sentence in an update of its own meanwhile, and the
// observation's turn, which finds the value it saw last, tells nothing.
TEST_F(CollectionCellTests, ASentenceForgottenBeforeTheObservationsTurnDoesNotStayShown) {
  const std::string sentence = "The file could not be read as an image: the file is empty.";
  auto s = store();
  auto model = CollectionCellModel::make(s->view(), 3, layout);
  auto view = CollectionCellWidget::make(model);
  view->setBounds({200, 300});
  view->setWindowScale(1.0);
  view->layout();
  model->apply(std::nullopt, photo(), std::nullopt);
  for (int i = 0; i < 10 && !view->staticImageView().hasImage(); ++i) environment.deliver();
  ASSERT_TRUE(view->staticImageView().hasImage());
  // Empties the queue first, so that no earlier turn is left to mix with the one under test.
  environment.mainQueue()->run();
  const ImageSourceReference source = *photo().imageSourceReference();

  // A render elsewhere could not read the file; the cell updates (its
  // canvas changed) before the observation's turn, and shows the sentence.
  model->unreadablePhotos().withLock([&](UnreadablePhotos& photos) { photos.note(source, sentence); });
  layout->canvasColor.set(CanvasColor::white);
  // The main queue has not run since the note, so the sentence was picked up by the update that
  // the canvas change caused.
  EXPECT_EQ(view->unreadableSentence(), sentence);
  // The next render made a picture, still before that turn.
  model->unreadablePhotos().withLock([&](UnreadablePhotos& photos) { photos.note(source, std::nullopt); });
  environment.mainQueue()->run();
  // The observation found no sentence before the two notes and finds none after them, so clearing
  // the shown one cannot depend on it reporting a change.
  EXPECT_EQ(view->unreadableSentence(), std::nullopt);
  EXPECT_FALSE(view->isStatusBadgeShown());
  EXPECT_EQ(view->toolTip(), std::nullopt);
  view->setWindowScale(std::nullopt);
  environment.clock()->run();
}

TEST_F(CollectionCellTests, TheDragImageIsTheCellOverItsCanvas) {
  auto s = store();
  layout->canvasColor.set(CanvasColor::white);
  CollectionCellItem item(CollectionCellModel::make(s->view(), 3, layout));
  // A cell without a size has nothing to draw and answers with a null image.
  EXPECT_TRUE(item.draggingImage().isNull());
  item.view().setBounds({100, 150});
  // At a scale of 1 the image has as many pixels as the cell has units, 100 by 150.
  const QImage image = item.draggingImage(1);
  ASSERT_EQ(image.size(), QSize(100, 150));
  // The point (2, 2) lies in the margin of 10 around the square, so its colour is the canvas and
  // not the photo or its outline.
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
}

}  // namespace
}  // namespace pelora
