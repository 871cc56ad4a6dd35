// The views of the photo editors and the lightbox, offscreen, over a project
// database: which layer shows what in each mode, the current-item layer
// rebuilt per photo while the display stays, the tasks of the current child
// only, the import-status badge, the context menu on transparent parts and
// the lightbox's read-out band.
// The project fixture reaches the undo stack, whose `emit` member Qt's macro
// would rename: it comes before every Qt header.
#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLayout>
#include <QPointer>

#include <chrono>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>
#include <thread>

#include "DetailEditorFeature/DetailEditorView.h"
#include "EmptyStateFeatureViews/EmptyPhotoViews.h"
#include "FeatureStoreQt/ViewOpacity.h"
#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "InteractiveImageView/InteractiveImageView.h"
#include "PhotoDisplayFeature/PhotoDisplayViews.h"
#include "PhotoEditorFeatureViews/PhotoEditorViews.h"
#include "PhotoInfoFeatureViews/PhotoInfoViews.h"
#include "ProjectFeatureViews/Primary/ModeViews.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"
#include "TestSupport/Waiting.h"
#include "TiledDisplayView/DisplayImageView.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using L = LightboxEditorsFeature;
using P = PhotoEditorsFeature;
using Content = PhotoEditorsView::ItemContent;

QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "ProjectFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

class ModeViewsTest : public ::testing::Test {
 protected:
  ModeViewsTest() : project(background.poster()) {
    application();
    // The displays ask for a thumbnail first; these views show none.
    project.values.set<ImageThumbnailClient>(ImageThumbnailClient{
        .fetchThumbnailImage = [](const ImageSourceReference&) { return std::optional<Bitmap>(); }});
    const auto root = project.folder("file:///media/Disk/");
    for (int i = 0; i < 3; ++i) ids.push_back(project.photo({project.file(root, "p" + std::to_string(i) + ".jpg")}));
  }
  ~ModeViewsTest() override {
    widgets.clear();
    editors.reset();
    lightbox.reset();
    emptyState.reset();
  }

