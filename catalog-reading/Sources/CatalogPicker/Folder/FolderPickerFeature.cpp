#include "CatalogPicker/Folder/FolderPickerFeature.h"

#include <chrono>
#include <exception>
#include <utility>

#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using F = FolderPickerFeature;
using Action = F::Action;
using Delegate = F::Delegate;
using Alert = AlertState<F::AlertAction>;

std::string describe(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

F::contentsLoaded readContents(const FolderCatalogClient& client, const RootURL& root) {
  F::contentsLoaded loaded;
  try {
    loaded.result = client.contents(root);
  } catch (...) {
    loaded.result = describe(std::current_exception());
  }
  return loaded;
}

Effect<Action> sendDelegate(Delegate message) { return Effect<Action>::send(F::delegate{std::move(message)}); }

Effect<Action> sendScope(const F::State& state) {
  return Effect<Action>::send(F::grid{FolderGridFeature::scopeChanged{state.sidebar.scope()}});
}

// The first read of the contents, then the synchronisation with its
// progress. A second run replaces the first, so one root is never
// synchronised twice at once by the same picker.
Effect<Action> synchronise(const F::State& state) {
  return Effect<Action>::run([client = dependency<FolderCatalogClient>(), root = state.root](Send<Action> send,
                                                                                          std::stop_token token) {
           F::contentsLoaded loaded = readContents(client, root);
           const bool failed = loaded.error() != nullptr;
           send(std::move(loaded));
           if (failed || token.stop_requested()) return;
           F::synced result;
           try {
             client.sync(root, [send](const FolderCatalogReader::SyncProgress& progress) {
               send(F::syncProgressed{progress});
             });
           } catch (...) {
             result.error = describe(std::current_exception());
           }
           if (token.stop_requested()) return;
           send(std::move(result));
         })
      .cancellable(F::CancelID::sync, true);
}

// A contents read, then a second on the clock before the throttle lifts.
Effect<Action> throttledReload(const F::State& state) {
  return Effect<Action>::run([client = dependency<FolderCatalogClient>(), clock = dependency<ContinuousClockKey>(),
                              root = state.root](Send<Action> send, std::stop_token token) {
           F::contentsLoaded loaded = readContents(client, root);
           if (token.stop_requested()) return;
           send(std::move(loaded));
           clock->sleep(std::chrono::seconds(1));  // a cancelled sleep ends the effect here
           send(F::reloadThrottleEnded{});
         })
      .cancellable(F::CancelID::reload, true);
}

Effect<Action> finalReload(const F::State& state) {
  return Effect<Action>::run(
      [client = dependency<FolderCatalogClient>(), root = state.root](Send<Action> send, std::stop_token token) {
        F::contentsLoaded loaded = readContents(client, root);
        if (token.stop_requested()) return;
        send(std::move(loaded));
      });
}

Alert folderAlert(std::string message, bool closes) {
  Alert alert{F::folderAlertTitle, std::move(message), {}};
  if (closes) alert.buttons.push_back({"Close", ButtonRole::none, F::AlertAction::closeButtonTapped});
  return alert;
}

Effect<Action> reduceGrid(F::State& state, const FolderGridFeature::Action& action) {
  if (const auto* changed = std::get_if<FolderGridFeature::filterChanged>(&action)) {
    state.position.withLock([&](FolderPickerPosition& position) { position.filter = changed->filter; });
  } else if (const auto* changed = std::get_if<FolderGridFeature::sortChanged>(&action)) {
    state.position.withLock([&](FolderPickerPosition& position) { position.sort = changed->sort; });
  } else if (const auto* loaded = std::get_if<FolderGridFeature::photosLoaded>(&action)) {
    if (const std::string* error = loaded->error()) state.alert = Alert{F::photosAlertTitle, *error, {}};
  }
  return {};
}

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, F::task>) {
          state.syncStatus = F::SyncStatus::scanning();
          return synchronise(state);
        } else if constexpr (std::is_same_v<T, F::contentsLoaded>) {
          if (const std::string* error = a.error()) {
            state.syncStatus.reset();
            state.alert = folderAlert(*error, true);
            return {};
          }
          // The selection stays as it was, whether or not the new trees
          // still hold its row.
          auto kept = state.sidebar.selection;
          state.sidebar = FolderSidebarFeature::State(state.name, std::get<FolderCatalog::Contents>(a.result));
          state.sidebar.selection = std::move(kept);
          return sendScope(state);
        } else if constexpr (std::is_same_v<T, F::syncProgressed>) {
          state.syncStatus = F::SyncStatus::reading(a.progress);
          if (state.isReloadThrottled) return {};
          state.isReloadThrottled = true;
          return throttledReload(state);
        } else if constexpr (std::is_same_v<T, F::reloadThrottleEnded>) {
          state.isReloadThrottled = false;
          return {};
        } else if constexpr (std::is_same_v<T, F::synced>) {
          state.syncStatus.reset();
          state.isReloadThrottled = false;
          if (a.error) {
            state.alert = folderAlert(*a.error, false);
            return {};
          }
          return Effect<Action>::merge(Effect<Action>::cancel(F::CancelID::reload), finalReload(state));
        } else if constexpr (std::is_same_v<T, F::sidebar>) {
          state.position.withLock([&](FolderPickerPosition& position) { position.selection = state.sidebar.selection; });
          return sendScope(state);
        } else if constexpr (std::is_same_v<T, F::grid>) {
          return reduceGrid(state, a.action);
        } else if constexpr (std::is_same_v<T, F::addButtonTapped>) {
          return sendDelegate({Delegate::didAdd{state.grid.selectedImageURLs()}});
        } else if constexpr (std::is_same_v<T, F::cancelButtonTapped>) {
          return sendDelegate({Delegate::didCancel{}});
        } else if constexpr (std::is_same_v<T, F::alert>) {
          const F::AlertAction* chosen = a.action.presentedAction();
          if (chosen && *chosen == F::AlertAction::closeButtonTapped) return sendDelegate({Delegate::didCancel{}});
          return {};
        } else {
          return {};
        }
      },
      static_cast<const Action::variant&>(action));
}

}  // namespace

