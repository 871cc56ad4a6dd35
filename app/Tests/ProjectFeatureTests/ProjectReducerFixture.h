// A project window over the project fixture, its working set read, as the
// window's reducer tests build it: those of the window's own commands
// (ProjectOwnReducerTests.cpp) and those that route the children's and the
// outside requests (ProjectReducerTests.cpp), two units so that only the
// second compiles the primary area's, the import's and the export's
// features.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFixture.h"
#include "TestSupport/ManualQueue.h"
#include "TransferModel/SourceVolumeClient.h"

namespace pelora::testing {

// One class for the suite's tests in both sources, as GoogleTest requires.

class ProjectReducer : public ::testing::Test {
 protected:
  using F = ProjectFeature;

  ProjectReducer() : project(background.poster()) {
    // Requests routed to the import dialog are screened there: no camera
    // card is mounted, and the batches it writes carry a fixed date.
    project.values.set<DateGenerator>(DateGenerator::constant(Date{731311628.0}));
    SourceVolumeClient volumes = SourceVolumeClient::testValue();
    volumes.mountedVolumes = [] { return std::vector<SourceVolume>{}; };
    project.values.set<SourceVolumeClient>(volumes);
  }

  // A window over the fixture's project whose working set has been read,
  // its state then changed by `prepare`.
  std::unique_ptr<TestStore<F>> makeStore(const std::function<void(F::State&)>& prepare = {}) {
    return project.run([&] {
      auto state = F::State(1, openedProject, NavConfig(), navSession, Shared<CanvasColor>(CanvasColor::middleGray),
                            Shared<PhotoGridColumns>(PhotoGridColumns()), Shared<PhotoGridMode>(PhotoGridMode::extended),
                            Shared<ZoomSettings>(ZoomSettings()), Shared<AppWindow>(AppWindow::newWindow()),
                            Shared<std::optional<TargetedDropAction>>(std::optional<TargetedDropAction>()));
      deliver();
      if (prepare) prepare(state);
      auto store = std::make_unique<TestStore<F>>(std::move(state));
      // The observed working set refreshes after each write; the steps
      // assert the window's own fields.
      store->setExhaustivity(Exhaustivity::off);
      return store;
    });
  }
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }
  // Two photos of one file each, both selected in the grid.
  std::pair<std::int64_t, std::int64_t> twoSelectedPhotos() {
    auto root = project.folder("file:///media/Disk/");
    auto a = project.photo({project.file(root, "a.jpg")});
    auto b = project.photo({project.file(root, "b.jpg")});
    project.show({a, b}, {a, b}, a);
    return {a, b};
  }

  testing::ManualQueue background;
  testing::ProjectFixture project;
  Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>()};
  Shared<NavSession> navSession{NavSession(ProjectMode::grid)};
};

}  // namespace pelora::testing
