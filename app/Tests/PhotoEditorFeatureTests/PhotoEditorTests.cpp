// The editor of one photo on a test store over a project database: which
// sub-editor each mode presents and when, entering crop, and following the
// photo's record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "PanelFixture.h"
#include "DetailEditorFeature/EditList/CommittedEdits.h"
#include "DetailEditorFeature/EditListFeature.h"
#include "PhotoEditorFeature/PhotoEditorFeature.h"
#include "SQLiteUndo/UndoEngine.h"
#include "TestSupport/HeldWorkers.h"

namespace pelora {
namespace {

using F = PhotoEditorFeature;

class PhotoEditor : public testing::PanelFixture {
 protected:
  PhotoEditor() { id = photos(1).front(); }
  explicit PhotoEditor(const std::filesystem::path& databasePath,
                       std::chrono::milliseconds busyTimeout = std::chrono::seconds(5))
      : PanelFixture(databasePath, busyTimeout) {
    id = photos(1).front();
  }

  std::optional<ResolvedPhoto> record() {
    return project.database.read([&](Connection& c) { return ResolvedPhotoRequest{id}.fetch(c); });
  }
  // An editor made in `mode`, with the record or without it.
  F::State makeState(ProjectMode mode, bool withRecord) {
    navSession.withLock([&](NavSession& s) { s = NavSession(mode); });
    return project.run([&] {
      return F::State(1, id, withRecord ? record() : std::nullopt, navSession, preferences,
                      Shared<ZoomSettings>(ZoomSettings()), nullptr);
    });
  }
  std::unique_ptr<TestStore<F>> makeStore(F::State state) {
    return project.run([&] {
      auto store = std::make_unique<TestStore<F>>(std::move(state));
      store->setExhaustivity(Exhaustivity::off);
      return store;
    });
  }
  void setMode(ProjectMode mode) {
    navSession.withLock([&](NavSession& s) { s.setMode(mode); });
  }