  void makeEditors() {
    project.run([&] {
      editors = std::make_unique<Store<P>>(
          P::State(1, currentItemId, nextItem, zoomSettings, navSession, loading.reader(), nullptr));
      emptyState = std::make_unique<Store<EmptyStateFeature>>(EmptyStateFeature::State());
    });
    auto* frame = new QWidget;
    frame->resize(400, 300);
    content = new PhotoEditorsContentView(editors->view(), emptyState->view(), frame);
    stage = new PhotoEditorsStageView(editors->view(), emptyState->view(), frame);
    tasks = new PhotoEditorsTaskView(editors->view(), frame);
    content->setGeometry(0, 0, 400, 300);
    stage->setGeometry(0, 0, 400, 300);
    widgets.emplace_back(frame);
    frame->show();
  }
  void makeLightbox() {
    project.run([&] { lightbox = std::make_unique<Store<L>>(L::State(1, currentItemId, nextItem, appWindow)); });
    auto* frame = new QWidget;
    frame->resize(400, 300);
    lightboxView = new LightboxEditorsView(lightbox->view(), frame);
    lightboxView->setGeometry(0, 0, 400, 300);
    lightboxTasks = new LightboxEditorsTaskView(lightbox->view(), frame);
    widgets.emplace_back(frame);
    frame->show();
  }
  std::optional<ResolvedPhoto> record(std::int64_t id) {
    return project.database.read([&](Connection& c) { return ResolvedPhotoRequest{id}.fetch(c); });
  }
  // Runs the observations and the main queue a few rounds.
  void pump() {
    auto queue = project.run([] { return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()); });
    for (int round = 0; round < 5; ++round) {
      background.runAll();
      queue->advance();
      QCoreApplication::processEvents();
    }
  }
  // Pumps until `done` holds. The lightbox's task follows its shared values
  // on a worker thread, so what it sends reaches the main queue some time
  // after the write that caused it, not within a fixed number of rounds.
  template <class Done>
  bool pumpUntil(Done done) {
    return testing::turnUntil(done, [&] { pump(); },
                              project.run([] { return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()); }),
                              20s);
  }
  // Whether the crop or develop view of either layer has its editor, its
  // photo's record read.
  bool editorShown() const {
    for (auto* view : {content, stage}) {
      if (auto* crop = dynamic_cast<PhotoEditorCropView*>(view->currentItemContent()))
        return crop->editorView() != nullptr;
      if (auto* develop = dynamic_cast<PhotoEditorDevelopView*>(view->currentItemContent()))
        return !develop->isLoading() && develop->editorView() != nullptr;
    }
    return false;
  }
  // The editors made, the first photo current, shown in develop.
  void showTheFirstPhotoInDevelop() {
    makeEditors();
    loading.set(false);
    editors->send(P::currentItemIdChanged{ids[0]});
    setMode(ProjectMode::develop);
    ASSERT_TRUE(pumpUntil([&] { return editorShown(); }));
  }
  void setMode(ProjectMode mode, bool crop = false) {
    navSession.withLock([&](NavSession& s) {
      s.setMode(mode);
      if (crop) s.enterCrop();
    });
    pump();
  }

  testing::ManualQueue background;
  testing::ProjectFixture project;
  std::vector<std::int64_t> ids;
  Shared<AppWindow> appWindow = project.run([] { return Shared<AppWindow>(AppWindow::newWindow()); });
  Shared<NavSession> navSession = project.run([] { return Shared<NavSession>(NavSession(ProjectMode::single)); });
  Shared<ZoomSettings> zoomSettings = project.run([] { return Shared<ZoomSettings>(ZoomSettings()); });
  Shared<bool> loading = project.run([] { return Shared<bool>(true); });
  Shared<std::optional<std::int64_t>> currentItemId =
      project.run([] { return Shared<std::optional<std::int64_t>>(std::nullopt); });
  Shared<std::optional<ResolvedPhoto>> nextItem =
      project.run([] { return Shared<std::optional<ResolvedPhoto>>(std::nullopt); });
  std::unique_ptr<Store<P>> editors;
  std::unique_ptr<Store<L>> lightbox;
  std::unique_ptr<Store<EmptyStateFeature>> emptyState;
  std::vector<std::unique_ptr<QWidget>> widgets;
  PhotoEditorsView* content = nullptr;
  PhotoEditorsView* stage = nullptr;
  PhotoEditorsTaskView* tasks = nullptr;
  LightboxEditorsView* lightboxView = nullptr;
  LightboxEditorsTaskView* lightboxTasks = nullptr;
};

