/*
 * Tests the widgets of the empty state: the placeholder for each sidebar item, the invitation to
 * add images, the photo behind them and the modifier that presents the catalog picker. Most tests
 * use a fixture that puts an EmptyCollectionView in a window over a store whose reducer also
 * records each action. Tests change shared values, the window or the canvas colour, or click a
 * button, then call settle() so that the queued work reaches the widgets before they are checked.
 * Some also save a picture for a person to look at.
 */
#include <gtest/gtest.h>

#include "CatalogPicker/Folder/FolderCatalogClient.h"

#include <filesystem>
#include <set>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>

#include "AppCommand/KeyboardShortcutView.h"
#include "CatalogPickerViews/SourceListViews.h"
#include "EmptyStateFeatureViews/EmptyCollectionView.h"
#include "EmptyStateFeatureViews/EmptyPhotoViews.h"
#include "EmptyStateFeatureViews/EmptyRequestViews.h"
#include "EmptyStateFeatureViews/EmptyStateCatalogPickerModifier.h"
#include "EmptyStateFeatureViews/EmptyStateStyles.h"
#include "EmptyStateFeatureViews/ImportingView.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "IssueReporting/IssueReporting.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "SettingsModel/PreferenceKeys.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {
// A presented folder picker reads the folder catalog: an empty index of its own.
void withEmptyFolderCatalog(DependencyValues& values) {
  // Kept in memory, so what a picker shows does not depend on a catalog left by an earlier run.
  values.set<FolderCatalogClient>(FolderCatalogClient::over(FolderCatalogIndex::inMemory()));
}
}  // namespace

namespace {

using F = EmptyStateFeature;
using S = SidebarItemID;

// Returns the one QApplication a process may have, creating it on first use. Every test here needs
// it before its first widget.
QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // The platform plugin is chosen while QApplication is constructed, so the variable has to be set
  // before that. A value that is already set wins, which allows a run with real windows.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must be
  // static and not locals.
  static int argc = 1;
  static char name[] = "EmptyStateFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs queued work until the widgets have caught up. One round is not enough when handling an
// event posts another, so there are three.
void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::processEvents();
    // Called outside a running event loop, processEvents() leaves objects passed to deleteLater()
    // alive. Without this line a replaced view could still be found after the change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Saves a grab for a look, under the test outputs folder.
void saveGrab(QWidget& widget, const std::string& name) {
  // The test runner names a folder for extra outputs through this variable; without it the
  // pictures go to the temporary folder. The picture is not compared with anything.
  const char* outputs = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const auto folder = outputs ? std::filesystem::path(outputs) : std::filesystem::temp_directory_path() / "EmptyStateFeatureViewsTests";
  std::filesystem::create_directories(folder);
  widget.grab().save(QString::fromStdString((folder / (name + ".png")).string()));
}

// Makes distinct sources from a number: 2 gives id 2, the name "Folder 2" and the path /P/2.
CatalogPickerSource folderSource(int n) {
  return {UUID::fromInteger(n), "Folder " + std::to_string(n),
          CatalogSource::folder(RootURL::fromFileSystemPath("/P/" + std::to_string(n)))};
}

// Lists the widgets of a view in layout order, which is the order on screen.
std::vector<QWidget*> visibleItems(QWidget* view) {
  std::vector<QWidget*> items;
  auto* layout = view->layout();
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* item = layout->itemAt(i)->widget(); item && !item->isHidden()) items.push_back(item);
  return items;
}

