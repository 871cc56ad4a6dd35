// Presented children: their lifetimes bound their effects; delegates and
// alerts reach the parent.
#include <gtest/gtest.h>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// A child that ticks once after ten seconds, can close itself and can report
// to its parent.
struct Timer {
  struct State {
    int id = 0;
    int ticks = 0;
    PELORA_RECORD(State, id, ticks)
  };
  struct start {
    PELORA_EMPTY_CASE(start, "start")
  };
  struct tick {
    PELORA_EMPTY_CASE(tick, "tick")
  };
  struct closeButtonTapped {
    PELORA_EMPTY_CASE(closeButtonTapped, "closeButtonTapped")
  };
  struct doneButtonTapped {
    PELORA_EMPTY_CASE(doneButtonTapped, "doneButtonTapped")
  };
  struct saved {
    int ticks = 0;
    PELORA_CASE(saved, "saved", ticks)
  };
  using Delegate = std::variant<saved>;
  // A message meant for whoever presents the timer. The timer's own reducer ignores it and the
  // host picks it out of the sheet's actions.
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<start, tick, closeButtonTapped, doneButtonTapped, delegate>;

  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<start>(action)) {
      // The clock is looked up when the effect runs, and the tick follows only once the sleep is
      // over. Under a test clock that takes advances that add up to ten seconds.
      return Effect<Action>::run([](Send<Action> send) {
        dependency<ContinuousClockKey>()->sleep(10s);
        send(tick{});
      });
    }
    if (std::holds_alternative<tick>(action)) {
      ++state.ticks;
      return Effect<Action>::none();
    }
    // The child does not know who presents it or how. It calls the dismiss dependency, and the
    // host then receives an ordinary dismiss action for the sheet.
    if (std::holds_alternative<closeButtonTapped>(action)) {
      return Effect<Action>::run([](Send<Action>) { dependency<DismissEffect>()(); });
    }
    if (std::holds_alternative<doneButtonTapped>(action)) {
      // The tick count is copied into the message here, so it stays the same even if the state is
      // gone when the parent reads it.
      return Effect<Action>::send(delegate{saved{state.ticks}});
    }
    return Effect<Action>::none();  // delegates are the parent's
  }
};

// Holds the same child in two ways. The sheet is a Presentation, whose actions are either
// presented or dismiss; the panel is a plain optional that takes timer actions directly and so has
// no dismiss action.
struct Host {
  enum class AlertAction { confirmDeletion };
  struct State {
    Presentation<Timer::State> sheet;
    std::optional<Timer::State> panel;
    Presentation<AlertState<AlertAction>> alert;
    int savedTicks = 0;
    bool deleted = false;
    PELORA_RECORD(State, sheet, panel, alert, savedTicks, deleted)
  };
  struct sheet {
    PresentationAction<Timer::Action> action;
    PELORA_CASE(sheet, "sheet", action)
  };
  struct panel {
    Timer::Action action;
    PELORA_CASE(panel, "panel", action)
  };
  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct presentTimer {
    int id = 0;
    PELORA_CASE(presentTimer, "presentTimer", id)
  };
  struct deleteButtonTapped {
    PELORA_EMPTY_CASE(deleteButtonTapped, "deleteButtonTapped")
  };
  using Action = std::variant<sheet, panel, alert, presentTimer, deleteButtonTapped>;

  // Used by both the reducer and the test, so the expected alert is equal to the real one by
  // construction. Cancel carries no action, unlike Delete.
  static AlertState<AlertAction> deleteAlert() {
    return {"Delete the timer?", "", {{"Delete", ButtonRole::destructive, AlertAction::confirmDeletion}, {"Cancel", ButtonRole::cancel, std::nullopt}}};
  }

  static Effect<Action> reduceOwn(State& state, const Action& action) {
    if (const auto* present = std::get_if<presentTimer>(&action)) {
      // Replaces any timer already shown, and the new one starts again at 0 ticks.
      state.sheet = Timer::State{present->id, 0};
    } else if (std::holds_alternative<deleteButtonTapped>(action)) {
      state.alert = deleteAlert();
    } else if (const auto* a = std::get_if<alert>(&action)) {
      // A dismiss carries no presented action and so leaves `deleted` alone. The alert is not
      // cleared here: the test expects it gone all the same, which is the work of the ifLet on the
      // alert.
      if (a->action.presentedAction()) state.deleted = true;
    } else if (const auto* s = std::get_if<sheet>(&action)) {
      if (const auto* child = s->action.presentedAction()) {
        if (const auto* d = std::get_if<Timer::delegate>(child)) {
          // Delegate has a single alternative, so std::get cannot throw. With a second alternative
          // it would throw for that one, and this line would need a check first.
          state.savedTicks = std::get<Timer::saved>(d->message).ticks;
          // The parent closes the sheet itself, so the test receives the delegate message and no
          // separate dismiss.
          state.sheet = std::nullopt;
        }
      }
    }
    return Effect<Action>::none();
  }

