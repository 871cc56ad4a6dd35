#include "ProjectStorageFeature/ProjectStorageFeature.h"

#include <functional>
#include <utility>

#include "Database/Observation.h"
#include "ProjectStorageClient/Client.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

using StorageFeature = ProjectStorageFeature;
using Action = StorageFeature::Action;

// A reducer chosen anew for every action from the state and the action: it
// runs the reducer `reader` answers, if any, on the same state and action.
template <class S, class A>
class ReducerReader {
 public:
  using State = S;
  using Action = A;
  using Reader = std::function<std::function<Effect<A>(S&, const A&)>(const S&, const A&)>;
  explicit ReducerReader(Reader reader) : reader_(std::move(reader)) {}
  Effect<A> reduce(S& state, const A& action) const {
    auto reducer = reader_(state, action);
    if (!reducer) return {};
    return reducer(state, action);
  }

 private:
  Reader reader_;
};

Effect<Action> reduceProjectChild(StorageFeature::State& state, const Action& action) {
  static const auto child = scope<StorageFeature>(&StorageFeature::State::project, &StorageFeature::project::action, ConfiguredProject{});
  return child.reduce(state, action);
}

}  // namespace

std::string errorDescription(const std::exception_ptr& error) {
  if (!error) return "No error.";
  try {
    std::rethrow_exception(error);
  } catch (const ProjectStorageError& e) {
    return e.errorDescription();
  } catch (const UnrecognizedProjectType& e) {
    return e.errorDescription();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "An unknown error occurred.";
  }
}

ObservedProjectsRoot::ObservedProjectsRoot() {
  auto value = value_;
  token_ = std::make_shared<ObservationToken>(observeShared(
      dependency<SettingsDatabaseKey>(), DefaultProjectsRoot{}, mainQueueDelivery(),
      [value](const std::optional<RootURL>& root) { value.set(root); },
      // Settings that cannot be read leave the root unknown.
      [](std::exception_ptr) {}));
}

Effect<ConfiguredProject::Action> ConfiguredProject::reduce(State& state, const Action& action) const {
  static const auto body = reducer<ConfiguredProject>([](State&, const Action&) { return Effect<Action>(); })
                               .ifLet(&State::editor, &editor::action, ProjectFeature{});
  return body.reduce(state, action);
}

Effect<StorageFeature::Destination::Action> StorageFeature::Destination::reduce(State& state, const Action& action) const {
  static const auto body = oneOf<Destination>(enumCase(&confirmOpen::action, ConfirmOpenFeature{}));
  return body.reduce(state, action);
}

Effect<Action> StorageFeature::reduce(State& state, const Action& action) const {
  // The project child runs inside the dependency values captured for the
  // open project (its database, undo engine, lookup tables, import client,
  // imports observer, toasts and working set), so the effects it starts
  // capture them too. Without captured values no child runs.
  static const ReducerReader<State, Action> projectChild(
      [](const State& state, const Action&) -> std::function<Effect<Action>(State&, const Action&)> {
        if (!state.dependencies) return {};
        return [box = *state.dependencies](State& state, const Action& action) {
          return box.run([&]() -> Effect<Action> { return reduceProjectChild(state, action); });
        };
      });
  static const auto body =
      combine(projectChild, reducer<StorageFeature>(&StorageFeature::reduceCore)
                                .ifLet(&State::destination, &destination::action, Destination{}));
  return body.reduce(state, action);
}

Effect<Action> StorageFeature::reduceCore(State&, const Action&) { return {}; }

}  // namespace pelora