TEST(EmptyRequestView, EveryItemHasItsTextsAndSymbol) {
  application();
  using T = EmptyRequestView::Texts;
  const std::string make = "Fujifilm";
  struct Case {
    SidebarItemID item;
    T texts;
  };
  // One row or more for each kind of sidebar item. Kinds whose texts depend on their value appear
  // several times: a rating of three puts three stars in the title, and one star or five change
  // only the title.
  const std::vector<Case> cases = {
      {S::allPhotos(), {"No photos", std::nullopt, "square.grid.3x3.fill"}},
      {S::lastImport(), {"Nothing in Last Added", QString("Find the most recently added images here."), "clock"}},
      {S{S::Starred{}}, {"No starred photos", QString("Use stars to mark photos."), "star.square.fill"}},
      {S::rating(Rating::three), {"No photos rated ★★★", QString("Use stars to mark photos."), "star.square.fill"}},
      {S::rating(Rating::five), {"No photos rated ★★★★★", QString("Use stars to mark photos."), "star.square.fill"}},
      {S::rating(Rating::one), {"No photos rated ★", QString("Use stars to mark photos."), "star.square.fill"}},
      {S{S::Rejected{}}, {"No rejected photos", QString("Rejected photos are hidden from the rest of the project."), "xmark.circle"}},
      {S::group(4), {"No photos in group", QString("Use groups to stay organized."), "square.grid.2x2.fill"}},
      {S{S::Folders{}}, {"Nothing from Folders", QString("Images added from folders appear here."), "folder.fill"}},
      {S::folder(RootURL::fromFileSystemPath("/P")), {"No photos", QString("This folder does not contain any images in the project."), "folder"}},
      {S::lightroomCatalog(AbsoluteURL::fromFileSystemPath("/LR/a.lrcat")),
       {"Nothing from this catalog", QString("Images added from this Lightroom Classic catalog appear here."), "l.square.fill"}},
      {S::lightroomCollection(3), {"No photos", QString("This collection does not contain any images in the project."), "rectangle.on.rectangle"}},
      {S{S::PhotosLibrary{}}, {"Nothing from the Photo Library", QString("Images added from the photo library appear here."), "photo.on.rectangle.fill"}},
      {S::photosCollection({"album"}), {"No photos", QString("This album does not contain any images in the project."), "rectangle.stack"}},
      {S{S::Cameras{}}, {"No cameras", QString("Photos with a camera in their metadata appear here."), "camera.fill"}},
      {S::camera(make, "X-T5"), {"No photos", QString("No photos in the project were taken with this camera."), "camera.fill"}},
      {S::camera(make), {"No photos", QString("No photos in the project were taken with this camera."), "camera.fill"}},
      {S{S::Lenses{}}, {"No lenses", QString("Photos with a lens in their metadata appear here."), "camera.aperture"}},
      {S{S::Lens{"XF 23mm"}}, {"No photos", QString("No photos in the project were taken with this lens."), "camera.aperture"}},
      {S{S::CaptureDates{}}, {"No dates", QString("Photos with a capture date in their metadata appear here."), "calendar"}},
      {S::captureDate(CaptureDatePeriod::year(2024)), {"No photos", QString("No photos in the project were taken on this date."), "calendar"}},
      {S::captureDate(CaptureDatePeriod::month(2024, 6)), {"No photos", QString("No photos in the project were taken on this date."), "calendar"}},
      {S::captureDate(CaptureDatePeriod::day(2024, 6, 2)), {"No photos", QString("No photos in the project were taken on this date."), "calendar"}},
      {S{S::FileTypes{}}, {"No file types", QString("Photos appear here by the type of their file."), "doc.fill"}},
      {S{S::FileType{}}, {"No photos", QString("No photos in the project are files of this type."), "doc.fill"}},
  };
  // Collects which alternatives of the item's variant the table covers. Since a set ignores
  // repeats, its size equals the variant's only if each alternative occurs at least once; a new
  // kind of item therefore fails the test until it gets a row.
  std::set<std::size_t> kinds;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.texts.title.toStdString());
    kinds.insert(c.item.value.index());
    EmptyRequestView view(c.item, false);
    EXPECT_EQ(view.shown(), c.texts);
    // A misspelt symbol name would pass the comparison of texts, so the drawing behind it is
    // checked too.
    EXPECT_TRUE(EmptyStateSymbol::hasDrawing(c.texts.symbol));
    EXPECT_EQ(view.content()->icon()->name(), c.texts.symbol);
    EXPECT_EQ(view.content()->header()->text(), c.texts.title);
    // Icon and title make two items and the message, where there is one, the third. "No photos"
    // for all photos has no message and so counts 2.
    EXPECT_EQ(view.content()->itemCount(), c.texts.message ? 3 : 2);
    if (c.texts.message) {
      EXPECT_EQ(view.content()->subheader()->text(), *c.texts.message);
    }

    // With the second argument true, the item no longer matters: each one shows the same
    // placeholder.
    EmptyRequestView filtered(c.item, true);
    EXPECT_EQ(filtered.shown(), EmptyRequestView::filterPlaceholder());
  }
  EXPECT_EQ(kinds.size(), std::variant_size_v<decltype(SidebarItemID::value)>) << "every case of the sidebar";
  EXPECT_EQ(EmptyRequestView::filterPlaceholder(),
            (EmptyRequestView::Texts{"No Photos", QString("Nothing matches the current filters."), "magnifyingglass"}));
}

