/*
 * Runs one picker from opening its catalog to handing over the chosen files. On `task` an effect
 * opens the catalog and reports through `contentsLoaded`, which either raises an alert or rebuilds
 * the sidebar and passes its scope on to the grid. The remembered position seeds the sidebar and
 * grid before that, so the loaded contents have to be checked against the restored selection.
 * Adding turns the grid's selection into a delegate action for the parent.
 */
#include "CatalogPicker/Lightroom/LightroomPickerFeature.h"

#include <exception>
#include <utility>

#include "CatalogPicker/Shared/PickerSourceFeatureDefinitions.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

using LightroomPickerAction = LightroomPickerFeature::Action;
using LightroomPickerDelegate = LightroomPickerFeature::Delegate;

std::string describeLightroomPickerError(const std::exception_ptr& error) { return describeError(error, "An unknown error occurred."); }

// Opens the catalog, reads its contents, and holds the open until the
// picker's effects are cancelled.
Effect<LightroomPickerAction> openPickedCatalog(const LightroomPickerFeature::State& state) {
  // The client and the mapping are captured by value, because the effect outlives this call and
  // must not refer to `state`.
  return Effect<LightroomPickerAction>::run([client = dependency<LightroomCatalogClient>(), catalog = state.catalog](Send<LightroomPickerAction> send) {
    // A failed open and a failed read both arrive as `contentsLoaded` carrying text, so the
    // reducer has a single error path.
    holdCatalogOpen(
        client, catalog.url,
        [&](std::exception_ptr error) { send(LightroomPickerFeature::contentsLoaded{describeLightroomPickerError(error)}); },
        [&] {
          LightroomPickerFeature::contentsLoaded loaded;
          // Caught here so that a failed read is sent as a result instead of leaving the callback
          // as an exception.
          try {
            loaded.result = client.contents(catalog);
          } catch (...) {
            loaded.result = describeLightroomPickerError(std::current_exception());
          }
          send(std::move(loaded));
        });
  });
}

Effect<LightroomPickerAction> reduceLightroomPickerOwn(LightroomPickerFeature::State& state, const LightroomPickerAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<LightroomPickerAction> {
        using T = std::decay_t<decltype(a)>;
        // Cases are chosen by type at compile time; an action not named here falls through to the
        // shared cases in the last branch.
        if constexpr (std::is_same_v<T, LightroomPickerFeature::task>) {
          return openPickedCatalog(state);
        } else if constexpr (std::is_same_v<T, LightroomPickerFeature::contentsLoaded>) {
          if (const std::string* error = a.error()) {
            // Returning here leaves the sidebar and grid as they were and sends no scope.
            state.alert = closingPickerAlert(LightroomPickerFeature::catalogAlertTitle, *error);
            return {};
          }
          // The sidebar has to be replaced before `scope()` is asked, since that looks up
          // collection and root ids in the new lists. If collection 12 was remembered but is gone,
          // `scope()` is empty and the selection becomes `all`; an absent selection ends the same
          // way.
          pickerSource::replaceSidebar(state, LightroomSidebarFeature::State(std::get<LightroomCatalogContents>(a.result)));
          // A remembered row the catalog no longer has shows everything; the
          // position keeps it until the photographer chooses anew.
          if (!state.sidebar.scope()) state.sidebar.selection = LightroomSidebarItem::all();
          return pickerSource::sendScope<LightroomPickerFeature>(state);
        } else if constexpr (std::is_same_v<T, LightroomPickerFeature::addButtonTapped>) {
          return pickerSource::sendDelegate<LightroomPickerFeature>({LightroomPickerDelegate::didAdd{state.grid.selectedPhotoFiles()}});
        } else {
          return pickerSource::reduceSharedCase<LightroomPickerFeature>(state, a);
        }
      },
      static_cast<const LightroomPickerAction::variant&>(action));
}

}  // namespace

LightroomPickerFeature::State::State(const State&) = default;
LightroomPickerFeature::State::State(State&&) noexcept = default;
LightroomPickerFeature::State& LightroomPickerFeature::State::operator=(const State&) = default;
LightroomPickerFeature::State& LightroomPickerFeature::State::operator=(State&&) noexcept = default;
LightroomPickerFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(LightroomPickerFeature)
PELORA_STATE_DEFINITION(LightroomPickerFeature)

std::string LightroomPickerFeature::positionKey(const AbsoluteURL& catalog) {
  return pickerPositionKey("CatalogPickerLightroom:", catalog.fileURL());
}

// The `false` turns the capture-time order round, so the newest photos come first.
LightroomPickerPosition LightroomPickerFeature::defaultPosition() {
  return {LightroomSidebarItem::all(), openLightroomFilter(), PhotoSort{PhotoSort::Field::captureTime, false}};
}

// The key is derived from the catalog's path, so a catalog moved to another folder starts again
// from the default position.
Shared<LightroomPickerPosition> LightroomPickerFeature::position(const AbsoluteURL& catalog) {
  return Shared<LightroomPickerPosition>(SharedKey::preference(positionKey(catalog)), defaultPosition());
}

// Only the last extension goes: "Trip.2.lrcat" gives "Trip.2".
std::string LightroomPickerFeature::defaultName(const AbsoluteURL& catalog) {
  return catalog.fileURL().deletingPathExtension().lastPathComponent();
}

// The parameter hides the member of the same name and is moved from first, so everything after it
// reads `this->catalog`. This relies on `catalog` being declared before `grid` and `position`, as
// members are initialised in declaration order.
LightroomPickerFeature::State::State(LightroomCatalog::Mapping catalog, std::optional<std::string> name)
    : catalog(std::move(catalog)), grid(this->catalog), position(LightroomPickerFeature::position(this->catalog.url)) {
  // Only a missing name falls back to the file name; an empty one that was passed in is kept.
  this->name = name ? std::move(*name) : defaultName(this->catalog.url);
  pickerSource::restorePosition(*this);
}

Effect<LightroomPickerAction> LightroomPickerFeature::reduce(State& state, const LightroomPickerAction& action) const {
  // Built on the first call and then shared by all pickers, so the reducers in it must keep no
  // data of their own for one picker; that belongs in `state`.
  static const auto body = combine(scope<LightroomPickerFeature>(&State::sidebar, &sidebar::action, LightroomSidebarFeature{}),
                                   scope<LightroomPickerFeature>(&State::grid, &grid::action, LightroomGridFeature{}),
                                   reducer<LightroomPickerFeature>(&reduceLightroomPickerOwn).ifLet(&State::alert, &alert::action));
  return body.reduce(state, action);
}

}  // namespace pelora
