// The geometry editor over an in-memory project database with its undo
// engine: what it writes, when, and under which name.
#include <gtest/gtest.h>

#include <memory>

#include "Clocks/Scheduler.h"
#include "CropEditorFeature/GeometryEditorFeature.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
// The undo stack has a member named `emit`, which Qt defines as a macro.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")
#include "TestSupport/HeldWorkers.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

using GeometryF = GeometryEditorFeature;

class GeometryEditorTest : public ::testing::Test {
 protected:
  GeometryEditorTest() {
    bootstrapDefaultProjectDatabase(values, database);
    installDefaultUndoStack(values, manager);
    database.write([&](Connection& c) {
      c.executeScript(
          "INSERT INTO projects (id, name) VALUES (1, 'Trip');"
          "INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}');"
          "INSERT INTO importFolders (projectId, rootUrl) VALUES (1, 'file:///media/Disk/');"
          "INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
          "VALUES (1, 1, 'a.jpg', 'public.jpeg');"
          "INSERT INTO projectItems (projectId, rating) VALUES (1, 0);"
          "INSERT INTO projectImages (importItemId, projectItemId) VALUES (1, 1);"
          "UPDATE projectItems SET primaryImageId = 1 WHERE id = 1;"
          "INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, 1, 'current');");
      editId = c.lastInsertedRowID();
    });
    photo.projectItemId = 1;
    photo.importItemStatus = ImportItemStatus::processed;
    photo.projectEditId = editId;
  }

  std::unique_ptr<TestStore<GeometryF>> store(bool withEditRow = true) {
    ResolvedPhoto opened = photo;
    if (!withEditRow) opened.projectEditId.reset();
    return withDependencies(values, [&] {
      auto made = std::make_unique<TestStore<GeometryF>>(GeometryF::State(SharedReader<ResolvedPhoto>::constant(opened)));
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
  }
  std::string column(const std::string& name) {
    return database.read([&](Connection& c) {
      return c.fetchOne<std::string>("SELECT IFNULL(CAST(" + name + " AS TEXT), 'NULL') FROM projectEdits WHERE id = ?",
                                     editId)
          .value_or("?");
    });
  }
  void dragCrop(TestStore<GeometryF>& s, double x) {
    EffectiveCrop crop;
    crop.crop.center = {x, 0.5};
    s.send(GeometryF::effectiveCropChanged{crop});
  }

  Database database = testing::openProjectFixtureDatabase();
  std::shared_ptr<UndoManager> manager = std::make_shared<UndoManager>();
  DependencyValues values = DependencyValues::current();
  std::int64_t editId = 0;
  ResolvedPhoto photo;
};

TEST_F(GeometryEditorTest, ADragIsWrittenOnceWhenItEndsAsOneStep) {
  auto s = store();
  s->send(GeometryF::task{});
  s->state().interactionTracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::gesture("crop")); });
  dragCrop(*s, 0.45);
  dragCrop(*s, 0.40);
  s->skipReceivedActions();
  EXPECT_FALSE(manager->canUndo());  // nothing while the pointer is down
  s->state().interactionTracker.withLock([](InteractionTracker& t) { t.end(InteractionID::gesture("crop")); });
  s->receive<GeometryF::commitIfNeeded>();
  EXPECT_EQ(manager->undoActionName(), "Crop");
  EXPECT_EQ(column("cropCenter"), "[0.4,0.5]");
  EXPECT_EQ(s->state().lastCommittedGeometry.crop.settings.value.center, (CropCenter{0.4, 0.5}));
  s->skipInFlightEffects();
}

// While every worker of the pool waits (an import's streams and groups)
// and no thread may start (a limit on processes), the editor opened then
// still follows its photo and writes a drag once it ends: waiting for the
// next value, its streams hold no thread, and what they do with each runs
// on the thread the pool keeps for such work.
TEST_F(GeometryEditorTest, AnEditorOpenedWhileNoThreadIsFreeFollowsItsPhotoAndWritesADrag) {
  const ExpectedIssues refusals("refused to start another thread");
  auto s = store();
  testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
  ASSERT_TRUE(held.holds());
  s->send(GeometryF::task{});
  s->receive<GeometryF::editableItemChanged>();
  s->state().interactionTracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::gesture("crop")); });
  dragCrop(*s, 0.40);
  s->state().interactionTracker.withLock([](InteractionTracker& t) { t.end(InteractionID::gesture("crop")); });
  s->receive<GeometryF::commitIfNeeded>();
  EXPECT_EQ(column("cropCenter"), "[0.4,0.5]");
  held.release();
  s->skipReceivedActions();
  s->skipInFlightEffects();
}

// A change made as the editor appears, before its task's streams have
// delivered the photo's record and their first values, is kept and written
// like any later one: the record, storing what the editor opened with,
// brings nothing new.
TEST_F(GeometryEditorTest, AChangeMadeBeforeTheEditorsStreamsDeliverIsWritten) {
  auto s = store();
  dragCrop(*s, 0.45);
  s->send(GeometryF::task{});
  s->receive<GeometryF::editableItemChanged>();
  s->receive<GeometryF::commitIfNeeded>();
  EXPECT_EQ(manager->undoActionName(), "Crop");
  EXPECT_EQ(column("cropCenter"), "[0.45,0.5]");
  s->skipInFlightEffects();
}