  Effect<Action> reduce(State& state, const Action& action) const {
    // Built on the first call and then shared by every Host. That works because the pieces put
    // into it, reduceOwn and the Timer values, hold no data of their own. The alert gets no child
    // reducer.
    static const auto body = reducer<Host>(&Host::reduceOwn)
                                 .ifLet(&State::sheet, &sheet::action, Timer{})
                                 .ifLet(&State::panel, &panel::action, Timer{})
                                 .ifLet(&State::alert, &alert::action);
    return body.reduce(state, action);
  }
};

using TimerAction = PresentationAction<Timer::Action>;

TEST(PresentationTests, DismissingAPresentedChildCancelsItsLongRunningEffect) {
  TestStore<Host> store(Host::State{});
  store.send(Host::presentTimer{1}, [](auto& s) { s.sheet = Timer::State{1, 0}; });
  store.send(Host::sheet{TimerAction::presented(Timer::start{})});
  store.send(Host::sheet{TimerAction::dismiss()}, [](auto& s) { s.sheet = std::nullopt; });
  // Ten seconds is exactly when the tick would be due. No receive follows, so a tick that still
  // arrived would fail the test as unasserted.
  store.advance(10s);
  store.finish();
}

// The first timer starts at 0 s and would tick at 10 s; the second starts at 5 s and is due at 15
// s. Advancing by 5, 9 and 1 passes through 14 s, where nothing may arrive, and ends at 15 s with
// one tick, for the second timer.
TEST(PresentationTests, ReplacingAPresentedChildCancelsTheOldOnesEffectsOnly) {
  TestStore<Host> store(Host::State{});
  store.send(Host::presentTimer{1}, [](auto& s) { s.sheet = Timer::State{1, 0}; });
  store.send(Host::sheet{TimerAction::presented(Timer::start{})});
  store.advance(5s);
  store.send(Host::presentTimer{2}, [](auto& s) { s.sheet = Timer::State{2, 0}; });
  store.send(Host::sheet{TimerAction::presented(Timer::start{})});
  store.advance(9s);  // the first timer would have ticked at 10 s
  store.advance(1s);
  store.receive(Host::sheet{TimerAction::presented(Timer::tick{})}, [](auto& s) { s.sheet->ticks = 1; });
  store.finish();
}

TEST(PresentationTests, TheChildsDismissDependencyDismissesIt) {
  TestStore<Host> store(Host::State{});
  store.send(Host::presentTimer{1}, [](auto& s) { s.sheet = Timer::State{1, 0}; });
  store.send(Host::sheet{TimerAction::presented(Timer::closeButtonTapped{})});
  store.receive(Host::sheet{TimerAction::dismiss()}, [](auto& s) { s.sheet = std::nullopt; });
}

TEST(PresentationTests, TheParentReceivesTheChildsDelegateMessage) {
  TestStore<Host> store(Host::State{});
  store.send(Host::presentTimer{1}, [](auto& s) { s.sheet = Timer::State{1, 0}; });
  store.send(Host::sheet{TimerAction::presented(Timer::doneButtonTapped{})});
  // No tick was received, so the message carries 0 and savedTicks stays at 0. The change that
  // shows is the cleared sheet.
  store.receive(Host::sheet{TimerAction::presented(Timer::delegate{Timer::saved{0}})}, [](auto& s) {
    s.sheet = std::nullopt;
    s.savedTicks = 0;
  });
}

TEST(PresentationTests, AnAlertButtonsActionReachesTheParentAndClearsTheAlert) {
  TestStore<Host> store(Host::State{});
  store.send(Host::deleteButtonTapped{}, [](auto& s) { s.alert = Host::deleteAlert(); });
  // One action makes two changes, and both must be asserted together: the alert goes away and the
  // host's own reducer sets `deleted`.
  store.send(Host::alert{PresentationAction<Host::AlertAction>::presented(Host::AlertAction::confirmDeletion)},
             [](auto& s) {
               s.alert = std::nullopt;
               s.deleted = true;
             });
}

TEST(PresentationTests, AChildActionForAnAbsentOptionalChildIsAnIssueAndIgnored) {
  TestStore<Host> store(Host::State{});
  // Declared before the send so that the issue is expected when it is raised. Nothing in Host sets
  // the panel, so it is empty here, and the send without a closure also asserts that the state
  // stays as it was.
  ExpectedIssues issues("held no state");
  store.send(Host::panel{Timer::tick{}});
  EXPECT_EQ(issues.matched(), 1);
}

TEST(PresentationTests, AnActionForADismissedChildIsAnIssueAndIgnored) {
  TestStore<Host> store(Host::State{});
  // The text differs from the one for a plain optional, since the sheet is a Presentation.
  ExpectedIssues issues("presented nothing");
  store.send(Host::sheet{TimerAction::presented(Timer::tick{})});
  EXPECT_EQ(issues.matched(), 1);
}

}  // namespace
}  // namespace pelora
