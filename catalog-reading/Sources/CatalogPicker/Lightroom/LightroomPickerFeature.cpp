#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"

#include <exception>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using F = LightroomPickerFeature;
using Action = F::Action;
using Delegate = F::Delegate;
using Alert = AlertState<F::AlertAction>;

std::string describe(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// Returns once the running task is cancelled (or throws its cancellation).
void waitUntilCancelled() {
  auto [stream, continuation] = AsyncStream<int>::makeStream();
  while (stream.next()) {
  }
}

Effect<Action> sendDelegate(Delegate message) { return Effect<Action>::send(F::delegate{std::move(message)}); }

Effect<Action> sendScope(const F::State& state) {
  return Effect<Action>::send(F::grid{LightroomGridFeature::scopeChanged{state.sidebar.scope()}});
}

// Opens the catalog, reads its contents, and holds the open until the
// picker's effects are cancelled; a successful open is closed exactly once.
Effect<Action> openCatalog(const F::State& state) {
  return Effect<Action>::run([client = dependency<LightroomCatalogClient>(), catalog = state.catalog](Send<Action> send) {
    try {
      client.open(catalog.url);
    } catch (...) {
      send(F::contentsLoaded{describe(std::current_exception())});
      return;
    }
    struct Closing {
      const LightroomCatalogClient& client;
      const AbsoluteURL& url;
      ~Closing() { client.close(url); }
    } closing{client, catalog.url};
    F::contentsLoaded loaded;
    try {
      loaded.result = client.contents(catalog);
    } catch (...) {
      loaded.result = describe(std::current_exception());
    }
    send(std::move(loaded));
    waitUntilCancelled();
  });
}

Effect<Action> reduceGrid(F::State& state, const LightroomGridFeature::Action& action) {
  if (const auto* changed = std::get_if<LightroomGridFeature::filterChanged>(&action)) {
    state.position.withLock([&](LightroomPickerPosition& position) { position.filter = changed->filter; });
  } else if (const auto* changed = std::get_if<LightroomGridFeature::sortChanged>(&action)) {
    state.position.withLock([&](LightroomPickerPosition& position) { position.sort = changed->sort; });
  } else if (const auto* loaded = std::get_if<LightroomGridFeature::photosLoaded>(&action)) {
    if (const std::string* error = loaded->error()) state.alert = Alert{F::photosAlertTitle, *error, {}};
  }
  return {};
}

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, F::task>) {
          return openCatalog(state);
        } else if constexpr (std::is_same_v<T, F::contentsLoaded>) {
          if (const std::string* error = a.error()) {
            state.alert = Alert{F::catalogAlertTitle, *error, {{"Close", ButtonRole::none, F::AlertAction::closeButtonTapped}}};
            return {};
          }
          auto kept = state.sidebar.selection;
          state.sidebar = LightroomSidebarFeature::State(std::get<LightroomCatalogContents>(a.result));
          state.sidebar.selection = std::move(kept);
          // A remembered row the catalog no longer has shows everything; the
          // position keeps it until the photographer chooses anew.
          if (!state.sidebar.scope()) state.sidebar.selection = LightroomSidebarItem::all();
          return sendScope(state);
        } else if constexpr (std::is_same_v<T, F::sidebar>) {
          state.position.withLock([&](LightroomPickerPosition& position) { position.selection = state.sidebar.selection; });
          return sendScope(state);
        } else if constexpr (std::is_same_v<T, F::grid>) {
          return reduceGrid(state, a.action);
        } else if constexpr (std::is_same_v<T, F::addButtonTapped>) {
          return sendDelegate({Delegate::didAdd{state.grid.selectedPhotoFiles()}});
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

PELORA_ACTION_DEFINITION(LightroomPickerFeature)
PELORA_STATE_DEFINITION(LightroomPickerFeature)

std::string LightroomPickerFeature::positionKey(const AbsoluteURL& catalog) {
  std::string key = "CatalogPickerLightroom:";
  const URL url = catalog.fileURL();
  for (char c : url.encodedPath()) {
    if (c == '.') key += "%2E";
    else key += c;
  }
  return key;
}

LightroomPickerPosition LightroomPickerFeature::defaultPosition() {
  return {LightroomSidebarItem::all(), openLightroomFilter(), PhotoSort{PhotoSort::Field::captureTime, false}};
}

Shared<LightroomPickerPosition> LightroomPickerFeature::position(const AbsoluteURL& catalog) {
  return Shared<LightroomPickerPosition>(SharedKey::preference(positionKey(catalog)), defaultPosition());
}

std::string LightroomPickerFeature::defaultName(const AbsoluteURL& catalog) {
  return catalog.fileURL().deletingPathExtension().lastPathComponent();
}

F::State::State(LightroomCatalog::Mapping catalog, std::optional<std::string> name)
    : catalog(std::move(catalog)), grid(this->catalog), position(LightroomPickerFeature::position(this->catalog.url)) {
  this->name = name ? std::move(*name) : defaultName(this->catalog.url);
  const LightroomPickerPosition remembered = position.get();
  sidebar.selection = remembered.selection;
  grid.filter = remembered.filter;
  grid.sort = remembered.sort;
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body = combine(scope<F>(&State::sidebar, &sidebar::action, LightroomSidebarFeature{}),
                                   scope<F>(&State::grid, &grid::action, LightroomGridFeature{}),
                                   reducer<F>(&reduceOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

}  // namespace pelora
