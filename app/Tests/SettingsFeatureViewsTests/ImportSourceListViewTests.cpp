/*
 * Drives the import source pane through a store and a SQLite file of its own, and checks what the
 * widgets show and which actions they send. A test writes its sources first, then opens the pane,
 * acts on a widget and calls deliver() before it looks at state that comes back through the
 * database. The fixture and the store's reducer share one vector of recorded actions, and path
 * bindings are answered with a fixed offline state, so warnings appear without a real disk going
 * away. The last test stands apart and measures how a name is fitted to a width.
 */
#include "SettingsFeatureViews/ImportSourceListView.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QToolTip>
#include <cstdlib>

#include <unistd.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <filesystem>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "FileWatching/FolderTreeWatch.h"
#include "FileWatching/Internal/InotifyHub.h"
#include "FileWatching/LiveWatching.h"
#include "SettingsFeatureViews/Import/FolderSourceView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsFeatureViews/WarningLabel.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using SourceListF = ImportSourceListFeature;

// The pane with every action it was sent noted by case.
struct RecordingList {
  using State = SourceListF::State;
  using Action = SourceListF::Action;
  // Held by pointer, so a copy of this struct appends to the same vector. The test reads the
  // actions through its own recording member after handing that to the store.
  std::shared_ptr<std::vector<Action>> actions = std::make_shared<std::vector<Action>>();
  // Notes the action before the feature reduces it, so it is on record even when reducing it
  // changes nothing.
  Effect<Action> reduce(State& state, const Action& action) const {
    actions->push_back(action);
    return SourceListF{}.reduce(state, action);
  }
  template <class Case>
  int count() const {
    int n = 0;
    for (const auto& action : *actions) n += std::holds_alternative<Case>(action) ? 1 : 0;
    return n;
  }
};

class ImportSourceListViewTest : public ::testing::Test {
 protected:
  // The process id keeps test processes running side by side apart, the counter keeps tests within
  // one process apart: process 4711 uses import-source-pane-4711-0.sqlite, then -1. The
  // application object comes first, since Qt widgets can't be made without it.
  ImportSourceListViewTest() {
    testing::application();
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("import-source-pane-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  // The resets are explicit because members are destroyed only after this body, and the files are
  // to be removed once the pool is gone. The view goes before its store, the store before the
  // database. SQLite keeps -wal and -shm files beside a database in WAL mode.
  ~ImportSourceListViewTest() override {
    view.reset();
    store.reset();
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }
  // Needs the database to be open, as it dereferences it, and captures this, so the closure may
  // not outlive the fixture. The store, the writes and deliver() use it alike and so work on the
  // same database.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [](std::vector<URL>) {}});
      PathBindingsObserverClient observer = PathBindingsObserverClient::testValue();
      observer.pathBindingStates = [feeds = feeds](const PathBinding::ID&) {
        auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
        continuation.yield(PathBindingState{PathBindingState::Offline{std::string("Card")}});
        feeds->push_back(continuation);  // the binding lives on
        return stream;
      };
      values.set<PathBindingsObserverClient>(observer);
    };
  }
  // Ends with deliver(), so sources written beforehand are in the list when this returns. The
  // state is built under the same dependencies as the store.
  void open() {
    store = withDependencies(prepare(), [&] {
      return std::make_unique<Store<RecordingList>>(SourceListF::State(), recording, prepare(), QtMainQueue::make());
    });
    view = std::make_unique<ImportSourceListView>(store->view());
    view->resize(640, 480);
    view->show();
    deliver();
  }
  // Work alternates between the test scheduler, which runs only when told to, and Qt's event
  // queue. One may hand work to the other, so a single pass could stop halfway. What needs more
  // than three rounds is waited for with qWaitFor.
  void deliver() {
    for (int i = 0; i < 3; ++i) {
      withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
      QCoreApplication::processEvents();
    }
  }
  // T can't be deduced from a lambda through std::function, so callers name it, as in
  // write<ImportSource>(...).
  template <class T>
  T write(const std::function<T(Connection&)>& body) {
    return withDependencies(prepare(), [&] { return database->write([&](Connection& c) { return body(c); }); });
  }

  std::filesystem::path file;
  std::optional<Database> database;
  std::shared_ptr<std::vector<AsyncStream<PathBindingState>::Continuation>> feeds =
      std::make_shared<std::vector<AsyncStream<PathBindingState>::Continuation>>();
  RecordingList recording;
  std::unique_ptr<Store<RecordingList>> store;
  std::unique_ptr<ImportSourceListView> view;
};