  std::int64_t id = 0;
  Shared<NavSession> navSession{NavSession()};
  Shared<DetailEditorPreferences> preferences{DetailEditorPreferences()};
};

TEST_F(PhotoEditor, MadeInDevelopItHoldsTheDetailEditorAloneBeforeAnyAction) {
  const auto state = makeState(ProjectMode::develop, true);
  EXPECT_TRUE(state.detailEditor);
  EXPECT_FALSE(state.geometryEditor);
  EXPECT_EQ(state.info.projectItemId, id);
  // No stored preference: the histogram, open.
  EXPECT_EQ(state.scopeSelection.get(), ScopeKind::histogram);
  EXPECT_TRUE(state.scopeIsExpandedInDetail.get());
  for (auto mode : {ProjectMode::grid, ProjectMode::single}) {
    const auto browsing = makeState(mode, true);
    EXPECT_FALSE(browsing.detailEditor || browsing.geometryEditor) << enumText(mode);
  }
  const auto cropping = makeState(ProjectMode::crop, true);
  EXPECT_TRUE(cropping.geometryEditor);
  EXPECT_FALSE(cropping.detailEditor);
}

// Made in crop mode before the photo resolved: nothing until the task reads
// the record, which then brings the geometry editor.
TEST_F(PhotoEditor, MadeInCropWithoutARecordItWaitsForTheTaskToReadIt) {
  auto store = makeStore(makeState(ProjectMode::crop, false));
  EXPECT_FALSE(store->state().geometryEditor);
  EXPECT_FALSE(store->state().detailEditor);
  store->send(F::task{});
  store->receive(F::editableItemChanged{record()});
  ASSERT_TRUE(store->state().geometryEditor);
  EXPECT_EQ(store->state().geometryEditor->editableItem.get(), *record());
  store->skipInFlightEffects();
}

// The first fetch, started with the editor, can land before the view starts
// the task. The owner published no record then, so the record found is told
// at once, or the photo would never be shown. (An editor made with its
// record tells nothing at the start: see the record that goes, below.)
TEST_F(PhotoEditor, MadeWithoutARecordItTellsTheRecordItsFirstFetchBroughtBeforeTheTask) {
  auto store = makeStore(makeState(ProjectMode::develop, false));
  deliver();
  ASSERT_EQ(store->state().editableItem.get(), record());
  store->send(F::task{});
  store->receive(F::editableItemChanged{record()});
  store->skipInFlightEffects();
}

TEST_F(PhotoEditor, CropRemembersTheModeToGoBackTo) {
  struct Case {
    NavSession before;
    std::optional<ProjectMode> previousAfter;
  };
  NavSession cropFromSingle(ProjectMode::single);
  cropFromSingle.enterCrop();
  const std::vector<Case> cases{
      {NavSession(ProjectMode::develop), ProjectMode::develop},
      {NavSession(ProjectMode::single), ProjectMode::single},
      {NavSession(ProjectMode::grid), std::nullopt},
      {cropFromSingle, ProjectMode::single},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(enumText(c.before.mode()));
    auto store = makeStore(makeState(ProjectMode::grid, true));
    navSession.withLock([&](NavSession& s) { s = c.before; });
    store->send(F::cropButtonTapped{});
    EXPECT_EQ(navSession.get().mode(), ProjectMode::crop);
    EXPECT_EQ(navSession.get().previousModeForCrop(), c.previousAfter);
    EXPECT_TRUE(store->state().geometryEditor);
  }
}

TEST_F(PhotoEditor, CropBeforeTheRecordEntersCropAndMakesTheEditorWithTheRecord) {
  auto store = makeStore(makeState(ProjectMode::single, false));
  store->send(F::cropButtonTapped{});
  EXPECT_EQ(navSession.get().mode(), ProjectMode::crop);
  EXPECT_FALSE(store->state().geometryEditor);
  store->send(F::task{});
  store->receive(F::editableItemChanged{record()});
  EXPECT_TRUE(store->state().geometryEditor);
  store->skipInFlightEffects();
}

// While every worker of the pool waits (an import's streams and groups)
// and no thread may start (a limit on processes), an editor opened then
// still follows its photo's record: waiting for the next one, it holds no
// thread, and what it does with each runs on the thread the pool keeps for
// such work.
TEST_F(PhotoEditor, AnEditorOpenedWhileNoThreadIsFreeFollowsItsRecord) {
  const ExpectedIssues refusals("refused to start another thread");
  auto store = makeStore(makeState(ProjectMode::develop, true));
  testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
  ASSERT_TRUE(held.holds());
  store->send(F::task{});
  project.sql("UPDATE projectItems SET primaryImageId = NULL WHERE id = " + std::to_string(id));
  deliver();
  store->receive(F::editableItemChanged{std::nullopt});
  EXPECT_FALSE(store->state().detailEditor);
  held.release();
  store->skipInFlightEffects();
}

// A photo whose record goes takes both sub-editors with it; when it
// resolves again the mode brings its editor back.
TEST_F(PhotoEditor, ARecordThatGoesTakesBothEditorsAndItsReturnBringsTheModesEditorBack) {
  auto store = makeStore(makeState(ProjectMode::crop, true));
  store->send(F::task{});
  setMode(ProjectMode::develop);
  store->receive(F::modeChanged{ProjectMode::develop});
  ASSERT_TRUE(store->state().geometryEditor && store->state().detailEditor);

  const auto image = project.ids("SELECT primaryImageId FROM projectItems WHERE id = " + std::to_string(id)).at(0);
  project.sql("UPDATE projectItems SET primaryImageId = NULL WHERE id = " + std::to_string(id));
  deliver();
  store->receive(F::editableItemChanged{std::nullopt});
  EXPECT_FALSE(store->state().geometryEditor);
  EXPECT_FALSE(store->state().detailEditor);

  project.sql("UPDATE projectItems SET primaryImageId = " + std::to_string(image) +
              " WHERE id = " + std::to_string(id));
  deliver();
  store->receive(F::editableItemChanged{record()});
  EXPECT_TRUE(store->state().detailEditor);
  EXPECT_FALSE(store->state().geometryEditor);
  store->skipInFlightEffects();
}

TEST_F(PhotoEditor, DevelopThenCropThenDevelopKeepsTheSameDetailEditor) {
  auto store = makeStore(makeState(ProjectMode::develop, true));
  store->send(F::task{});
  const DetailEditorFeature::State developing = *store->state().detailEditor;
  const auto presented = store->state().detailEditor.identity();
  navSession.withLock([](NavSession& s) { s.enterCrop(); });
  store->receive(F::modeChanged{ProjectMode::crop});
  EXPECT_TRUE(store->state().geometryEditor);
  navSession.withLock([](NavSession& s) { s.exitCrop(); });
  store->receive(F::modeChanged{ProjectMode::develop});
  ASSERT_TRUE(store->state().detailEditor);
  EXPECT_EQ(store->state().detailEditor.identity(), presented);
  EXPECT_EQ(*store->state().detailEditor, developing);
  // Modes that present nothing take nothing away.
  setMode(ProjectMode::grid);
  store->receive(F::modeChanged{ProjectMode::grid});
  EXPECT_TRUE(store->state().detailEditor && store->state().geometryEditor);
  store->skipInFlightEffects();
}

// A commit that leaves the record as it was reaches the editor as nothing;
// the next real change is the next action.
TEST_F(PhotoEditor, AnUnchangedRecordSendsNothing) {
  auto store = makeStore(makeState(ProjectMode::single, true));
  store->send(F::task{});
  deliver();
  project.sql("UPDATE importItems SET originalFileName = originalFileName");
  deliver();
  project.sql("UPDATE importItems SET originalFileName = 'renamed.jpg'");
  deliver();
  const auto renamed = record();
  ASSERT_EQ(renamed->originalFileName, "renamed.jpg");
  int records = 0;
  store->receive([&](const F::Action& action) {
    const auto* changed = std::get_if<F::editableItemChanged>(&action);
    if (!changed) return false;
    ++records;
    return changed->item == renamed;
  });
  EXPECT_EQ(records, 1);
  store->skipInFlightEffects();
}

// The crop editor stores a geometry; an undo comes before the record is
// read again, so every later read finds the record as it was first. The
// editor shows the undone geometry, and its next change builds on that.
TEST_F(PhotoEditor, AGeometryUndoneBeforeTheRecordIsReadAgainIsShownUndone) {
  using G = GeometryEditorFeature;
  auto store = makeStore(makeState(ProjectMode::crop, true));
  auto geometry = [](G::Action action) { return F::geometryEditor{PresentationAction<G::Action>::presented(std::move(action))}; };
  auto shownAutoCrop = [&] {
    return store->state().geometryEditor->model.read([](const GeometryEditorModel& m) { return m.component().isAutoCrop; });
  };
  store->send(F::task{});
  ASSERT_TRUE(store->state().geometryEditor);
  store->send(geometry(G::task{}));
  deliver();
  ASSERT_EQ(column(id, "cropIsAutoCrop"), "NULL");
  ASSERT_TRUE(shownAutoCrop());

  store->send(geometry(G::autoCropChanged{false}));
  EXPECT_EQ(column(id, "cropIsAutoCrop"), "0");
  project.run([&] { project.manager->undo(); });
  ASSERT_EQ(column(id, "cropIsAutoCrop"), "NULL");
  deliver();
  store->receive([](const F::Action& action) {
    const auto* child = std::get_if<F::geometryEditor>(&action);
    const G::Action* presented = child ? child->action.presentedAction() : nullptr;
    const auto* changed = presented ? std::get_if<G::editableItemChanged>(presented) : nullptr;
    return changed && changed->photo.geometryComponent.isAutoCrop;
  });
  EXPECT_TRUE(shownAutoCrop()) << "the editor still shows the undone change";

  // The next change stores itself alone, not the undone one with it.
  store->send(geometry(G::cropMode{CropModeFeature::orientationButtonTapped{true}}));
  EXPECT_EQ(column(id, "cropIsAutoCrop"), "1");
  store->skipInFlightEffects();
}

// The editor over a project file in the test's temporary folder.
class PhotoEditorOnAFile : public PhotoEditor {
 protected:
  PhotoEditorOnAFile() : PhotoEditor(freshDatabasePath()) {}
  static std::filesystem::path freshDatabasePath() {
    static std::atomic<int> made{0};
    return std::filesystem::temp_directory_path() / ("photo-editor-" + std::to_string(made.fetch_add(1)) + ".sqlite");
  }
};

// The crop editor's write is queued behind a busy writer (an import's
// write), so the record read as the editor stores its change is still the
// one before it; the write runs, and an undo follows before the
// observation's next read. Every read finds the record as it was first,
// yet the editor shows the undone geometry: the record is read again once
// the write has run, and the editor is given it.
TEST_F(PhotoEditorOnAFile, AGeometryWrittenLateAndUndoneBeforeTheRecordIsReadAgainIsShownUndone) {
  using G = GeometryEditorFeature;
  auto store = makeStore(makeState(ProjectMode::crop, true));
  auto geometry = [](G::Action action) { return F::geometryEditor{PresentationAction<G::Action>::presented(std::move(action))}; };
  auto shownAutoCrop = [&] {
    return store->state().geometryEditor->model.read([](const GeometryEditorModel& m) { return m.component().isAutoCrop; });
  };
  store->send(F::task{});
  ASSERT_TRUE(store->state().geometryEditor);
  store->send(geometry(G::task{}));
  deliver();
  ASSERT_TRUE(shownAutoCrop());

  std::promise<void> release;
  project.database.asyncWrite([released = release.get_future().share()](Connection&) { released.wait(); });
  store->send(geometry(G::autoCropChanged{false}));
  EXPECT_EQ(column(id, "cropIsAutoCrop"), "NULL") << "the write waits behind the busy writer";
  release.set_value();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (column(id, "cropIsAutoCrop") != "0" && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(column(id, "cropIsAutoCrop"), "0");
  project.run([&] { project.manager->undo(); });
  ASSERT_EQ(column(id, "cropIsAutoCrop"), "NULL");
  deliver();
  store->skipReceivedActions();
  deliver();
  store->skipReceivedActions();
  EXPECT_TRUE(shownAutoCrop()) << "the editor still shows the undone change";
  store->skipInFlightEffects();
}

// The project's file, whose write lock another program can hold: made
// before the editor's project, which opens it.
struct LockableProjectFile {
  testing::RefusedProjectWrites otherProgram{testing::RefusedProjectWrites::Kind::anotherConnectionsLock};
};

// The editor over such a file, whose writes wait far longer for that lock
// than any test does, and whose undo engine says steps wait once told to.
class PhotoEditorOnALockedFile : protected LockableProjectFile, public PhotoEditor {
 protected:
  PhotoEditorOnALockedFile() : PhotoEditor(otherProgram.databasePath(), std::chrono::minutes(30)) {
    UndoEngine engine = project.run([] { return dependency<UndoEngine>(); });
    // A step refused while the record's read waits behind it: the step is
    // kept among the waiting ones, unwritten.
    engine.queue = [held = heldSteps](const std::string&, std::function<void(Connection&)>,
                                      std::function<void(std::exception_ptr)>) { ++*held; };
    engine.waitingSteps = [waiting = stepsWait]() -> std::optional<WaitingSteps> {
      if (!*waiting) return std::nullopt;
      return WaitingSteps{{"Auto Crop"}, WriteRefusal::locked};
    };
    project.values.set<UndoEngine>(engine);
  }
  ~PhotoEditorOnALockedFile() override { otherProgram.end(); }

  std::shared_ptr<std::atomic<int>> heldSteps = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<bool>> stepsWait = std::make_shared<std::atomic<bool>>(false);
};

// An editor's change is queued while the writer is busy, and the record's
// read behind it; before the writer gets to them, the change is refused
// (another program holds the lock) and waits. At its turn the read is
// dropped, not begun: it would wait there for that program's lock, and so
// would every write behind it, the waiting steps' next try among them.
TEST_F(PhotoEditorOnALockedFile, TheRecordsReadBehindAChangeThatWaitsDoesNotWaitForTheLock) {
  using G = GeometryEditorFeature;
  auto store = makeStore(makeState(ProjectMode::crop, true));
  auto geometry = [](G::Action action) { return F::geometryEditor{PresentationAction<G::Action>::presented(std::move(action))}; };
  store->send(F::task{});
  ASSERT_TRUE(store->state().geometryEditor);
  store->send(geometry(G::task{}));
  deliver();

  std::promise<void> release;
  std::promise<void> busy;
  std::thread writer([&, released = release.get_future().share()] {
    project.database.writeWithoutTransaction([&](Connection&) {
      busy.set_value();
      released.wait();
    });
  });
  busy.get_future().wait();
  store->send(geometry(G::autoCropChanged{false}));
  ASSERT_EQ(heldSteps->load(), 1);
  stepsWait->store(true);
  otherProgram.begin(project.database);
  release.set_value();
  writer.join();
  EXPECT_TRUE(project.database.queuedWrites().waitFor(std::chrono::seconds(60)))
      << "the record's read waits for the other program's lock";
  otherProgram.end();
  project.waitForWrites();
  deliver();
  store->skipReceivedActions();
  store->skipInFlightEffects();
}

// The same for the develop editor's edits: its working copy goes back to
// the record the undo put back.
TEST_F(PhotoEditor, EditsUndoneBeforeTheRecordIsReadAgainAreShownUndone) {
  using D = DetailEditorFeature;
  setColumn(id, "balanceContextType", "'display'");
  setColumn(id, "defaultTemperature", "0");
  setColumn(id, "defaultTint", "0");
  setColumn(id, "balanceExposure", "0.25");
  auto store = makeStore(makeState(ProjectMode::develop, true));
  auto editors = [](LayerEditorsFeature::Action action) {
    return F::detailEditor{PresentationAction<D::Action>::presented(
        D::editList{Indirect<EditListFeature::Action>(EditListFeature::editors{std::move(action)})})};
  };
  auto shownEdits = [&] { return store->state().detailEditor->editList->editors.currentEdits.get(); };
  store->send(F::task{});
  ASSERT_TRUE(store->state().detailEditor);
  store->send(F::detailEditor{PresentationAction<D::Action>::presented(D::task{})});
  deliver();
  store->skipReceivedActions();
  const CommittedEdits stored = shownEdits();
  ASSERT_TRUE(stored.balance);
  ASSERT_TRUE(stored.balance->isEnabled);

  CommittedEdits disabled = stored;
  disabled.balance->isEnabled = false;
  store->send(editors(LayerEditorsFeature::commitIfNeeded{
      disabled, store->state().detailEditor->editList->editors.workingCopy.get().reload}));
  EXPECT_EQ(column(id, "balanceEnabled"), "0");
  project.run([&] { project.manager->undo(); });
  ASSERT_EQ(column(id, "balanceEnabled"), "1");
  deliver();
  store->skipReceivedActions();
  EXPECT_TRUE(shownEdits() == stored) << "the editor still shows the undone change";
  EXPECT_TRUE(store->state().detailEditor->lastCommittedEdits() == stored);
  store->skipInFlightEffects();
}

// The mode changed while no view ran the editor (the grid, then Return on
// the same photo): the task applies the mode as it starts.
TEST_F(PhotoEditor, AModeChangedWhileTheTaskWasNotRunningIsAppliedWhenItStarts) {
  auto store = makeStore(makeState(ProjectMode::grid, true));
  setMode(ProjectMode::develop);
  EXPECT_FALSE(store->state().detailEditor);
  store->send(F::task{});
  EXPECT_TRUE(store->state().detailEditor);
  store->skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
