// The survey area over fixture states (not shown, so it surveys nothing
// itself): what stands below the header in each phase, the camera's
// progress, the summary lines, the clear button, and the grid's clicks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <chrono>
#include <map>
#include <thread>
#include <atomic>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/SurveyView.h"

namespace pelora {
namespace {


// Gives the tests the one QApplication a process may have. An instance that already exists is
// reused, and otherwise one is created; the static pointer settles this on the first call and
// later calls return the same object.
QApplication& surveyApplication() {
  // QApplication keeps a reference to argc and the argv pointers for its whole life, so all three
  // are static rather than locals of the first call.
  static int argc = 1;
  static char name[] = "TransferFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // A platform chosen from outside is respected. The variable must be set before the application
  // is constructed, because Qt picks its platform plugin there.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

const SourceRoot kCard = SourceRoot::folder(RootURL::fromFileSystemPath("/media/jo/CARD"));
// The same index and root give an equal file with the same URL, so a test can rebuild a file to
// name it in an action or a map instead of keeping it.
SourceFile fileAt(int i, const SourceRoot& root = kCard) {
  return {root, *RelativeURL::fromPath("DCIM/IMG_" + std::to_string(i) + ".JPG"), 1000, std::nullopt};
}
// The range is half open: files(0, 3) holds IMG_0, IMG_1 and IMG_2, and an upper end at or below
// the lower one gives an empty list.
std::vector<SourceFile> files(int from, int to) {
  std::vector<SourceFile> list;
  for (int i = from; i < to; ++i) list.push_back(fileAt(i));
  return list;
}

// Builds a state directly, without running a survey. With neither survey nor failure it stands for
// a survey still under way; the source decides whether that reads as a folder's or a camera's
// progress.
SurveyFeature::State stateWith(std::optional<SourceSurvey> survey, std::optional<std::string> failure = std::nullopt,
                   const SourceRoot& source = kCard) {
  SurveyFeature::State state(source, FileKindFilter::defaultFilter(), {RootURL::fromFileSystemPath("/media/jo/Backup")},
                 Shared<bool>(true));
  state.failure = std::move(failure);
  state.selection.setSurvey(std::move(survey));
  return state;
}

// Keeps a view together with what it points at. Members are destroyed in reverse order, so the
// view goes before the store and the loader it was given; moving the view above them would leave
// it with dangling pointers during teardown.
struct Area {
  // Both closures answer without a picture, so nothing here touches the paths named in the
  // fixtures.
  ThumbnailLoader loader{ThumbnailClient{[](const URL&, double) { return std::optional<Thumbnail>(); },
                                         [](const SourceFile&) { return std::optional<Thumbnail>(); }}};
  std::unique_ptr<Store<SurveyFeature>> store;
  std::unique_ptr<SurveyView> view;
  explicit Area(SurveyFeature::State state) {
    // No widget may be constructed before the application exists, so this call comes before the
    // view is made.
    surveyApplication();
    store = std::make_unique<Store<SurveyFeature>>(std::move(state));
    view = std::make_unique<SurveyView>(store->view(), TransferStyles::dark(), nullptr, &loader);
    view->resize(600, 400);
  }
};

TEST(SurveyViewTest, EachPhaseShowsItsContent) {
  {
    // A folder source with no survey and no failure counts as still being read.
    Area area(stateWith(std::nullopt));
    EXPECT_EQ(area.view->content(), "progress");
  }
  {
    // The same missing survey on a camera source brings the camera's own progress instead of the
    // general one.
    auto state = stateWith(std::nullopt, std::nullopt, SourceRoot::camera({"cam-1", std::nullopt}));
    // Zero files received reads as waiting, although the total of 200 is already known.
    state.cameraListingProgress = CameraListingProgress{0, 200};
    Area area(state);
    EXPECT_EQ(area.view->content(), "camera");
    EXPECT_EQ(area.view->cameraProgressText(), "Waiting for the camera");
    // The view follows the store within send, so the text can be read on the next line. 50 of 200
    // is a fraction of 0.25.
    area.store->send(SurveyFeature::cameraListingProgressChanged{{50, 200}});
    EXPECT_EQ(area.view->cameraProgressText(), "50 of 200 files");
    EXPECT_DOUBLE_EQ(area.view->cameraProgressFraction(), 0.25);
    // A count may pass the announced total. The text shows it as it is, while the fraction, 250 /
    // 200 = 1.25, is held at 1.0.
    area.store->send(SurveyFeature::cameraListingProgressChanged{{250, 200}});
    EXPECT_EQ(area.view->cameraProgressText(), "250 of 200 files");
    EXPECT_DOUBLE_EQ(area.view->cameraProgressFraction(), 1.0);
    // Without a total there is no fraction to show, so the text falls back to waiting even though
    // 50 files have been counted.
    area.store->send(SurveyFeature::cameraListingProgressChanged{{50, std::nullopt}});
    EXPECT_EQ(area.view->cameraProgressText(), "Waiting for the camera");
  }
  struct Case {
    SurveyFeature::State state;
    const char* title;
    const char* text;
  };
  // Prior deliveries are keyed by the file's URL, so the entries match the files of files(0,
  // count) only because both come from fileAt.
  auto delivered = [](int count) {
    std::map<URL, PriorDelivery> prior;
    for (int i = 0; i < count; ++i) prior[fileAt(i).url()] = PriorDelivery{PriorDeliveryCoverage::fullCoverage(), {}};
    return prior;
  };
  // The unreadable files start at IMG_10, clear of the included ones at 0 to 2. The first gets
  // another reason than the rest, so the expected text shows that each line carries its own file's
  // reason.
  auto unreadable = [](std::vector<SourceFile> included, int count) {
    SourceSurvey survey(kCard, std::move(included), {}, {}, {});
    for (int i = 0; i < count; ++i)
      survey.unreadable.push_back({fileAt(10 + i), std::nullopt, i == 0 ? "Structure needs cleaning" : "Input/output error"});
    return survey;
  };
  // Each case leaves the grid with nothing to offer, for a different cause: a failure of the whole
  // source, only unreadable entries, an empty source, files that were all delivered before, and
  // files left out by the chosen kinds. Which list of the survey the files stand in decides the
  // message.
  const std::vector<Case> cases = {
      {stateWith(std::nullopt, "The folder cannot be read."), "Cannot Read Source", "The folder cannot be read."},
      {stateWith(unreadable({}, 2)), "Cannot Read Source",
       "IMG_10.JPG cannot be read: Structure needs cleaning\nIMG_11.JPG cannot be read: Input/output error"},
      {stateWith(SourceSurvey(kCard, {}, {}, {}, {})), "No Images", "Nothing was found in the source."},
      {stateWith(SourceSurvey(kCard, {}, {}, files(0, 3), delivered(3))), "Transferred",
       "All 3 files are at the destination."},
      {stateWith(SourceSurvey(kCard, {}, files(0, 3), {}, {})), "No Images Selected", "Choose RAW or SOOC."},
  };
  for (const auto& c : cases) {
    Area area(c.state);
    EXPECT_EQ(area.view->content(), "message") << c.title;
    EXPECT_EQ(area.view->messageTitle().toStdString(), c.title);
    EXPECT_EQ(area.view->messageText().toStdString(), c.text);
  }
  // Files in the survey's first list are the ones on offer, with one row for each.
  Area grid(stateWith(SourceSurvey(kCard, files(0, 3), {}, {}, {})));
  EXPECT_EQ(grid.view->content(), "grid");
  EXPECT_EQ(grid.view->grid()->cells()->rowCount(), 3);
  // One damaged entry leaves the rest of the card on offer.
  Area damaged(stateWith(unreadable(files(0, 3), 1)));
  EXPECT_EQ(damaged.view->content(), "grid");
  EXPECT_EQ(damaged.view->grid()->cells()->rowCount(), 3);
}

// Checks the text functions by value first, then the clear button in a live view.
TEST(SurveyViewTest, TheSummaryAndTheClearButton) {
  // When the shown count equals the total, the total is left out; 12 of 40 names both.
  EXPECT_EQ(surveyCountText(40, 40, false), "40 files");
  EXPECT_EQ(surveyCountText(12, 40, false), "12 of 40 files");
  // The flag marks the first number as a selection, which adds the last word.
  EXPECT_EQ(surveyCountText(3, 40, true), "3 of 40 files selected");
  EXPECT_EQ(surveyCountText(1, 1, false), "1 file");
  const std::vector<RootURL> photos{RootURL::fromFileSystemPath("/media/jo/Photos")};
  // The three numbers are files found at all destinations, at some of them, and at none of the
  // present ones. A single destination is called by its folder name instead of "all destinations".
  EXPECT_EQ(priorDeliverySummaryLines(true, photos, 3, 0, 0),
            std::vector<std::string>{"Skipping 3 files that were previously transferred to Photos"});
  // Each count above zero makes a line of its own with its own singular or plural. Two entries in
  // the list are enough for "all destinations", even when they are the same folder.
  EXPECT_EQ(priorDeliverySummaryLines(false, {photos[0], photos[0]}, 1, 1, 2),
            (std::vector<std::string>{"Including 1 file that was previously transferred to all destinations",
                                      "1 file was previously transferred to some destinations",
                                      "2 files were previously transferred"}));
  // With no destination there is no folder to name, so the general wording is used here too.
  EXPECT_EQ(priorDeliverySummaryLines(true, {}, 1, 0, 0).front(),
            "Skipping 1 file that was previously transferred to all destinations");
  EXPECT_TRUE(priorDeliverySummaryLines(true, photos, 0, 0, 0).empty());
  std::vector<UnreadableFile> unreadable;
  EXPECT_TRUE(unreadableSummaryLines(unreadable).empty());
  // Five entries show the limit: three are named and the remaining 5 - 3 = 2 share the last line.
  for (int i = 0; i < 5; ++i) unreadable.push_back({fileAt(i), std::nullopt, "Input/output error"});
  EXPECT_EQ(unreadableSummaryLines({unreadable[0]}),
            std::vector<std::string>{"IMG_0.JPG cannot be read: Input/output error"});
  EXPECT_EQ(unreadableSummaryLines(unreadable),
            (std::vector<std::string>{"IMG_0.JPG cannot be read: Input/output error",
                                      "IMG_1.JPG cannot be read: Input/output error",
                                      "IMG_2.JPG cannot be read: Input/output error", "2 more files cannot be read"}));

  Area area(stateWith(SourceSurvey(kCard, files(0, 3), {}, {}, {})));
  // The area is never shown, so its layout is run by hand; otherwise the button's position below
  // would not yet be the laid-out one.
  area.view->layout()->activate();
  auto* clear = area.view->clearButton();
  // With nothing selected the button is transparent rather than hidden, which keeps its room in
  // the layout. It must be disabled as well, since a transparent widget would still take clicks.
  EXPECT_TRUE(isViewTransparent(clear));
  EXPECT_FALSE(clear->isEnabled());
  const QPoint before = clear->pos();
  area.store->send(SurveyFeature::fileClicked{fileAt(1).url()});
  EXPECT_FALSE(isViewTransparent(clear));
  EXPECT_TRUE(clear->isEnabled());
  // Appearing must not move the button or push its neighbours aside.
  EXPECT_EQ(clear->pos(), before);
  // QPushButton::click does nothing on a disabled button, so this step also relies on the
  // selection having enabled it.
  clear->click();
  EXPECT_TRUE(area.store->state().selection.urls.empty());
}

// Asks the grid which action a position and a set of modifiers stand for, and compares that action
// instead of sending mouse events.
TEST(SurveyViewTest, GridClicksReadTheModifiers) {
  Area area(stateWith(SourceSurvey(kCard, files(0, 3), {}, {}, {})));
  // The grid alone, on screen (it starts no survey).
  auto grid = std::make_unique<SurveyGridView>(area.store->view(), &area.loader);
  grid->resize(600, 300);
  grid->show();
  // The cells need a finished layout before visualRect can give a place to click.
  QApplication::processEvents();
  const QPoint onFirst = grid->visualRect(grid->cells()->index(0)).center();
  const URL first = fileAt(0).url();
  // Shift wins when both modifiers are held.
  EXPECT_EQ(grid->clickAction(onFirst, Qt::ShiftModifier | Qt::ControlModifier), SurveyFeature::Action(SurveyFeature::fileShiftClicked{first}));
  EXPECT_EQ(grid->clickAction(onFirst, Qt::ControlModifier), SurveyFeature::Action(SurveyFeature::fileCommandClicked{first}));
  // A modifier without a meaning of its own leaves a plain click.
  EXPECT_EQ(grid->clickAction(onFirst, Qt::AltModifier), SurveyFeature::Action(SurveyFeature::fileClicked{first}));
  // Three cells do not reach the lower right corner of a 600 by 300 grid, so this point lies on
  // the background.
  EXPECT_EQ(grid->clickAction(QPoint(590, 290), Qt::NoModifier), SurveyFeature::Action(SurveyFeature::gridBackgroundClicked{}));
  EXPECT_EQ(SurveyGridView::contextMenuEntries(fileAt(0)), std::vector<std::string>{"Show in File Manager"});
  // A file on a camera has no place in the file system to show, so its menu stays empty.
  EXPECT_TRUE(SurveyGridView::contextMenuEntries(fileAt(0, SourceRoot::camera({"cam-1", std::nullopt}))).empty());
  // A folder file's tooltip keeps its escapes.
  const SourceFile spaced{kCard, *RelativeURL::fromPath("DCIM/IMG 9.JPG"), 1, std::nullopt};
  // The new survey replaces the three files, so row 0 is now the file with a space in its name,
  // written as %20 in the tooltip.
  area.store->send(SurveyFeature::surveyResponse{SurveyFeature::SurveyResult::success(SourceSurvey(kCard, {spaced}, {}, {}, {}))});
  EXPECT_EQ(grid->cells()->data(grid->cells()->index(0), Qt::ToolTipRole).toString(), "/media/jo/CARD/DCIM/IMG%209.JPG");
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Guards the cost of a large card: pictures are requested for visible cells only, and those
// already fetched are not requested again after scrolling.
TEST(SurveyViewTest, AGridOfThousandsAsksOnlyForTheCellsOnScreen) {
  surveyApplication();
  // The counter is raised on worker threads and read here, hence atomic. The client's closure
  // shares its ownership, so it stays valid for as long as a copy of the closure does.
  auto asked = std::make_shared<std::atomic<int>>(0);
  ThumbnailLoader loader{ThumbnailClient{[asked](const URL&, double) {
                                           ++*asked;
                                           return std::optional<Thumbnail>();
                                         },
                                         [](const SourceFile&) { return std::optional<Thumbnail>(); }}};
  Store<SurveyFeature> store(stateWith(SourceSurvey(kCard, files(0, 5000), {}, {}, {})));
  SurveyGridView grid(store.view(), &loader);
  grid.resize(600, 300);
  grid.show();
  // The pictures load on workers: until every request of the cells shown
  // has come back and a paint of the whole grid, made there and then, asks
  // for nothing more (a cell laid out late asks when it is first painted),
  // with a deadline rather than a number of rounds, which a loaded machine
  // outruns.
  auto settled = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      // Runs at least five rounds even with no request open, because the first ones may not have
      // been made yet; after that it goes on only while requests are outstanding.
      for (int i = 0; (grid.requestCount() > 0 || i < 5) && std::chrono::steady_clock::now() < deadline; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (grid.requestCount() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // repaint paints at once, where update would only queue it, so requests made by this paint
      // are already counted in the check below.
      grid.viewport()->repaint();
      if (grid.requestCount() == 0 || std::chrono::steady_clock::now() >= deadline) break;
    }
    // Running into the deadline also leaves the loop, and this check then reports it.
    EXPECT_EQ(grid.requestCount(), 0u) << "the shown cells' pictures are all back";
  };
  settled();
  EXPECT_EQ(grid.cells()->rowCount(), 5000);
  // No widget per file: the cells are painted.
  EXPECT_LT(grid.findChildren<QWidget*>().size(), 10u);
  const int first = asked->load();
  EXPECT_GT(first, 0);
  // The bound is generous for one screenful at this size, yet far below 5000.
  EXPECT_LT(first, 60);
  grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
  settled();
  const int afterBottom = asked->load();
  // The last rows share no cells with the first screen, so they may add one more screenful and no
  // more.
  EXPECT_LT(afterBottom, 2 * 60);
  // Back at the top: what was fetched is kept.
  grid.verticalScrollBar()->setValue(0);
  settled();
  EXPECT_EQ(asked->load(), afterBottom);
}

}  // namespace
}  // namespace pelora

#include "TransferFeatureViews/PriorDeliveryView.h"

namespace pelora {
namespace {

TEST(PriorDeliveryViewTest, HeadingsMissingFoldersAndEarlierCopies) {
  // The comma before "and" appears only from three items on.
  EXPECT_EQ(conjunctionList({"A"}), "A");
  EXPECT_EQ(conjunctionList({"A", "B"}), "A and B");
  EXPECT_EQ(conjunctionList({"A", "B", "C"}), "A, B, and C");

  const RootURL backup = RootURL::fromFileSystemPath("/media/jo/Backup");
  const RootURL archive = RootURL::fromFileSystemPath("/media/jo/Archive");
  // The space stays a space in the location text below, unlike in the grid's tooltip.
  const PriorPlacement arrived{backup, *RelativeURL::fromPath("2026/IMG 1.JPG"),
                               Date::fromSecondsSince1970(1'797'672'600)};  // 19 Dec 2026, 09:30 GMT
  const PriorPlacement undated{archive, *RelativeURL::fromPath("IMG_1.JPG"), std::nullopt};
  const auto full = PriorDeliveryTexts::of({PriorDeliveryCoverage::fullCoverage(), {arrived, undated}});
  EXPECT_EQ(full.heading, "Transferred to all destinations");
  EXPECT_EQ(full.missing, std::nullopt);
  EXPECT_EQ(full.countLine, "2 Previous Transfers:");
  // The entries are indexed next, so a wrong count has to stop the test here.
  ASSERT_EQ(full.entries.size(), 2u);
  EXPECT_EQ(full.entries[0].location, "Backup/2026/IMG 1.JPG");
  ASSERT_TRUE(full.entries[0].arrived);
  EXPECT_NE(full.entries[0].arrived->find("Dec 19, 2026"), std::string::npos) << *full.entries[0].arrived;
  EXPECT_NE(full.entries[0].arrived->find("9:30"), std::string::npos);
  EXPECT_EQ(full.entries[1].arrived, std::nullopt);

  // Partial coverage carries the folders that lack the file. With no known placement the count
  // line is absent rather than zero.
  const auto partial = PriorDeliveryTexts::of({PriorDeliveryCoverage::partialCoverage({backup, archive}), {}});
  EXPECT_EQ(partial.heading, "Transferred to some destinations");
  EXPECT_EQ(partial.missing, "Missing from: Backup and Archive");
  EXPECT_EQ(partial.countLine, std::nullopt);
  // An earlier copy elsewhere does not change the heading: coverage alone decides it.
  EXPECT_EQ(PriorDeliveryTexts::of({PriorDeliveryCoverage::noCoverage(), {undated}}).heading, "Not at any destinations");
}

TEST(PriorDeliveryViewTest, TheHistoryMarkOpensThePopupOnlyForADeliveredFile) {
  surveyApplication();
  ThumbnailLoader loader{ThumbnailClient{[](const URL&, double) { return std::optional<Thumbnail>(); },
                                         [](const SourceFile&) { return std::optional<Thumbnail>(); }}};
  // Only IMG_1 has a prior delivery. Both files are in the survey's first list, so both get a cell
  // and differ only in the mark.
  std::map<URL, PriorDelivery> prior{{fileAt(1).url(), PriorDelivery{PriorDeliveryCoverage::fullCoverage(), {}}}};
  Store<SurveyFeature> store(stateWith(SourceSurvey(kCard, files(0, 2), {}, {}, prior)));
  SurveyGridView grid(store.view(), &loader);
  grid.resize(600, 300);
  grid.show();
  QApplication::processEvents();
  EXPECT_EQ(grid.showDeliveryPopup(0), nullptr);
  EXPECT_EQ(grid.toolTipAt(grid.historyMarkRect(1).center()), "Previously Transferred");
  // The mark's rectangle can be asked for on either row, but it answers with the history text only
  // where there is a delivery.
  EXPECT_NE(grid.toolTipAt(grid.historyMarkRect(0).center()), "Previously Transferred");
  // 40 pixels to the side is outside the mark, where the cell's ordinary tooltip applies.
  EXPECT_EQ(grid.toolTipAt(grid.historyMarkRect(1).center() + QPoint(40, 0)), grid.cells()->data(grid.cells()->index(1), Qt::ToolTipRole).toString());
  QWidget* popup = grid.showDeliveryPopup(1);
  ASSERT_NE(popup, nullptr);
  auto* view = popup->findChild<PriorDeliveryView*>();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->texts().heading, "Transferred to all destinations");
  popup->close();
}

}  // namespace
}  // namespace pelora
