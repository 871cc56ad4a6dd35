// A project database whose observed fetches run when the test says so, and a
// sidebar store over it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "../ProjectFeatureTests/ProjectFixture.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SidebarFeature/SidebarFeature.h"
#include "TestSupport/ManualQueue.h"

namespace pelora::testing {

// Tests send an action, call deliver() to let the observed fetches catch up, and then read state
// or the database.
class SidebarFixture : public ::testing::Test {
 protected:
  SidebarFixture() : project(background.poster()) {}

  // Runs the pending fetches and hands their results to the main queue.
  void deliver() {
    background.runAll();
    // The cast gives null unless the main queue dependency is a TestScheduler, so the project's
    // dependencies must provide one.
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }
  std::unique_ptr<TestStore<SidebarFeature>> makeStore() {
    auto store = project.run([&] {
      // Fresh shared values for each store, so a test that makes several stores starts each from
      // single mode, stage focus and no announcement.
      navSession = Shared<NavSession>(NavSession(ProjectMode::single));
      appWindow = Shared<AppWindow>(AppWindow{.focus = AppWindowFocus::stage});
      targetedDropAction = Shared<std::optional<TargetedDropAction>>(std::optional<TargetedDropAction>());
      auto made = std::make_unique<TestStore<SidebarFeature>>(
          SidebarFeature::State(1, navSession, appWindow, targetedDropAction));
      // Lets tests check the effects they care about without asserting each state change.
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
    // Loads the stored values into the state before the test sends anything.
    deliver();
    return store;
  }
  std::vector<std::string> undoNames() {
    return project.run([] { return dependency<UndoStack>().currentState().undo; });
  }
  void undo() {
    project.run([&] { project.manager->undo(); });
    deliver();
  }
  std::optional<std::string> storedItem() const {
    // The outer optional is the row and the inner one the column: a NULL item comes back as an
    // empty optional, but a projects row must exist.
    return project.database.read(
        [](Connection& c) { return *c.fetchOne<std::optional<std::string>>("SELECT sidebarItemId FROM projects"); });
  }

  // Must stay declared before project, which is constructed with its poster; members are
  // initialized in declaration order and destroyed in reverse.
  ManualQueue background;
  ProjectFixture project;
  Shared<NavSession> navSession{NavSession(ProjectMode::single)};
  Shared<AppWindow> appWindow{AppWindow{.focus = AppWindowFocus::stage}};
  Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
};

}  // namespace pelora::testing