TEST_F(ImportSourceListViewTest, ThePaneSaysSoOnceLiveWatchingIsLimited) {
  open();
  auto* warning = dynamic_cast<WarningLabel*>(view->watchingLimitedWarning());
  ASSERT_TRUE(warning);
  EXPECT_TRUE(warning->label()->text().startsWith("Live watching is limited")) << warning->label()->text().toStdString();
  // Compares with the current flag instead of assuming false, because the flag belongs to the
  // process and an earlier watch may already have set it.
  EXPECT_EQ(warning->isVisible(), isLiveWatchingLimited());
  {
    // A folder watched while no inotify watch is left.
    detail::InotifyHub::limitWatchesForTesting(0);
    testing::TemporaryDirectory folder;
    FolderTreeWatch watch(folder.path().string(), {});
    // Lifts the limit again inside the block, so later watches in this process are not affected.
    // The flag asserted below outlasts both the limit and the watch.
    detail::InotifyHub::limitWatchesForTesting(std::nullopt);
  }
  ASSERT_TRUE(isLiveWatchingLimited());
  view->hide();
  view->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(warning->isVisible());
  testing::grab(view.get(), "import-sources-watching-limited");
}

TEST_F(ImportSourceListViewTest, AnEmptyListOffersOnlyAddSources) {
  open();
  EXPECT_TRUE(view->addSourcesButton()->isVisible());
  EXPECT_FALSE(view->removeButton()->isEnabled());
  EXPECT_FALSE(view->editButton()->isEnabled());
  view->addSourcesButton()->click();
  EXPECT_EQ(recording.count<SourceListF::searchMyMacButtonTapped>(), 1);
}

TEST_F(ImportSourceListViewTest, ApplePhotosSelectedCanBeRemovedButNotEdited) {
  write<ImportSource>([](Connection& c) { return insertPhotosLibrarySource(c); });
  open();
  EXPECT_FALSE(view->addSourcesButton()->isVisible());
  view->list()->setCurrentIndex(view->list()->model()->index(0, 0));
  deliver();
  ASSERT_TRUE(store->state().selection);
  EXPECT_TRUE(view->removeButton()->isEnabled());
  EXPECT_FALSE(view->editButton()->isEnabled());
  QMenu* menu = view->contextMenu(0);
  ASSERT_TRUE(menu);
  const auto actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->isSeparator());
  EXPECT_EQ(actions[1]->text(), "Remove Photo Library");
  // Starts as true so that the check also fails when no entry has that title.
  bool photosEnabled = true;
  for (QAction* action : view->addMenu()->actions())
    if (action->text() == QString::fromUtf8("Photo Library\u2026")) photosEnabled = action->isEnabled();
  EXPECT_FALSE(photosEnabled) << "one Apple Photos source at most";
  // A double click still asks for the editor (the pane pushes nothing).
  const QRect rect = view->list()->visualRect(view->list()->model()->index(0, 0));
  QTest::mouseClick(view->list()->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(view->list()->viewport(), Qt::LeftButton, {}, rect.center());
  deliver();
  EXPECT_EQ(recording.count<SourceListF::editSourceButtonTapped>(), 1);
  EXPECT_TRUE(store->state().path.empty());
}

TEST_F(ImportSourceListViewTest, ADroppedRowIsReportedAndTheOrderComesFromTheStore) {
  write<ImportSource>([](Connection& c) { return insertFolderSource(c, RootURL::fromFileSystemPath("/P/A")); });
  write<ImportSource>([](Connection& c) { return insertFolderSource(c, RootURL::fromFileSystemPath("/P/B")); });
  open();
  auto name = [&](int row) { return view->list()->model()->index(row, 0).data().toString(); };
  ASSERT_EQ(name(0), "A");
  // Moves B in front of A. The action is compared before deliver(), while it is still the last one
  // recorded; {1} is the row taken and 0 the place it goes to.
  view->list()->moveRow(1, 0);
  EXPECT_EQ(recording.count<SourceListF::sourcesMoved>(), 1);
  EXPECT_EQ(std::get<SourceListF::sourcesMoved>(recording.actions->back()), (SourceListF::sourcesMoved{{1}, 0}));
  EXPECT_EQ(name(0), "A") << "the list does not reorder itself";
  deliver();
  EXPECT_EQ(name(0), "B") << "the stored order, delivered";
  testing::grab(view.get(), "import-sources");
}

