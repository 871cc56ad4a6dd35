// What the first-run tests share: a migrated settings database whose
// observations re-fetch within each write, a main queue the test store
// drains, and the clients of one test machine.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Concurrency/AsyncStream.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/TestSupport.h"

namespace pelora::testing {

struct OnboardingEnvironment {
  std::shared_ptr<TemporaryDirectory> folder = std::make_shared<TemporaryDirectory>();
  // A pool, so that the re-fetches a write runs at once read beside it.
  Database settings = [this] {
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    Database database = Database::openPool((folder->path() / "Settings.sqlite").string(), configuration);
    settingsDatabaseMigrator().migrate(database);
    return database;
  }();
  std::shared_ptr<TestScheduler> mainQueue = TestScheduler::make();
  // The states of each binding: by default one open state, then the
  // binding stays as it is (its stream never ends).
  std::shared_ptr<std::vector<AsyncStream<PathBindingState>::Continuation>> openStates =
      std::make_shared<std::vector<AsyncStream<PathBindingState>::Continuation>>();
  std::function<AsyncStream<PathBindingState>(const PathBinding::ID&)> bindingStates =
      [open = openStates](const PathBinding::ID&) {
        auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
        continuation.yield(PathBindingState{PathBindingState::Open{}});
        open->push_back(continuation);
        return stream;
      };
  std::function<void(DependencyValues&)> extra;

  std::function<void(DependencyValues&)> prepare() const {
    return [settings = settings, mainQueue = mainQueue, states = bindingStates, extra = extra](DependencyValues& v) {
      v.set<SettingsDatabaseKey>(settings);
      v.set<MainQueueKey>(mainQueue);
      v.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1.7e9)));
      v.set<ProjectTemplateClient>(
          {.createDirectory = [](const URL&) {}, .fileExists = [](const URL&) { return false; }});
      PathBindingsObserverClient bindings = PathBindingsObserverClient::testValue();
      bindings.pathBindingStates = states;
      v.set<PathBindingsObserverClient>(bindings);
      if (extra) extra(v);
    };
  }

  // A test store of `state`, taking the values its fetched fields loaded
  // while the state was made as they are.
  template <class Feature>
  std::unique_ptr<TestStore<Feature>> store(typename Feature::State state) const {
    auto made = std::make_unique<TestStore<Feature>>(std::move(state), Feature{}, prepare());
    made->skipReceivedActions();
    return made;
  }

  // Runs `body` with the environment's dependencies (to make states).
  template <class Body>
  decltype(auto) run(Body&& body) const {
    return withDependencies(prepare(), std::forward<Body>(body));
  }

  std::optional<ProjectConfiguration> defaultConfiguration() const {
    return run([&] { return settings.read([](Connection& c) { return DefaultProjectConfiguration().fetch(c); }); });
  }
  std::int64_t count(const std::string& table) const {
    return *settings.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
  }
};

}  // namespace pelora::testing
