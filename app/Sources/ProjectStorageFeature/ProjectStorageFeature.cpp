#include "ProjectStorageFeature/ProjectStorageFeature.h"

#include <functional>
#include <utility>

#include "Database/Observation.h"
#include "Logging/Logger.h"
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

const Logger& logger() {
  static const Logger instance("ProjectStorageFeature");
  return instance;
}

}  // namespace

std::string StorageFeature::StorageError::title() const {
  if (std::holds_alternative<failedToSetupDatabase>(value) || std::holds_alternative<failedToLoadProject>(value))
    return "Failed to Load Project";
  return "Cannot Open Project";
}

std::string StorageFeature::StorageError::description() const {
  return std::visit(
      [](const auto& error) -> std::string {
        using E = std::decay_t<decltype(error)>;
        if constexpr (std::is_same_v<E, blocked>)
          return "This project was last opened by a newer version of the app. Please update to open it.";
        else if constexpr (std::is_same_v<E, failedToSetupDatabase>)
          return "An error occurred while setting up the project database.";
        else if constexpr (std::is_same_v<E, failedToLoadProject>)
          return "The project could not be loaded.";
        else if constexpr (std::is_same_v<E, multipleProjectsInFolder>)
          return "This folder contains more than one project. Open one of the projects inside it.";
        else if constexpr (std::is_same_v<E, notAProject>)
          return "There is no project at this location.";
        else
          return "This project is missing its database.";
      },
      value);
}

namespace {
// The screen for a failure of opening (what the error carries survives only
// in the log).
StorageFeature::StorageError storageErrorFor(const std::exception_ptr& error) {
  using Error = StorageFeature::StorageError;
  try {
    if (error) std::rethrow_exception(error);
  } catch (const ProjectStorageError& storageError) {
    using Code = ProjectStorageError::Code;
    switch (storageError.code) {
      case Code::missingProjectDatabase: return Error{Error::missingProjectDatabase{}};
      case Code::notAProjectFolder:
      case Code::noProjectPackageInFolder: return Error{Error::notAProject{}};
      case Code::multipleProjectPackagesInFolder: return Error{Error::multipleProjectsInFolder{}};
      default: return Error{Error::failedToLoadProject{}};
    }
  } catch (const UnrecognizedProjectType&) {
    return Error{Error::notAProject{}};
  } catch (...) {
  }
  return Error{Error::failedToLoadProject{}};
}
}  // namespace

StorageFeature::Status statusForError(const std::exception_ptr& error) {
  logger().error("statusForError: %s", errorDescription(error).c_str());
  StorageFeature::Status status;
  status.value = StorageFeature::Status::error{storageErrorFor(error)};
  return status;
}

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
