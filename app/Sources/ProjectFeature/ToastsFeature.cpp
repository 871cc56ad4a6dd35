/*
 * Keeps the toasts on show and the id of the one that arrived last. The `task` action turns what
 * the toast client publishes into `toastEventReceived` actions; each of these adds or updates a
 * toast and starts an effect that sleeps, then sends `toastExpired` for the same id. Expiry and a
 * click both end in `remove`. The reducer keeps `lastID` naming a toast in the stack, or empty
 * along with it, so the two must change together.
 */
#include "ProjectFeature/ToastsFeature.h"

#include "FeatureStore/EachValue.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

namespace {

using F = ToastsFeature;
using Action = F::Action;
using ID = ToastItem::ID;

void remove(F::State& state, const ID& id) {
  // By index: `IdentifiedArray::remove` moves the element out before it
  // unindexes it, which loses a set-valued id's entry in the index.
  if (auto index = state.stack.indexOf(id)) state.stack.removeAt(*index);
  // An id that has already left the stack gets this far too and changes nothing, because `lastID`
  // names a toast still in it.
  if (state.lastID != id) return;
  if (state.stack.empty()) {
    state.lastID.reset();
  } else {
    // The toast leaving need not be at the end: with A and B stacked and A updated last, removing
    // A moves `lastID` to B.
    state.lastID = state.stack.elements().back().id;
  }
}

}  // namespace

ToastItem::ID ToastItem::ID::of(const ToastEvent& event) {
  return std::visit(
      [](const auto& e) -> ID {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ToastEvent::Export>) {
          return {Export{UUID::random()}};
        } else if constexpr (std::is_same_v<E, ToastEvent::Importing> || std::is_same_v<E, ToastEvent::ReImporting>) {
          return {Importing{UUID::random()}};
        } else if constexpr (std::is_same_v<E, ToastEvent::Locating>) {
          return {Locating{UUID::random()}};
        } else if constexpr (std::is_same_v<E, ToastEvent::ProjectItem>) {
          return {ProjectItems{e.ids}};
        } else {
          // Takes every alternative not named above, so a new kind of event would share this one
          // toast until it gets a branch of its own.
          return {UndoRedo{}};
        }
      },
      event.value);
}

std::chrono::milliseconds ToastItem::ID::displayDuration() const {
  using namespace std::chrono_literals;
  return std::visit(
      [](const auto& id) -> std::chrono::milliseconds {
        using I = std::decay_t<decltype(id)>;
        if constexpr (std::is_same_v<I, Export>) return 2s;
        if constexpr (std::is_same_v<I, Importing> || std::is_same_v<I, Locating>) return 3s;
        return 1s;
      },
      value);
}

Effect<Action> ToastsFeature::reduce(State& state, const Action& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, toastEventReceived>) {
          ID id = ID::of(a.event);
          // Set for an updated toast as well: it counts as the latest although it keeps its place
          // in the stack.
          state.lastID = id;
          if (ToastItem* shown = state.stack.find(id)) {
            shown->event = a.event;
          } else {
            state.stack.append(ToastItem{id, a.event});
          }
          // No cancellation: each event removes its toast after its own
          // time, even when a later one replaced the toast meanwhile.
          return Effect<Action>::run([id](Send<Action> send) {
            // Two undo events at 0 and 600 ms share an id: the first timer removes the toast at
            // 1000 ms, so the second event shows for 400 ms, and the timer at 1600 ms finds
            // nothing unless another undo has come since.
            dependency<ContinuousClockKey>()->sleep(id.displayDuration());
            send(toastExpired{id});
          });
        } else if constexpr (std::is_same_v<A, toastExpired> || std::is_same_v<A, toastTapped>) {
          remove(state, a.id);
          return {};
        } else {
          return eachValueEffect<Action>([] { return dependency<ToastClient>().publisher(); },
                                         [](auto event, const Send<Action>& send) {
                                           send(toastEventReceived{std::move(event)});
                                         });
        }
      },
      action);
}

ToastsFeature::State::State() = default;
ToastsFeature::State::State(const State&) = default;
ToastsFeature::State::State(State&&) noexcept = default;
ToastsFeature::State& ToastsFeature::State::operator=(const State&) = default;
ToastsFeature::State& ToastsFeature::State::operator=(State&&) noexcept = default;
ToastsFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(ToastsFeature)
PELORA_STATE_DEFINITION(ToastsFeature)

}  // namespace pelora