TEST_F(GeometryEditorTest, NamedButtonsCommitAtOnceAndResetAllOnlyOnce) {
  auto s = store();
  s->send(GeometryF::cropMode{CropModeFeature::orientationButtonTapped{true}});
  EXPECT_EQ(manager->undoActionName(), "Rotate Right");
  EXPECT_EQ(column("cropOrientation"), "right");
  s->send(GeometryF::autoCropChanged{false});
  EXPECT_EQ(manager->undoActionName(), "Auto Crop");
  s->state().model.withLock([](GeometryEditorModel& m) { m.perspectiveModel().setQuadPoint({-90, -90}, 0); });
  s->send(GeometryF::resetButtonTapped{});
  EXPECT_EQ(manager->undoActionName(), "Reset All Crop");
  EXPECT_EQ(column("cropOrientation"), "up");
  EXPECT_EQ(column("cropIsAutoCrop"), "1");
  EXPECT_FALSE(s->state().model.get().perspectiveModel().hasMovedQuadPoints());
  const std::string before = column("editVersion");
  s->send(GeometryF::resetButtonTapped{});  // the same geometry: nothing written
  EXPECT_EQ(column("editVersion"), before);

  // The overlay and the tools mode are preferences: no step.
  manager->undo();
  const std::string name = manager->undoActionName();
  s->send(GeometryF::cropMode{CropModeFeature::overlayButtonTapped{}});
  s->send(GeometryF::toolsModePickerButtonTapped{GeometryEditorToolsMode::straighten});
  EXPECT_EQ(manager->undoActionName(), name);
  EXPECT_EQ(s->state().toolsMode.get(), GeometryEditorToolsMode::straighten);
}

TEST_F(GeometryEditorTest, APhotoWithoutAnEditRowIsEditedButNothingIsWritten) {
  auto s = store(false);
  s->send(GeometryF::cropMode{CropModeFeature::orientationButtonTapped{false}});
  EXPECT_EQ(s->state().model.get().orientation(), CropOrientation::left);
  EXPECT_FALSE(manager->canUndo());
  EXPECT_EQ(column("cropOrientation"), "NULL");
}

TEST_F(GeometryEditorTest, ManualPerspectiveNamesItsCommitByWhatChanged) {
  auto s = store();
  s->send(GeometryF::toolsModePickerButtonTapped{GeometryEditorToolsMode::manualPerspective});
  dragCrop(*s, 0.45);
  s->send(GeometryF::commitIfNeeded{});
  EXPECT_EQ(manager->undoActionName(), "Crop");
  s->send(GeometryF::slidersMode{SlidersModeFeature::warpShearChanged{0.1}});
  s->send(GeometryF::commitIfNeeded{});
  EXPECT_EQ(manager->undoActionName(), "Perspective");
}

TEST_F(GeometryEditorTest, AnUndoneFirstEditResetsTheGuidesAndAResizeScalesThem) {
  auto s = store();
  s->send(GeometryF::viewSizeChanged{2, {600, 400}, {800, 600}});
  s->send(GeometryF::viewSizeChanged{2, {1200, 400}, {1400, 600}});
  const PerspectiveViewModel view = s->state().model.get().perspectiveModel();
  EXPECT_EQ(view.quadPoints().tl, (Point{-200, -100}));  // x doubled
  EXPECT_EQ(view.rotationPoints(), PerspectiveRotationPoints{});

  s->send(GeometryF::cropMode{CropModeFeature::orientationButtonTapped{true}});
  s->send(GeometryF::perspectiveMode{PerspectiveModesFeature::quadPointMoved{0, -150, -90}});
  ResolvedPhoto undone = photo;  // the stored geometry back at its default
  s->send(GeometryF::editableItemChanged{undone});
  EXPECT_EQ(s->state().model.get().orientation(), CropOrientation::up);
  EXPECT_FALSE(s->state().model.get().perspectiveModel().hasMovedQuadPoints());
}

// A step stored and undone before the editor's stream passed on the stored
// step (an undo pressed at once on a busy machine) brings the record back to
// the value the editor last followed, while the editor itself shows the
// step: it follows that record all the same, and shows the step undone.
TEST_F(GeometryEditorTest, AStepUndoneBeforeItsRecordCameIsShownUndone) {
  Shared<ResolvedPhoto> stored(photo);
  auto s = withDependencies(values, [&] {
    auto made = std::make_unique<TestStore<GeometryF>>(GeometryF::State(stored.reader()));
    made->setExhaustivity(Exhaustivity::off);
    return made;
  });
  s->send(GeometryF::task{});
  s->receive<GeometryF::editableItemChanged>();
  s->send(GeometryF::cropMode{CropModeFeature::orientationButtonTapped{true}});
  ASSERT_EQ(s->state().model.get().orientation(), CropOrientation::right);
  ResolvedPhoto turned = photo;
  turned.geometryComponent = s->state().model.get().component();
  // The stored step and its undo, one right after the other: the stream
  // keeps only the newest value for a consumer still busy with the last.
  stored.set(turned);
  stored.set(photo);
  s->skipReceivedActions();
  EXPECT_EQ(s->state().model.get().orientation(), CropOrientation::up) << "the editor still shows the undone step";
  s->skipInFlightEffects();
}

TEST_F(GeometryEditorTest, AFailedWriteIsTriedAgainAtTheNextCommit) {
  auto s = store();
  database.write([](Connection& c) {
    c.executeScript("CREATE TRIGGER refuse BEFORE UPDATE ON projectEdits BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  });
  {
    ExpectedIssues issue("could not be saved");
    s->send(GeometryF::cropMode{CropModeFeature::orientationButtonTapped{true}});
    // The write is queued: a write behind it sees it failed.
    database.write([](Connection&) {});
    EXPECT_EQ(issue.matched(), 1);
  }
  EXPECT_EQ(s->state().lastWrittenGeometry(), GeometryComponent{});
  database.write([](Connection& c) { c.executeScript("DROP TRIGGER refuse;"); });
  s->send(GeometryF::commitIfNeeded{});
  EXPECT_EQ(column("cropOrientation"), "right");
}

}  // namespace
}  // namespace pelora