// The empty state, noting every action it is sent.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // Held by shared pointer, so that any copy of the reducer adds to the same list and the fixture
  // can read it. It also lets the const reduce() append.
  std::shared_ptr<std::vector<Action>> seen = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Noted before the real reducer runs, so the list keeps the order in which actions arrived.
    seen->push_back(action);
    return F{}.reduce(state, action);
  }
};

// Holds one empty collection view in a window, together with the shared values that feed it. A
// test calls make() first, since store, window and view are null until then.
class EmptyViewsTest : public ::testing::Test {
 protected:
  // Builds everything for the given sources and photo count. The shared values are replaced before
  // their readers are handed to the store, so a later set() on sourcesValue or count reaches the
  // view.
  void make(std::vector<CatalogPickerSource> sources, std::int64_t photos = 0) {
    sourcesValue = Shared<std::vector<CatalogPickerSource>>(std::move(sources));
    count = Shared<std::int64_t>(photos);
    store = std::make_unique<Store<Recorder>>(F::State(count.reader(), sourcesValue.reader()), recorder,
                                              std::function<void(DependencyValues&)>(withEmptyFolderCatalog), QtMainQueue::make());
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The window becomes the parent and owns the view; the fixture keeps only a plain pointer.
    view = new EmptyCollectionView(store->view(), window.get());
    layout->addWidget(view);
    applyCanvasColor(window.get(), CanvasColor::darkGray);
    window->resize(700, 600);
    window->show();
    settle();
  }

  // The comma expression creates the application while the fixture is being constructed, ahead of
  // any widget.
  bool hasApplication = (application(), true);
  Shared<std::vector<CatalogPickerSource>> sourcesValue{std::vector<CatalogPickerSource>()};
  Shared<std::int64_t> count{std::int64_t{0}};
  Recorder recorder;
  // Declared before the window. Members are destroyed in reverse order, so the widgets go first
  // and the store they observe is still there while they do.
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<QWidget> window;
  EmptyCollectionView* view = nullptr;
};

TEST_F(EmptyViewsTest, AnEmptyProjectOnAllPhotosInvitesToAddImagesElseTheItemExplainsItself) {
  make({});
  ASSERT_NE(view->importingView(), nullptr);
  EXPECT_EQ(view->shownContent(), EmptyCollectionView::Content::importEntry);
  saveGrab(*window, "importing-no-sources");
  // The project is still empty, but another item is selected: the invitation gives way to that
  // item's own text.
  view->setInputs(S{S::Starred{}}, false);
  EXPECT_EQ(view->importingView(), nullptr);
  EXPECT_EQ(view->title(), "No starred photos");
  view->setInputs(S::allPhotos(), false);
  // Back on all photos, now with 3 photos in the project, so the item alone no longer brings up
  // the invitation.
  count.set(3);
  settle();
  EXPECT_EQ(view->importingView(), nullptr) << "a project with photos";
  EXPECT_EQ(view->title(), "No photos");
}

