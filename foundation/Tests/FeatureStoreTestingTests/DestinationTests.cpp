// Destinations: one presentation of an enum feature whose cases are the
// screens a parent can show, an alert among them.
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

// Runs an album that can show one screen at a time, either a rename form or a confirming alert,
// both held in a single optional destination. Album sets the destination itself; an action for the
// screen passes through the destination case to Destination, which hands it to the reducer of the
// matching enum case. Album's own reducer looks at the same action to count renames and note the
// removal. The tests send actions through a TestStore and state in a closure every change they
// expect.
struct Rename {
  struct State {
    std::string text;
    PELORA_RECORD(State, text)
  };
  struct textChanged {
    std::string text;
    PELORA_CASE(textChanged, "textChanged", text)
  };
  using Action = std::variant<textChanged>;
  Effect<Action> reduce(State& state, const Action& action) const {
    state.text = std::get<textChanged>(action).text;
    return Effect<Action>::none();
  }
};

enum class ConfirmAction { remove };

// State and Action list their cases in pairs: a rename action belongs with Rename::State, an alert
// action with AlertState. An action whose partner is not the case now held is reported as an
// issue.
struct Destination {
  using State = std::variant<Rename::State, AlertState<ConfirmAction>>;
  struct rename {
    Rename::Action action;
    PELORA_CASE(rename, "rename", action)
  };
  struct alert {
    ConfirmAction action;
    PELORA_CASE(alert, "alert", action)
  };
  using Action = std::variant<rename, alert>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // Built on the first call and shared by later ones; it holds no feature state, which arrives
    // as an argument. The alert case names its state type explicitly because it has no child
    // reducer to take it from.
    static const auto body =
        oneOf<Destination>(enumCase(&rename::action, Rename{}), enumCase<AlertState<ConfirmAction>>(&alert::action));
    return body.reduce(state, action);
  }
};

struct Album {
  struct State {
    std::string name = "Trip";
    Presentation<Destination::State> destination;
    int renames = 0;
    bool removed = false;
    PELORA_RECORD(State, name, destination, renames, removed)
  };
  struct destination {
    PresentationAction<Destination::Action> action;
    PELORA_CASE(destination, "destination", action)
  };
  struct renameTapped {
    PELORA_EMPTY_CASE(renameTapped, "renameTapped")
  };
  struct removeTapped {
    PELORA_EMPTY_CASE(removeTapped, "removeTapped")
  };
  using Action = std::variant<destination, renameTapped, removeTapped>;

  // Used by both the reducer and the expected state in the tests, so the two alerts compare equal.
  static AlertState<ConfirmAction> confirm() { return {"Remove the album?", "", {{"Remove", ButtonRole::destructive, ConfirmAction::remove}}}; }

  static Effect<Action> reduceOwn(State& state, const Action& action) {
    // The form starts from the current name and then edits a copy: typing changes the
    // destination's text and leaves the album's name alone.
    if (std::holds_alternative<renameTapped>(action)) state.destination = Destination::State(Rename::State{state.name});
    if (std::holds_alternative<removeTapped>(action)) state.destination = Destination::State(confirm());
    if (const auto* d = std::get_if<destination>(&action)) {
      if (const auto* presented = d->action.presentedAction()) {
        // Only the action's case is tested here, not the screen being shown, so an alert action
        // sets removed even while the rename form is up.
        if (std::holds_alternative<Destination::alert>(*presented)) state.removed = true;
        if (std::holds_alternative<Destination::rename>(*presented)) ++state.renames;
      }
    }
    return Effect<Action>::none();
  }

  Effect<Action> reduce(State& state, const Action& action) const {
    // onChange wraps everything before it and compares removed from before and after the action.
    // When false turns to true, the name is cleared within the same send; a further alert action
    // finds it already true and triggers nothing.
    static const auto body = reducer<Album>(&Album::reduceOwn)
                                 .ifLet(&State::destination, &destination::action, Destination{})
                                 .onChange([](const State& s) { return s.removed; },
                                           [](const bool&, State& s) {
                                             s.name.clear();
                                             return Effect<Action>::none();
                                           });
    return body.reduce(state, action);
  }
};

using DestinationAction = PresentationAction<Destination::Action>;

TEST(DestinationTests, AScreenCaseStaysWhileItsChildWorks) {
  TestStore<Album> store(Album::State{});
  store.send(Album::renameTapped{}, [](auto& s) { s.destination = Destination::State(Rename::State{"Trip"}); });
  store.send(Album::destination{DestinationAction::presented(Destination::rename{Rename::textChanged{"Summer"}})},
             [](auto& s) {
               // Only the form's text and the counter change. The destination stays set, since a
               // screen case is not closed by its child's actions.
               std::get<Rename::State>(*s.destination).text = "Summer";
               s.renames = 1;
             });
}

TEST(DestinationTests, AnAlertCaseClearsAfterItsButtonAndOnChangeFollows) {
  TestStore<Album> store(Album::State{});
  store.send(Album::removeTapped{}, [](auto& s) { s.destination = Destination::State(Album::confirm()); });
  store.send(Album::destination{DestinationAction::presented(Destination::alert{ConfirmAction::remove})}, [](auto& s) {
    // No dismiss action is sent: the button's action alone empties the destination. All three
    // changes belong to one send.
    s.destination = std::nullopt;
    s.removed = true;
    s.name.clear();
  });
}

TEST(DestinationTests, AnActionForAnotherCaseIsAnIssueAndIgnored) {
  TestStore<Album> store(Album::State{});
  store.send(Album::renameTapped{}, [](auto& s) { s.destination = Destination::State(Rename::State{"Trip"}); });
  // Created after the valid send, so that the single match counted below comes from the mismatched
  // action.
  ExpectedIssues issues("holds another case");
  store.send(Album::destination{DestinationAction::presented(Destination::alert{ConfirmAction::remove})},
             [](auto& s) {
               // The destination is not mentioned because the rename form stays up with "Trip"
               // unchanged.
               s.removed = true;  // the parent still sees the action
               s.name.clear();
             });
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora
