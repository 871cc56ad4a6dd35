// A project database (from the project features' fixture) whose observed
// fetches run when the test says so, with photos of files or library assets
// given roles by SQL.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "../ProjectFeatureTests/ProjectFixture.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "TestSupport/ManualQueue.h"

namespace pelora::testing {

class PhotoInfoFixture : public ::testing::Test {
 protected:
  PhotoInfoFixture() : project(background.poster()) {}

  // Runs the pending fetches and hands their results to the main queue.
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }
  template <class F>
  std::unique_ptr<TestStore<F>> makeStore(typename F::State state) {
    return project.run([&] {
      auto store = std::make_unique<TestStore<F>>(std::move(state));
      store->setExhaustivity(Exhaustivity::off);
      return store;
    });
  }
  // Sets the role of the image of `importItem`.
  void role(std::int64_t importItem, const std::string& role) {
    project.database.write([&](Connection& c) {
      c.execute("UPDATE projectImages SET role = ? WHERE importItemId = ?", role, importItem);
    });
  }
  std::int64_t imageOf(std::int64_t importItem) {
    return project.ids("SELECT id FROM projectImages WHERE importItemId = " + std::to_string(importItem)).at(0);
  }
  void setPrimary(std::int64_t photo, std::int64_t image) {
    project.database.write([&](Connection& c) {
      c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", image, photo);
    });
  }

  ManualQueue background;
  ProjectFixture project;
};

}  // namespace pelora::testing