TEST_F(EmptyViewsTest, WithoutSourcesTheBoxThenAddFromFiles) {
  make({});
  ImportingView* importing = view->importingView();
  ASSERT_NE(importing, nullptr);
  const auto items = visibleItems(importing);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], importing->title());
  EXPECT_EQ(items[1], importing->box());
  EXPECT_EQ(items[2], importing->importFilesButton());
  // heightForWidth() is the height the wrapped text needs at its present width; a smaller label
  // would cut off its last lines.
  EXPECT_GE(importing->boxText()->height(), importing->boxText()->heightForWidth(importing->boxText()->width()))
      << "the whole explanation shows";
  EXPECT_EQ(importing->boxText()->text(), "Set up existing folders, your Photo Library folder, and Lightroom Classic catalogs.");
  EXPECT_EQ(importing->addSourcesButton()->text(), "Add Sources");
  EXPECT_EQ(importing->importFilesButton()->text(), "Add from Files\u2026");
  ASSERT_NE(importing->importFilesButton()->keyHint(), nullptr);
  EXPECT_EQ(importing->importFilesButton()->keyHint()->shortcut(), "I");
  // The allowance of 20 matches the two side margins of 10 checked on the next line.
  EXPECT_LE(importing->width(), ImportingView::kMaximumWidth + 20);
  EXPECT_EQ(importing->layout()->contentsMargins(), QMargins(10, 40, 10, 40));

  // Adding a source changes the same view in place: the list takes the position of the box,
  // between the title and the button.
  sourcesValue.set({folderSource(1)});
  settle();
  const auto withSource = visibleItems(importing);
  ASSERT_EQ(withSource.size(), 3u);
  EXPECT_EQ(withSource[1], importing->sources());
  EXPECT_EQ(importing->sources()->list()->buttons().size(), 1u);
  // A single source fits, so there is neither scrolling nor the line that marks it.
  EXPECT_FALSE(importing->sources()->isScrolling());
  EXPECT_FALSE(importing->sources()->separator()->isVisibleTo(importing));
  saveGrab(*window, "importing-one-source");
}

TEST_F(EmptyViewsTest, ManySourcesInAShortWindowScrollAboveALine) {
  std::vector<CatalogPickerSource> many;
  for (int i = 1; i <= 20; ++i) many.push_back(folderSource(i));
  make(many);
  // Far too low for 20 rows, so the list has to give way and scroll.
  window->resize(500, 380);
  settle();
  ImportingSourcesView* sources = view->importingView()->sources();
  EXPECT_TRUE(sources->isScrolling());
  EXPECT_TRUE(sources->separator()->isVisibleTo(sources));
  EXPECT_EQ(sources->separator()->height(), 1);
  EXPECT_LE(sources->height(), ImportingSourcesView::kMaximumHeight);
  EXPECT_EQ(sources->list()->buttons().size(), 20u);
  saveGrab(*window, "importing-twenty-sources");

  // Now the window has room to spare, so the list's own maximum height is what keeps it scrolling.
  window->resize(500, 2000);
  settle();
  EXPECT_LE(sources->height(), ImportingSourcesView::kMaximumHeight) << "never taller than 400";
  EXPECT_TRUE(sources->isScrolling());
}

TEST_F(EmptyViewsTest, TransferFromCardShowsWhileACardOrCameraIsThere) {
  // These two values are not passed through make(): the state reads them by key, so a test reaches
  // them by the same keys. Both are set to false first, in case an earlier test left one on.
  Shared<bool> card = SharedReaderKey::isCameraCardMounted();
  Shared<bool> camera = SharedReaderKey::isCameraConnected();
  card.set(false);
  camera.set(false);
  make({});
  EmptyStateButton* transfer = view->importingView()->transferButton();
  EXPECT_FALSE(transfer->isVisibleTo(view));
  card.set(true);
  settle();
  EXPECT_TRUE(transfer->isVisibleTo(view));
  EXPECT_TRUE(transfer->isEnabled());
  EXPECT_EQ(transfer->keyHint()->shortcut(), "T");
  // The camera is set before the card is cleared, so one of the two is true at every moment and
  // the button has no reason to go.
  camera.set(true);
  card.set(false);
  settle();
  EXPECT_TRUE(transfer->isVisibleTo(view)) << "a camera alone";
  camera.set(false);
  settle();
  EXPECT_FALSE(transfer->isVisibleTo(view));
}

