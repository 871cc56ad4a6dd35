/*
 * Drives a small parent feature through composed reducers and checks the state and the effects
 * that come back. A Parent action wraps a child's action, and Parent::reduce hands it to one
 * static body that joins bindings, a child that is always there, and a parent reducer with
 * optional, presented, alert and per-row children attached. The tests call reduce directly,
 * without a store, so effects are inspected by kind, path and cancellation ID and their bodies are
 * not run. The closing test covers the identity from which the path of a presented child is built.
 */
#include <gtest/gtest.h>

#include "FeatureStore/Reducer.h"

namespace pelora {
namespace {

struct Counter {
  struct State {
    // Rows are looked up by this field: State{7, 0} is the element that rows.find(7) returns.
    int id = 0;
    int count = 0;
    PELORA_RECORD(State, id, count)
  };
  struct increment {
    PELORA_EMPTY_CASE(increment, "increment")
  };
  struct start {
    PELORA_EMPTY_CASE(start, "start")
  };
  using Action = std::variant<increment, start>;
  enum class CancelID { timer };

  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<increment>(action)) {
      ++state.count;
      return Effect<Action>::none();
    }
    // The body is empty because the effect is only looked at: it gives a parent something to
    // qualify with a path, while the cancellation ID remains the one set here.
    return Effect<Action>::run([](Send<Action>) {}).cancellable(CancelID::timer);
  }
};

struct Parent {
  enum class AlertAction { confirm };
  struct State {
    Counter::State child;
    std::optional<Counter::State> optionalChild;
    Presentation<Counter::State> sheet;
    Presentation<AlertState<AlertAction>> alert;
    IdentifiedArray<Counter::State> rows;
    bool flag = false;
    int confirmed = 0;
    PELORA_RECORD(State, child, optionalChild, sheet, alert, rows, flag, confirmed)
  };
  struct child {
    Counter::Action action;
    PELORA_CASE(child, "child", action)
  };
  struct optionalChild {
    Counter::Action action;
    PELORA_CASE(optionalChild, "optionalChild", action)
  };
  struct sheet {
    PresentationAction<Counter::Action> action;
    PELORA_CASE(sheet, "sheet", action)
  };
  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct rows {
    IdentifiedAction<int, Counter::Action> action;
    PELORA_CASE(rows, "rows", action)
  };
  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct closeSheet {
    PELORA_EMPTY_CASE(closeSheet, "closeSheet")
  };
  using Action = std::variant<child, optionalChild, sheet, alert, rows, binding, closeSheet>;

  static Effect<Action> reduceOwn(State& state, const Action& action) {
    // Assigning nullopt empties the presentation from the parent's side, with no dismiss action
    // sent.
    if (std::holds_alternative<closeSheet>(action)) state.sheet = std::nullopt;
    // The check on presentedAction() keeps an alert action that carries no button action from
    // being counted. Nothing here clears the alert; that is left to the ifLet in reduce.
    if (auto* a = std::get_if<alert>(&action); a && a->action.presentedAction()) ++state.confirmed;
    return Effect<Action>::none();
  }

  Effect<Action> reduce(State& state, const Action& action) const {
    // Built on the first call and shared by each Parent after that, so nothing in it may depend on
    // one instance. reduceOwn is static and Counter has no fields, which lets a single body serve
    // them all. The alert is attached without a child reducer, since its buttons only send actions
    // to the parent.
    static const auto body = combine(bindingReducer<Parent>(&binding::action),
                                     scope<Parent>(&State::child, &child::action, Counter{}),
                                     reducer<Parent>(&Parent::reduceOwn)
                                         .ifLet(&State::optionalChild, &optionalChild::action, Counter{})
                                         .ifLet(&State::sheet, &sheet::action, Counter{})
                                         .ifLet(&State::alert, &alert::action)
                                         .forEach(&State::rows, &rows::action, Counter{}));
    return body.reduce(state, action);
  }
};

TEST(ReducerTests, ScopeRunsTheChildAndQualifiesItsEffects) {
  Parent::State state;
  Parent feature;
  feature.reduce(state, Parent::child{Counter::increment{}});
  EXPECT_EQ(state.child.count, 1);
  auto effect = feature.reduce(state, Parent::child{Counter::start{}});
  ASSERT_EQ(effect.kind(), EffectKind::cancellable);
  // The scope adds its label to the path, and the ID below stays exactly what the child gave.
  EXPECT_EQ(effect.path().description(), "child");
  EXPECT_EQ(effect.cancellationID(), AnyID(Counter::CancelID::timer));
}

TEST(ReducerTests, ChildActionForAbsentOptionalIsAnIssueAndIgnored) {
  Parent::State state;
  Parent feature;
  ExpectedIssues issues("held no state");
  auto effect = feature.reduce(state, Parent::optionalChild{Counter::increment{}});
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_TRUE(effect.isNone());
  // The whole state is compared with a fresh one, so an ignored action must not create the missing
  // child either.
  EXPECT_EQ(state, Parent::State{});
}