PELORA_ACTION_DEFINITION(FolderPickerFeature)
PELORA_STATE_DEFINITION(FolderPickerFeature)

std::string FolderPickerFeature::positionKey(const RootURL& root) {
  std::string key = "CatalogPickerFolder:";
  const URL url = root.url();
  for (char c : url.encodedPath()) {
    if (c == '.') key += "%2E";
    else key += c;
  }
  return key;
}

FolderPickerPosition FolderPickerFeature::defaultPosition() {
  return {FolderSidebarItem::all(), FolderCatalog::Filter{}, PhotoSort{PhotoSort::Field::captureTime, false}};
}

Shared<FolderPickerPosition> FolderPickerFeature::position(const RootURL& root) {
  return Shared<FolderPickerPosition>(SharedKey::preference(positionKey(root)), defaultPosition());
}

std::string FolderPickerFeature::defaultName(const RootURL& root) {
  const std::string path = root.path();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

F::State::State(RootURL root, std::optional<std::string> name)
    : root(std::move(root)), grid(this->root), position(FolderPickerFeature::position(this->root)) {
  this->name = name ? std::move(*name) : defaultName(this->root);
  const FolderPickerPosition remembered = position.get();
  sidebar.selection = remembered.selection;
  grid.filter = remembered.filter;
  grid.sort = remembered.sort;
}

std::optional<HeaderProgress> F::State::headerProgress() const {
  if (!syncStatus) return std::nullopt;
  const auto* reading = std::get_if<SyncStatus::Reading>(&syncStatus->value);
  if (!reading) return HeaderProgress::indeterminate();
  if (reading->progress.total == 0) return std::nullopt;
  return HeaderProgress::done(double(reading->progress.read) / double(reading->progress.total));
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<F>(&State::sidebar, &sidebar::action, FolderSidebarFeature{}),
                                   scope<F>(&State::grid, &grid::action, FolderGridFeature{}),
                                   reducer<F>(&reduceOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

}  // namespace pelora