TEST_F(EmptyViewsTest, TheButtonsSendTheirActionsAndTabNeverFocusesThem) {
  // Needed for the transfer button to be shown and clicked. The value is shared beyond this test,
  // which is why the last line sets it back.
  SharedReaderKey::isCameraCardMounted().set(true);
  make({});
  ImportingView* importing = view->importingView();
  for (QAbstractButton* button :
       std::vector<QAbstractButton*>{importing->addSourcesButton(), importing->importFilesButton(), importing->transferButton()}) {
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << button->text().toStdString();
  }
  // Six presses are twice the number of buttons, enough for the focus to go round them more than
  // once if it could land there.
  for (int i = 0; i < 6; ++i) QTest::keyClick(window.get(), Qt::Key_Tab);
  for (QAbstractButton* button :
       std::vector<QAbstractButton*>{importing->addSourcesButton(), importing->importFilesButton(), importing->transferButton()})
    EXPECT_FALSE(button->hasFocus());

  importing->addSourcesButton()->click();
  importing->importFilesButton()->click();
  importing->transferButton()->click();
  settle();
  // The recorder also holds the actions that the buttons send first. Only the requests to the
  // parent are picked out, and they must come in the order of the clicks.
  std::vector<F::Delegate> delegates;
  for (const auto& action : *recorder.seen)
    if (const auto* message = std::get_if<F::delegate>(&action)) delegates.push_back(message->message);
  EXPECT_EQ(delegates, (std::vector<F::Delegate>{{F::Delegate::didRequestManageImports{}},
                                                {F::Delegate::didRequestImportFiles{}},
                                                {F::Delegate::didRequestTransfer{}}}));
  SharedReaderKey::isCameraCardMounted().set(false);
}

TEST_F(EmptyViewsTest, AnInactiveWindowDrawsTheInvitationAtHalfOpacity) {
  make({});
  QWidget other;
  other.show();
  other.activateWindow();
  // Sets the active window inside Qt directly, so the test does not depend on a window system
  // granting the activation.
  QApplication::setActiveWindow(&other);
  settle();
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->importingView()->graphicsEffect());
  ASSERT_NE(effect, nullptr);
  EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
  QApplication::setActiveWindow(window.get());
  settle();
  // An active window has no effect at all, rather than one with opacity 1.
  EXPECT_EQ(view->importingView()->graphicsEffect(), nullptr);
}

TEST_F(EmptyViewsTest, TheLookFollowsTheCanvasColourLive) {
  make({});
  QLabel* header = view->importingView()->title()->header();
  // Looks the colour up again on each call, so the same label can be asked after every change of
  // canvas.
  auto text = [&] { return styleEnvironment(header).foreground(HierarchicalLevel::primary); };
  EXPECT_EQ(text(), Color::gray90().qColor());
  // The photo behind the text depends on the canvas too: 0.3 on dark gray and 0.2 on white.
  EXPECT_DOUBLE_EQ(view->background()->photoOpacity(), 0.3);
  applyCanvasColor(window.get(), CanvasColor::white);
  settle();
  EXPECT_EQ(text(), Color::gray32().qColor()) << "the same view, now dark on light";
  EXPECT_DOUBLE_EQ(view->background()->photoOpacity(), 0.2);
  EXPECT_EQ(styleEnvironment(header).tint(), Color::gray32().qColor());
  saveGrab(*window, "importing-white");
  // Middle gray sits on the dark side of the divide: it gets light text like black, and not the
  // dark text of white.
  applyCanvasColor(window.get(), CanvasColor::middleGray);
  settle();
  EXPECT_EQ(text(), Color::gray90().qColor()) << "middle gray looks like black";
  EXPECT_EQ(styleEnvironment(header).tint(), Color::warmWhite().qColor());
  EXPECT_EQ(EmptyViewForeground::of(CanvasColor::black), EmptyViewForeground::of(CanvasColor::middleGray));
}

// Records the presses that reach it.
class Below final : public QWidget {
 public:
  using QWidget::QWidget;
  int presses = 0;

 protected:
  // Does not call the base class, which would pass the press on to the parent, so each press is
  // counted and ends here.
  void mousePressEvent(QMouseEvent*) override { ++presses; }
};