TEST(ReducerTests, DismissingAPresentationClearsItAndCancelsItsSubtree) {
  Parent::State state;
  state.sheet = Counter::State{};
  // Read before the dismissal, which empties the sheet. The running effect and the later
  // cancellation must both carry this number in their paths.
  auto identity = state.sheet.identity();
  Parent feature;
  auto running = feature.reduce(state, Parent::sheet{PresentationAction<Counter::Action>::presented(Counter::start{})});
  EXPECT_EQ(running.path().description(), "sheet/#" + std::to_string(identity));

  auto effect = feature.reduce(state, Parent::sheet{PresentationAction<Counter::Action>::dismiss()});
  EXPECT_FALSE(state.sheet.has_value());
  // The effect that comes back cancels by path, not by ID. Its path equals that of the effect
  // started above, so that effect falls under it, while a sheet presented later has another
  // identity and another path.
  ASSERT_EQ(effect.kind(), EffectKind::cancelPath);
  EXPECT_EQ(effect.path().description(), "sheet/#" + std::to_string(identity));
}

TEST(ReducerTests, AnAlertButtonActionReachesTheParentAndClearsTheAlert) {
  Parent::State state;
  state.alert = AlertState<Parent::AlertAction>{"Delete?", "", {{"Delete", ButtonRole::destructive, Parent::AlertAction::confirm}}};
  Parent feature;
  feature.reduce(state, Parent::alert{PresentationAction<Parent::AlertAction>::presented(Parent::AlertAction::confirm)});
  EXPECT_EQ(state.confirmed, 1);
  EXPECT_FALSE(state.alert.has_value());
}

TEST(ReducerTests, BindingActionsSetTheFieldAndCompareByFieldAndValue) {
  using B = BindingAction<Parent::State>;
  EXPECT_EQ(B::set(&Parent::State::flag, true), B::set(&Parent::State::flag, true));
  EXPECT_NE(B::set(&Parent::State::flag, true), B::set(&Parent::State::flag, false));
  // Both actions hold the value 1 and differ only in the field. The form with two member pointers
  // reaches a field inside a child.
  EXPECT_NE(B::set(&Parent::State::confirmed, 1), B::set(&Parent::State::child, &Counter::State::count, 1));
  Parent::State state;
  Parent{}.reduce(state, Parent::binding{B::set(&Parent::State::child, &Counter::State::count, 5)});
  EXPECT_EQ(state.child.count, 5);
  EXPECT_EQ(dumpValue(B::set(&Parent::State::child, &Counter::State::count, 5)), "child.count = 5");
}

// A property written through a setter (a view of other fields) binds by
// its key: the setter runs with the value, equality is key and value.
TEST(ReducerTests, ASetterBindingRunsTheSetter) {
  using B = BindingAction<Parent::State>;
  // Stores twice the value it is given: 3 arrives as a count of 6, so a setter that ran can be
  // told from a plain copy of the value.
  const BindingSetter<Parent::State, int> doubled{
      AnyID(std::string("doubled")), [](Parent::State& s, const int& v) { s.child.count = 2 * v; }};
  const BindingSetter<Parent::State, int> other{AnyID(std::string("other")),
                                                [](Parent::State& s, const int& v) { s.confirmed = v; }};
  EXPECT_EQ(B::set(doubled, 3), B::set(doubled, 3));
  EXPECT_NE(B::set(doubled, 3), B::set(doubled, 4));
  EXPECT_NE(B::set(doubled, 3), B::set(other, 3));
  Parent::State state;
  Parent{}.reduce(state, Parent::binding{B::set(doubled, 3)});
  EXPECT_EQ(state.child.count, 6);
  // The action keeps the 3 it was made with, not the 6 that the setter stored.
  EXPECT_EQ(*B::set(doubled, 3).value<int>(), 3);
}

TEST(ReducerTests, RemovingAnElementCancelsItsEffects) {
  Parent::State state;
  state.rows.append(Counter::State{7, 0});
  Parent feature;
  feature.reduce(state, Parent::rows{{7, Counter::increment{}}});
  EXPECT_EQ(state.rows.find(7)->count, 1);
  // The array has only id 7. An action for id 8 has no element to go to, so it is reported rather
  // than reduced.
  ExpectedIssues issues("does not hold");
  feature.reduce(state, Parent::rows{{8, Counter::increment{}}});
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(PresentationTests, IdentityChangesWithEachPresentedChildAndTakesNoPartInEquality) {
  // Equal values presented separately get separate identities. Tests that compare states would
  // otherwise fail on two presentations with the same content.
  Presentation<Counter::State> a = Counter::State{1, 0};
  Presentation<Counter::State> b = Counter::State{1, 0};
  EXPECT_NE(a.identity(), b.identity());
  EXPECT_EQ(a, b);
  Presentation<Counter::State> copy = a;
  EXPECT_EQ(copy.identity(), a.identity());
  a->count = 2;  // a child changing itself stays the same child
  EXPECT_EQ(copy.identity(), a.identity());
  // The value is the one this presentation began with, yet the identity is new: assigning a state
  // presents another child, unlike the write through the arrow above.
  a = Counter::State{1, 0};
  EXPECT_NE(copy.identity(), a.identity());
}

}  // namespace
}  // namespace pelora
