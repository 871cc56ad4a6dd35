// The primary area of a project window over the project fixture, its
// queries read, as the primary area's tests build it: those that look into
// the area's children (PrimaryFeatureTests.cpp) and the others
// (PrimaryAreaTests.cpp), two units so that only the first compiles the
// children's features.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectFixture.h"
#include "TestSupport/ManualQueue.h"
#include "TestSupport/TestSupport.h"

namespace pelora::testing {

// One class for the suite's tests in both sources, as GoogleTest requires.
class PrimaryArea : public ::testing::Test {
 protected:
  using F = PrimaryFeature;

  PrimaryArea() : project(background.poster()) {
    const URL support = URL::fileURL(supportFolder.path().string(), true);
    project.values.set<ApplicationDirectories>(ApplicationDirectories{[support] { return support; }, [support] { return support; }});
  }

  // The window's area over the fixture's project, its queries read.
  F::State makeState() {
    return project.run([&] {
      F::State state(1, SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt), appWindow, navSession,
                     navConfig.reader(), zoomSettings, Shared<CanvasColor>(CanvasColor::middleGray), gridColumns,
                     Shared<PhotoGridMode>(PhotoGridMode::extended), currentItemId, nextItem,
                     Shared<std::optional<TargetedDropAction>>(std::nullopt),
                     SharedReader<std::vector<CatalogPickerSource>>::constant({}));
      deliver();
      return state;
    });
  }
  std::unique_ptr<TestStore<F>> makeStore(Exhaustivity exhaustivity = Exhaustivity::off) {
    auto state = makeState();
    return project.run([&] {
      auto store = std::make_unique<TestStore<F>>(std::move(state));
      store->setExhaustivity(exhaustivity);
      return store;
    });
  }
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }

  // Photos of one file each, with a current edit each.
  std::vector<std::int64_t> photos(int count) {
    auto root = project.folder("file:///media/Disk/");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) {
      auto id = project.photo({project.file(root, "p" + std::to_string(i) + ".jpg")});
      project.database.write([&](Connection& c) {
        c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status) "
                  "SELECT 4, primaryImageId, 'current' FROM projectItems WHERE id = ?",
                  id);
      });
      ids.push_back(id);
    }
    return ids;
  }
  // One column of a photo's current edit, as text ("NULL" when absent).
  std::string column(std::int64_t photo, const std::string& name) {
    return project.database.read([&](Connection& c) {
      return c
          .fetchOne<std::string>("SELECT coalesce(CAST(" + name +
                                     " AS TEXT), 'NULL') FROM projectEdits JOIN projectItems ON "
                                     "projectItems.primaryImageId = projectEdits.projectImageId "
                                     "WHERE projectItems.id = ? AND status = 'current'",
                                 photo)
          .value_or("none");
    });
  }
  void setMode(ProjectMode mode) {
    navSession.withLock([mode](NavSession& s) { s.setMode(mode); });
  }
  void showLightbox(LightboxState::Placement placement) {
    appWindow.withLock([&](AppWindow& w) {
      w.lightbox.isVisible = true;
      w.lightbox.placement = placement;
    });
  }

  testing::ManualQueue background;
  testing::ProjectFixture project;
  testing::TemporaryDirectory supportFolder;
  Shared<AppWindow> appWindow{AppWindow::newWindow()};
  Shared<NavSession> navSession{NavSession(ProjectMode::grid)};
  Shared<NavConfig> navConfig{NavConfig()};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<std::optional<std::int64_t>> currentItemId{std::optional<std::int64_t>()};
  Shared<std::optional<ResolvedPhoto>> nextItem{std::optional<ResolvedPhoto>()};
};

}  // namespace pelora::testing