TEST(EmptyViewBackground, ThePhotoFillsAtItsAspectAndTakesNoClicks) {
  application();
  QImage photo(300, 200, QImage::Format_RGB32);
  photo.fill(Qt::red);
  Below below;
  auto* layout = new QVBoxLayout(&below);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* content = new QLabel("content");
  auto* background = new EmptyViewBackground(content, &below, photo);
  layout->addWidget(background);
  below.resize(200, 400);
  below.show();
  settle();
  // The photo of 300 x 200 must cover 200 x 400. The height needs a factor of 2, which makes it
  // 600 x 400; the 400 surplus pixels of width are split evenly, so the left edge lies at -200.
  const QRectF filled = background->photoRect();
  EXPECT_DOUBLE_EQ(filled.height(), 400);
  EXPECT_DOUBLE_EQ(filled.width(), 600) << "the aspect kept";
  EXPECT_DOUBLE_EQ(filled.left(), -200) << "cropped at the sides, centred";
  // The click is sent to the background itself. It reaches the parent only if the background does
  // not accept it.
  QTest::mouseClick(background, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(below.presses, 1);
}

TEST(EmptyViewBackground, AMissingPhotoIsReportedOnceAndTheViewsStillShow) {
  application();
  testing::TemporaryDirectory empty;
  // Both readings below report the missing photo, once for an empty folder and once for no folder
  // at all. Each gives a null image and no exception.
  ExpectedIssues missing("photograph was not found");
  EXPECT_TRUE(readEmptyProjectPhoto(empty.path()).isNull());
  EXPECT_TRUE(readEmptyProjectPhoto(std::nullopt).isNull());
  EXPECT_EQ(missing.matched(), 2) << "one per reading";
  auto* content = new QLabel("content");
  // A null image is a valid argument: the background then draws without a photo and still shows
  // its content.
  EmptyViewBackground background(content, nullptr, QImage());
  background.resize(300, 300);
  background.show();
  settle();
  EXPECT_FALSE(background.hasPhoto());
  EXPECT_TRUE(content->isVisible());
}

TEST(EmptyViewBackground, TheShippedPhotoIsFound) {
  application();
  EXPECT_FALSE(emptyProjectPhoto().isNull());
  // The limit applies to the longer side, whichever way the photo is turned.
  EXPECT_LE(std::max(emptyProjectPhoto().width(), emptyProjectPhoto().height()), 1600);
}

TEST(EmptyPhotoViews, SayNoPhotoSelected) {
  application();
  // The plain reducer is enough here, as no action is sent.
  Store<F> store(F::State{}, F{}, {}, QtMainQueue::make());
  EmptySingleView single(store.view());
  EmptyLightboxView lightbox;
  for (NoContentView* content : {single.content(), lightbox.content()}) {
    EXPECT_EQ(content->header()->text(), "No photo selected");
    EXPECT_EQ(content->icon()->name(), "photo.fill");
    EXPECT_EQ(content->itemCount(), 2);
  }
  // The background is looked up by its object name, which this check relies on.
  EXPECT_NE(single.findChild<QWidget*>("EmptyViewBackground"), nullptr);
  EXPECT_EQ(lightbox.findChild<QWidget*>("EmptyViewBackground"), nullptr) << "no photograph behind a lightbox cell";
}

TEST(EmptyStateCatalogPickerModifier, PresentsThePickerWhileTheSlotIsFilled) {
  application();
  // An existing folder on disk for the picker to open. Declared first, it is removed only after
  // the store and the window are gone.
  testing::TemporaryDirectory folder;
  const CatalogPickerSource source{UUID::fromInteger(1), "Trips",
                                   CatalogSource::folder(RootURL::fromFileSystemPath(folder.path().string()))};
  auto sources = SharedReader<std::vector<CatalogPickerSource>>::constant({source});
  Store<F> store(F::State(SharedReader<std::int64_t>::constant(0), sources), F{}, std::function<void(DependencyValues&)>(withEmptyFolderCatalog), QtMainQueue::make());
  QWidget window;
  window.show();
  // The window is the modifier's parent and deletes it.
  auto* modifier = new EmptyStateCatalogPickerModifier(store.view(), &window);
  EXPECT_EQ(modifier->pickerView(), nullptr);
  // Tapping the source fills the slot in the state; the modifier reacts to the slot and not to the
  // tap, so it needs settle() before the picker can be seen.
  store.send(F::sourceList{SourceListFeature::sourceTapped{source}});
  settle();
  EXPECT_NE(modifier->pickerView(), nullptr);
  // The message a picker sends when it is cancelled. It empties the slot, and the modifier then
  // lets go of its view.
  store.send(F::catalogPicker{PresentationAction<CatalogPickerFeature::Action>::presented(
      CatalogPickerFeature::delegate{{CatalogPickerFeature::Delegate::didCancel{}}})});
  settle();
  EXPECT_EQ(modifier->pickerView(), nullptr);
}

}  // namespace
}  // namespace pelora
