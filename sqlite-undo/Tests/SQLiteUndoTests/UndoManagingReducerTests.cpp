// The store glue: `set` hands the manager to the stack and subscribes once.
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SQLiteUndo/UndoManagingReducer.h"
#include "UndoManager/UndoManager.h"

namespace pelora {
namespace {

// A small feature hosting UndoManagingReducer. It records the names of the events that come back,
// which makes each delivery visible in the state.
struct Window {
  struct State {
    std::vector<std::string> undone;
    bool operator==(const State&) const = default;
  };
  struct undoManager {
    UndoManagingAction action;
    bool operator==(const undoManager&) const = default;
  };
  struct other {
    bool operator==(const other&) const = default;
  };
  using Action = std::variant<undoManager, other>;

  // The library reducer runs first and its effect is returned unchanged; dropping it would lose
  // the subscription that brings events back as actions. Names are recorded whatever the event's
  // kind, so a redo lands in undone too.
  Effect<Action> reduce(State& state, const Action& action) const {
    auto effect = UndoManagingReducer<State, Action, undoManager>{}.reduce(state, action);
    if (const auto* undo = std::get_if<undoManager>(&action)) {
      if (const auto* event = std::get_if<UndoManagingAction::event>(&undo->action.value)) {
        state.undone.push_back(event->value.name);
      }
    }
    return effect;
  }
};

Window::Action set(std::shared_ptr<UndoManager> manager) {
  return Window::undoManager{UndoManagingAction{UndoManagingAction::set{std::move(manager)}}};
}

TEST(UndoManagingReducer, ASecondSetReplacesTheSubscription) {
  auto stack = UndoStack::live();
  auto manager = std::make_shared<UndoManager>();
  // The store is given the same stack the test holds, so events emitted below reach the reducer's
  // subscription.
  TestStore<Window> store(Window::State{}, Window{},
                          [&](DependencyValues& values) { values.set<UndoStack>(stack); });
  store.send(Window::other{});
  store.send(set(manager));
  // Setting the manager again must not add a second subscription, or one emit would deliver the
  // event twice.
  store.send(set(manager));
  // Registering succeeds and shows up in the manager, so the stack did receive it through the
  // action.
  EXPECT_TRUE(stack.registerBarrier({UUID::random(), "Crop", 1}, [] {}, [] {}));
  EXPECT_TRUE(manager->canUndo());

  UndoEvent event{UndoEvent::Kind::undo, "Crop", {}};
  stack.emit(event);
  store.receive(Window::undoManager{UndoManagingAction{UndoManagingAction::event{event}}},
                [](Window::State& state) { state.undone = {"Crop"}; });
  // The subscription is still open at this point and would otherwise count as unfinished work.
  store.skipInFlightEffects();
}

TEST(UndoManagingReducer, SetWithoutAManagerStillSubscribes) {
  auto stack = UndoStack::live();
  TestStore<Window> store(Window::State{}, Window{},
                          [&](DependencyValues& values) { values.set<UndoStack>(stack); });
  // A null manager leaves nothing to register undo steps with, but events emitted by the stack
  // must still arrive.
  store.send(set(nullptr));
  UndoEvent event{UndoEvent::Kind::redo, "Rotate", {}};
  stack.emit(event);
  store.receive(Window::undoManager{UndoManagingAction{UndoManagingAction::event{event}}},
                [](Window::State& state) { state.undone = {"Rotate"}; });
  store.skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