TEST_F(ImportSourceListViewTest, ALongNameUnderHomeShowsATildePathAndItsFullNameAsTooltip) {
  const char* home = std::getenv("HOME");
  ASSERT_TRUE(home && std::string(home).size() > 1);
  const std::string name(120, 'x');
  write<ImportSource>([&](Connection& c) {
    return insertFolderSource(c, RootURL::fromFileSystemPath(std::string(home) + "/Pictures/" + name));
  });
  open();
  const QModelIndex row = view->list()->model()->index(0, 0);
  // The warning travels through a stream and may need more rounds than one call gives, so
  // deliver() runs inside the wait.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    deliver();
    return !row.data(Qt::UserRole + 2).toString().isEmpty();
  })) << "the offline warning arrives";
  EXPECT_EQ(row.data(Qt::UserRole + 1).toString().toStdString(), "~/Pictures/" + name) << "no trailing slash";
  EXPECT_EQ(row.data(Qt::ToolTipRole).toString().toStdString(), name) << "the name, warning or not";
  const QRect rect = view->list()->visualRect(row);
  // With a font 16 pixels high the row may be 32 at most, which leaves room for padding but not
  // for 120 characters wrapped over several lines.
  EXPECT_LE(rect.height(), 2 * view->list()->fontMetrics().height()) << "one line";
  // Over the triangle at the trailing edge the tooltip is the warning.
  const QPoint mark(rect.right() - 8 - 7, rect.center().y());
  QHelpEvent overMark(QEvent::ToolTip, mark, view->list()->viewport()->mapToGlobal(mark));
  QCoreApplication::sendEvent(view->list()->viewport(), &overMark);
  EXPECT_EQ(QToolTip::text().toStdString(),
            PathBindingStatus(PathBindingStatus::Offline{std::string("Card")}).locationMessage());
  const QPoint onName(rect.left() + 40, rect.center().y());
  QHelpEvent overName(QEvent::ToolTip, onName, view->list()->viewport()->mapToGlobal(onName));
  QCoreApplication::sendEvent(view->list()->viewport(), &overName);
  EXPECT_EQ(QToolTip::text().toStdString(), name);
}

TEST_F(ImportSourceListViewTest, AnOfflineSourcePageShowsItsWarning) {
  const auto row = write<ImportSource>([](Connection& c) { return insertFolderSource(c, RootURL::fromFileSystemPath("/P/Trips")); });
  open();
  store->send(SourceListF::Action{SourceListF::editSourceButtonTapped{row.id}});
  deliver();
  auto* page = dynamic_cast<FolderSourceView*>(view->page());
  ASSERT_TRUE(page);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    deliver();
    return !page->warning()->isHidden();
  }));
  EXPECT_EQ(page->warning()->label()->text().toStdString(),
            PathBindingStatus(PathBindingStatus::Offline{std::string("Card")}).locationMessage());
  EXPECT_EQ(page->removeButton()->text(), "Remove Trips");
  EXPECT_FALSE(page->removeButton()->icon().isNull());
  EXPECT_EQ(page->locationText(), "/P/Trips");
  testing::grab(view.get(), "import-source-page");
  // The click leads to a question first; its title takes the last part of /P/Trips.
  page->removeButton()->click();
  deliver();
  ASSERT_TRUE(store->state().deleteConfirmation);
  EXPECT_EQ(store->state().deleteConfirmation->title, "Remove Trips?");
}


TEST(FittedText, ANameIsDrawnWholeWhereverItFitsAndElidedOnlyWhereItDoesNot) {
  testing::application();
  // Short names at many sizes: with widths rounded to whole pixels, some of
  // them came out as a lone ellipsis in a row that had room for them.
  for (const char* name : {"A", "B", "Trip", "Card", "Photos 2024", "Île", "test_catalog_1"}) {
    // Halves are exact in binary, so the loop hits 16 itself: 17 sizes for each of the 7 names.
    for (qreal points = 8; points <= 16; points += 0.5) {
      QFont font;
      font.setPointSizeF(points);
      const QString text = QString::fromUtf8(name);
      const FittedText roomy = fittedText(font, text, 1000);
      EXPECT_EQ(roomy.text, text) << name << " at " << points << " pt";
      // The tightest case: the width just reported is handed back as the limit, and a width
      // rounded down would make the name elide in its own space.
      const FittedText exact = fittedText(font, text, roomy.width);
      EXPECT_EQ(exact.text, text) << name << " at " << points << " pt, in its own width";
      EXPECT_LE(QFontMetricsF(font).horizontalAdvance(text), roomy.width);
    }
  }
  QFont font;
  const QString longName(200, QChar('x'));
  const FittedText narrow = fittedText(font, longName, 80);
  EXPECT_TRUE(narrow.text.contains(QChar(0x2026))) << "elided in the middle";
  EXPECT_LE(QFontMetricsF(font).horizontalAdvance(narrow.text), 80);
  // An elided name claims the whole limit even where its text comes out narrower, and a negative
  // limit is clamped to 0.
  EXPECT_EQ(narrow.width, 80);
  EXPECT_EQ(fittedText(font, longName, -5).width, 0) << "no room: no width";
}

}  // namespace
}  // namespace pelora
