// A project of photos with one current edit each, looks, a working set and
// a selection, over the project fixture's database, undo engine and toasts.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../ProjectFeatureTests/ProjectFixture.h"
#include "Clocks/Scheduler.h"
#include "ProjectModel/Editing/EditVersion.h"
#include "TestSupport/ManualQueue.h"

namespace pelora::testing {

class PanelFixture : public ::testing::Test {
 protected:
  PanelFixture() : project(background.poster()) { stampEditVersions(); }
  // The same over a project file at `databasePath`, opened as a window opens
  // it: a pool of connections, whose reads wait for no write, and whose
  // writes wait at most `busyTimeout` for another program's lock.
  explicit PanelFixture(const std::filesystem::path& databasePath,
                        std::chrono::milliseconds busyTimeout = std::chrono::seconds(5))
      : project(databasePath, busyTimeout, RefusedSteps::Pauses{}, background.poster()) {
    stampEditVersions();
  }
  void stampEditVersions() {
    auto counter = std::make_shared<std::atomic<std::uint64_t>>(100);
    project.values.set<EditVersionGenerator>(EditVersionGenerator{[counter] { return EditVersion{++*counter}; }});
  }

  // Observed queries re-fetched, then the main queue's deliveries run.
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }

  // Photos of one file each, with a current edit each stamped 7.
  std::vector<std::int64_t> photos(int count) {
    const auto root = project.folder("file:///media/Disk/");
    std::vector<std::int64_t> ids;
    for (int i = 0; i < count; ++i) {
      const auto id = project.photo({project.file(root, "p" + std::to_string(ids.size() + next_) + ".jpg")});
      project.database.write([&](Connection& c) {
        c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status, editVersion) "
                  "SELECT 4, primaryImageId, 'current', 7 FROM projectItems WHERE id = ?",
                  id);
      });
      ids.push_back(id);
    }
    next_ += count;
    return ids;
  }
  std::int64_t look(const std::optional<std::string>& name, double position = 1,
                    std::optional<int> shortcut = std::nullopt) {
    return project.database.write([&](Connection& c) {
      c.execute("INSERT INTO projectLooks (projectId, dataVersion, name, position, shortcut) VALUES (1, 1, ?, ?, ?)",
                name, position, shortcut);
      return c.lastInsertedRowID();
    });
  }
  // Every photo shown, `selected` selected, the first of them primary.
  void select(const std::vector<std::int64_t>& all, const std::vector<std::int64_t>& selected) {
    project.show(WorkingSetIds(all.begin(), all.end()), WorkingSetIds(selected.begin(), selected.end()),
                 selected.empty() ? std::nullopt : std::optional<std::int64_t>(selected.front()));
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
          .value_or("no edit");
    });
  }
  void setColumn(std::int64_t photo, const std::string& name, const std::string& value) {
    project.sql("UPDATE projectEdits SET " + name + " = " + value +
                " WHERE projectImageId = (SELECT primaryImageId FROM projectItems WHERE id = " +
                std::to_string(photo) + ")");
  }
  // The undo history holds exactly one step, named `name`; undoing it
  // leaves nothing to undo.
  void expectOneStep(const std::string& name) {
    EXPECT_EQ(project.manager->undoActionName(), name);
    project.run([&] { project.manager->undo(); });
    EXPECT_FALSE(project.manager->canUndo());
  }

  ManualQueue background;
  ProjectFixture project;

 private:
  int next_ = 0;
};

}  // namespace pelora::testing