TEST_F(ModeViewsTest, EachModeShowsItsDisplayAndEditorWhereItBelongs) {
  makeEditors();
  loading.set(false);
  editors->send(P::currentItemIdChanged{ids[0]});
  pump();
  struct Case {
    const char* name;
    ProjectMode mode;
    bool crop;
    bool contentDisplay, stageDisplay;
    Content contentItem, stageItem;
  };
  const Case cases[] = {
      {"grid", ProjectMode::grid, false, true, false, Content::nothing, Content::nothing},
      {"single", ProjectMode::single, false, true, false, Content::nothing, Content::nothing},
      {"develop", ProjectMode::develop, false, false, true, Content::nothing, Content::developView},
      {"crop from develop", ProjectMode::develop, true, false, false, Content::nothing, Content::cropView},
      {"crop from single", ProjectMode::single, true, false, false, Content::cropView, Content::nothing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setMode(c.mode, c.crop);
    // The geometry and develop editors appear once the photo's record is
    // read, on a worker thread: wait for them rather than for a number of
    // rounds.
    if (c.crop || c.mode == ProjectMode::develop) {
      EXPECT_TRUE(pumpUntil([&] { return editorShown(); }));
    }
    EXPECT_EQ(!isViewTransparent(content->persistentDisplay()), c.contentDisplay);
    EXPECT_EQ(!isViewTransparent(stage->persistentDisplay()), c.stageDisplay);
    EXPECT_EQ(content->shownItemContent(), c.contentItem);
    EXPECT_EQ(stage->shownItemContent(), c.stageItem);
    for (auto* view : {content, stage}) {
      if (auto* crop = dynamic_cast<PhotoEditorCropView*>(view->currentItemContent())) {
        EXPECT_EQ(crop->isMatchDevelop(), view == stage);
        // The photo's record is there: the geometry editor shows.
        EXPECT_TRUE(crop->editorView());
      }
      if (auto* develop = dynamic_cast<PhotoEditorDevelopView*>(view->currentItemContent())) {
        EXPECT_FALSE(develop->isLoading());
        EXPECT_TRUE(develop->editorView());
      }
    }
  }
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    widgets.front()->grab().save(QString::fromStdString((*grabs / "pelora-photo-editors-crop.png").string()));
}

// The develop view takes the clicks its side panel's columns take and lets
// those in the gap between them through to the stage display.
TEST_F(ModeViewsTest, TheDevelopViewLetsTheGapBetweenItsColumnsThrough) {
  makeEditors();
  loading.set(false);
  widgets.front()->resize(1200, 700);
  stage->setGeometry(0, 0, 1200, 700);
  editors->send(P::currentItemIdChanged{ids[0]});
  setMode(ProjectMode::develop);
  ASSERT_TRUE(pumpUntil([&] { return editorShown(); }));
  auto* develop = dynamic_cast<PhotoEditorDevelopView*>(stage->currentItemContent());
  ASSERT_NE(develop, nullptr);
  ASSERT_TRUE(develop->editorView());
  pump();
  const QPoint origin = develop->editorView()->mapTo(develop, QPoint(0, 0));
  EXPECT_FALSE(develop->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_FALSE(develop->mask().contains(origin + QPoint(develop->editorView()->width() / 2, 300))) << "the gap";
  EXPECT_TRUE(develop->mask().contains(origin + QPoint(100, 10))) << "the first look row";
  EXPECT_TRUE(develop->mask().contains(origin + QPoint(develop->editorView()->width() - 100, 10)))
      << "the scopes header";
}

TEST_F(ModeViewsTest, WithoutAnEditorTheEmptyViewShowsOnlyOnceLoadedWithNoPhoto) {
  makeEditors();
  pump();
  EXPECT_EQ(content->shownItemContent(), Content::nothing);
  EXPECT_EQ(stage->shownItemContent(), Content::nothing);
  loading.set(false);
  pump();
  EXPECT_EQ(content->shownItemContent(), Content::empty);
  EXPECT_EQ(stage->shownItemContent(), Content::empty);
  EXPECT_TRUE(dynamic_cast<EmptySingleView*>(content->currentItemContent()));
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    widgets.front()->grab().save(QString::fromStdString((*grabs / "pelora-photo-editors-empty.png").string()));
  currentItemId.set(ids[0]);
  pump();
  EXPECT_EQ(content->shownItemContent(), Content::nothing);
  EXPECT_EQ(stage->shownItemContent(), Content::nothing);
}

TEST_F(ModeViewsTest, SteppingKeepsTheDisplayAndRestartsOnlyTheCurrentEditorsTask) {
  makeEditors();
  pump();
  editors->send(P::currentItemIdChanged{ids[0]});
  pump();
  ASSERT_TRUE(tasks->hasItemTask());
  const QWidget* display = content->persistentDisplay();
  const QWidget* layer = content->currentItemView();
  const QWidget* task = tasks->itemTaskHolder();

  // A repaint under the same editor (a next photo prepared) changes nothing.
  editors->send(P::nextItemChanged{record(ids[1])});
  pump();
  EXPECT_TRUE(editors->state().next);
  EXPECT_EQ(content->currentItemView(), layer);
  EXPECT_EQ(tasks->itemTaskHolder(), task);
  EXPECT_EQ(tasks->findChildren<QWidget*>().size(), 1u);

  editors->send(P::currentItemIdChanged{ids[1]});
  pump();
  EXPECT_EQ(content->persistentDisplay(), display);
  EXPECT_NE(content->currentItemView(), layer);
  EXPECT_NE(tasks->itemTaskHolder(), task);
  EXPECT_EQ(tasks->findChildren<QWidget*>().size(), 1u);

  editors->send(P::currentItemIdChanged{std::nullopt});
  pump();
  EXPECT_FALSE(tasks->hasItemTask());
}

// The classes and names of a develop view's widgets, in order: what a
// rebuild makes of it.
std::vector<std::string> widgetTree(QWidget* root) {
  std::vector<std::string> tree;
  for (QWidget* w : root->findChildren<QWidget*>())
    tree.push_back(std::string(typeid(*w).name()) + " " + w->objectName().toStdString() +
                   (w->isVisibleTo(root) ? "" : " hidden"));
  return tree;
}

// A step in develop lets the display paint the new photo's frame before
// the develop view is built for it; meanwhile the last photo's panels stay
// and take no clicks, and what is built in the end is what a fresh view of
// the same editor builds.
TEST_F(ModeViewsTest, SteppingInDevelopPaintsTheNewPhotoBeforeTheDevelopViewIsRebuilt) {
  ASSERT_NO_FATAL_FAILURE(showTheFirstPhotoInDevelop());
  QPointer<QWidget> lastLayer = stage->currentItemView();
  DisplayImageView* frames = stage->displayView()->imageView()->displayView();
  bool paintedOverTheLastPanels = false;
  frames->framePainted = [&](std::uint64_t) {
    if (stage->isRebuildDeferred() && stage->currentItemView() == lastLayer) paintedOverTheLastPanels = true;
  };

  editors->send(P::currentItemIdChanged{ids[1]});
  // The display's frame of the step, on its way.
  frames->displayPromptly();
  EXPECT_TRUE(stage->isRebuildDeferred());
  EXPECT_EQ(stage->currentItemView(), lastLayer.data());
  EXPECT_TRUE(lastLayer->testAttribute(Qt::WA_TransparentForMouseEvents));
  ASSERT_TRUE(pumpUntil([&] { return !stage->isRebuildDeferred() && editorShown(); }));
  frames->framePainted = nullptr;
  EXPECT_TRUE(paintedOverTheLastPanels);
  EXPECT_TRUE(lastLayer.isNull());
  EXPECT_FALSE(stage->currentItemView()->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_EQ(stage->shownItemContent(), Content::developView);

  auto* fresh = new PhotoEditorsStageView(editors->view(), emptyState->view(), widgets.front().get());
  fresh->setGeometry(stage->geometry());
  fresh->show();
  ASSERT_TRUE(pumpUntil([&] {
    auto* develop = dynamic_cast<PhotoEditorDevelopView*>(fresh->currentItemContent());
    return develop && !develop->isLoading() && develop->editorView();
  }));
  pump();
  EXPECT_EQ(widgetTree(stage->currentItemContent()), widgetTree(fresh->currentItemContent()));
  EXPECT_EQ(stage->persistentDisplay()->displaySafeAreaInsets(), fresh->persistentDisplay()->displaySafeAreaInsets());
}

// Steps that follow one another faster than the display paints build the
// develop view once, for the photo they end on; one off screen waits for
// nothing.
TEST_F(ModeViewsTest, QuickStepsInDevelopBuildOnlyTheLastPhotosDevelopView) {
  ASSERT_NO_FATAL_FAILURE(showTheFirstPhotoInDevelop());
  QPointer<QWidget> lastLayer = stage->currentItemView();
  DisplayImageView* frames = stage->displayView()->imageView()->displayView();
  editors->send(P::currentItemIdChanged{ids[1]});
  frames->displayPromptly();
  editors->send(P::currentItemIdChanged{ids[2]});
  frames->displayPromptly();
  EXPECT_EQ(stage->currentItemView(), lastLayer.data());
  ASSERT_TRUE(pumpUntil([&] { return !stage->isRebuildDeferred() && editorShown(); }));
  EXPECT_EQ(editors->state().current->projectItemId, ids[2]);
  auto* develop = dynamic_cast<PhotoEditorDevelopView*>(stage->currentItemContent());
  ASSERT_NE(develop, nullptr);
  EXPECT_TRUE(develop->editorView());

  // Hidden, the view builds at once.
  stage->hide();
  editors->send(P::currentItemIdChanged{ids[0]});
  EXPECT_FALSE(stage->isRebuildDeferred());
  EXPECT_NE(stage->currentItemContent(), develop);
}

TEST_F(ModeViewsTest, TheBadgeTellsWhyAPhotoCannotBeShown) {
  const std::string sentence = "The file could not be read as an image: the RAW image data is damaged.";
  ResolvedPhoto photo;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("a1.dng")};
  const ImageSourceReference source = *photo.imageSourceReference();
  Shared<UnreadablePhotos> unreadablePhotos = sharedUnreadablePhotos();
  struct Case {
    const char* name;
    bool offline, missing;
    std::optional<std::string> volume;
    bool unreadable;  // its last render could not read its file
    std::optional<QString> text;
  };
  const Case cases[] = {
      {"offline and missing", true, true, "Card", false, QString("Card")},
      {"offline without a name", true, true, std::nullopt, false, QString("Offline")},
      {"missing", false, true, std::nullopt, false, QString("Missing")},
      {"processed and available", false, false, std::nullopt, false, std::nullopt},
      {"unreadable", false, false, std::nullopt, true, QString("Unreadable")},
      {"missing and unreadable", false, true, std::nullopt, true, QString("Missing")},
  };
  ImportItemStatusOverlay overlay;
  for (const Case& c : cases) {
    photo.isVolumeOffline = c.offline;
    photo.isFileMissing = c.missing;
    photo.offlineVolumeName = c.volume;
    unreadablePhotos.withLock([&](UnreadablePhotos& photos) {
      photos.note(source, c.unreadable ? std::optional(sentence) : std::nullopt);
    });
    overlay.setItem(photo);
    EXPECT_EQ(overlay.statusView()->text(), c.text) << c.name;
    EXPECT_EQ(overlay.statusView()->sentence().has_value(), c.text == QString("Unreadable")) << c.name;
  }
  // The badge follows a later render's outcome of the photo on show.
  unreadablePhotos.withLock([&](UnreadablePhotos& photos) { photos.note(source, std::nullopt); });
  photo.isFileMissing = false;
  overlay.setItem(photo);
  EXPECT_EQ(overlay.statusView()->text(), std::nullopt);
  unreadablePhotos.withLock([&](UnreadablePhotos& photos) { photos.note(source, sentence); });
  std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run();
  EXPECT_EQ(overlay.statusView()->text(), QString("Unreadable"));
  EXPECT_EQ(overlay.statusView()->sentence(), QString::fromStdString(sentence));
  overlay.setItem(std::nullopt);
  EXPECT_FALSE(overlay.statusView()->isVisibleTo(&overlay));
  EXPECT_EQ(importItemStatusText(ImportItemStatus::processingDeferred, std::nullopt), QString("Queued"));
}

// A photo whose import failed, shown on develop's stage: its badge "Failed
// to add" and, under it, the reason its import stored. Its file gone, the
// badge says so without the reason.
TEST_F(ModeViewsTest, DevelopsStageTellsWhyAPhotoFailedToBeAdded) {
  const std::string reason = "The file could not be read as an image: the file is a QOI image, a kind Pelora does not read.";
  project.database.write([&](Connection& c) {
    c.execute(
        "UPDATE importItems SET status = 'processingFailed', statusError = ? WHERE id = (SELECT importItemId FROM "
        "projectImages JOIN projectItems ON projectItems.primaryImageId = projectImages.id WHERE projectItems.id = ?)",
        reason, ids[0]);
  });
  makeEditors();
  loading.set(false);
  editors->send(P::currentItemIdChanged{ids[0]});
  setMode(ProjectMode::develop);
  ImportItemStatusView* badge = stage->overlay()->statusView();
  ASSERT_TRUE(pumpUntil([&] { return badge->sentence().has_value(); }));
  EXPECT_EQ(badge->text(), QString("Failed to add"));
  EXPECT_EQ(badge->sentence(), QString::fromStdString(reason));
  EXPECT_TRUE(badge->isVisibleTo(stage));
  if (auto grabs = testing::testGrabsDirectory()) {
    EXPECT_TRUE(stage->window()->grab().save(QString::fromStdString((*grabs / "develop-failed.png").string())));
  }

  auto photo = record(ids[0]);
  ASSERT_TRUE(photo);
  EXPECT_EQ(photo->importFailure(), reason);
  photo->isFileMissing = true;
  stage->overlay()->setItem(photo);
  EXPECT_EQ(badge->text(), QString("Missing"));
  EXPECT_EQ(badge->sentence(), std::nullopt);
}

TEST_F(ModeViewsTest, ARightClickOnATransparentPartOpensThePhotoContextMenu) {
  makeEditors();
  makeLightbox();
  pump();
  for (const auto& [view, menu] : {std::pair<QWidget*, ContextMenuViewModifier*>(content, content->contextMenu()),
                             std::pair<QWidget*, ContextMenuViewModifier*>(lightboxView, lightboxView->contextMenu())}) {
    QWidget* overlay = view->findChild<ImportItemStatusOverlay*>();
    ASSERT_TRUE(overlay);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), overlay->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(overlay, &event);
    EXPECT_TRUE(menu->menu()) << view->objectName().toStdString();
  }
}

TEST_F(ModeViewsTest, TheLightboxShowsTheEmptyViewWithoutAPhotoAndAFreshReadOutPerPhoto) {
  makeLightbox();
  pump();
  EXPECT_FALSE(lightboxView->displayView());
  EXPECT_TRUE(dynamic_cast<EmptyLightboxView*>(lightboxView->itemView()));
  EXPECT_TRUE(lightboxView->overlay());
  EXPECT_FALSE(lightboxTasks->hasItemTask());
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    lightboxView->grab().save(QString::fromStdString((*grabs / "pelora-lightbox-empty.png").string()));

  appWindow.withLock([](AppWindow& w) { w.lightbox.isVisible = true; });
  currentItemId.set(ids[0]);
  ASSERT_TRUE(pumpUntil([&] {
    auto* item = dynamic_cast<LightboxItemView*>(lightboxView->itemView());
    return item && item->info()->text() == "p0.jpg";
  }));
  ASSERT_TRUE(lightbox->state().current);
  auto* first = dynamic_cast<LightboxItemView*>(lightboxView->itemView());
  ASSERT_TRUE(first);
  EXPECT_TRUE(lightboxView->displayView());
  EXPECT_TRUE(lightboxTasks->hasItemTask());
  const QWidget* task = lightboxTasks->itemTaskHolder();
  // The read-out sits at the bottom on its black band, padded 5 and 3.
  EXPECT_EQ(first->band()->layout()->contentsMargins(), QMargins(5, 3, 5, 3));
  EXPECT_EQ(first->band()->palette().color(QPalette::Window), QColor(Qt::black));
  EXPECT_EQ(first->band()->geometry().bottom(), 299);
  EXPECT_EQ(first->info()->text(), "p0.jpg");
  if (auto grabs = ::pelora::testing::testGrabsDirectory())
    lightboxView->grab().save(QString::fromStdString((*grabs / "pelora-lightbox-photo.png").string()));

  // A fresh read-out and task per photo; the old ones are gone (a new widget
  // may well take the old one's address, so addresses prove nothing).
  QPointer<LightboxItemView> firstView(first);
  QPointer<QWidget> firstTask(const_cast<QWidget*>(task));
  currentItemId.set(ids[1]);
  ASSERT_TRUE(pumpUntil([&] {
    auto* item = dynamic_cast<LightboxItemView*>(lightboxView->itemView());
    return !firstView && item && item->info()->text() == "p1.jpg";
  }));
  EXPECT_FALSE(firstTask);
  EXPECT_TRUE(lightboxTasks->hasItemTask());
}

}  // namespace
}  // namespace pelora
