// Deliberately wrong tests: each must fail, with a message that names the fault.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <semaphore>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/Shared.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// Each action does one kind of thing that a test can forget to assert: change a plain field,
// change a shared value, send an action back or keep an effect running. `nothing` does none of
// these, so a test can send it where no change is wanted.
struct Counter {
  struct State {
    int count = 0;
    Shared<int> total;
    PELORA_RECORD(State, count, total)
  };
  struct increment {
    PELORA_EMPTY_CASE(increment, "increment")
  };
  struct addToTotal {
    PELORA_EMPTY_CASE(addToTotal, "addToTotal")
  };
  struct nothing {
    PELORA_EMPTY_CASE(nothing, "nothing")
  };
  struct load {
    PELORA_EMPTY_CASE(load, "load")
  };
  struct loaded {
    int value = 0;
    PELORA_CASE(loaded, "loaded", value)
  };
  struct startTimer {
    PELORA_EMPTY_CASE(startTimer, "startTimer")
  };
  using Action = std::variant<increment, addToTotal, nothing, load, loaded, startTimer>;

  // A variant holds one alternative at a time, so at most one of these separate ifs matches. The
  // cases that only change state fall through to the empty effect at the end.
  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<increment>(action)) ++state.count;
    // Adds to the total, so the tests rely on it starting at 0: 0 + 5 gives the 5 that one test
    // asserts and the 4 of another misses.
    if (std::holds_alternative<addToTotal>(action)) state.total.withLock([](int& t) { t += 5; });
    if (std::holds_alternative<load>(action))
      return Effect<Action>::run([](Send<Action> send) { send(loaded{42}); });
    // Assigns instead of adding, so the count becomes 42 whatever it was before.
    if (const auto* l = std::get_if<loaded>(&action)) state.count = l->value;
    // Sleeps on the clock dependency, and no test here advances that clock. The effect is
    // therefore still running when a test that sent startTimer reaches its end.
    if (std::holds_alternative<startTimer>(action))
      return Effect<Action>::run([](Send<Action>) { dependency<ContinuousClockKey>()->sleep(1s); });
    return Effect<Action>::none();
  }
};

TEST(ExhaustivityTests, AnUnassertedStateChangeFails) {
  // The store is built inside the statement, so failures it reports on destruction are caught too.
  // The macro wants exactly one non-fatal failure on this thread, containing the given text; none,
  // or two, would fail the test.
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::increment{});
      },
      "count: 0 \u2192 1");
}

TEST(ExhaustivityTests, AMismatchedExpectationPrintsTheFieldDiff) {
  // The message puts the asserted value on the left and the real one on the right: the closure
  // says 2, while the reducer made 1.
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::increment{}, [](auto& s) { s.count = 2; });
      },
      "count: 2 \u2192 1");
}

// Passing a closure is itself a claim that something changes, so an empty one fails. An action
// that changes nothing is sent without a closure.
TEST(ExhaustivityTests, AnExpectationThatChangesNothingFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::nothing{}, [](auto&) {});
      },
      "no change occurred");
}

TEST(ExhaustivityTests, AnUnassertedSharedChangeFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::addToTotal{});
      },
      "changed, but the change was not asserted");
}

TEST(ExhaustivityTests, AnAssertedSharedChangePasses) {
  TestStore<Counter> store(Counter::State{});
  store.send(Counter::addToTotal{}, [](auto& s) { s.total.withLock([](int& t) { t = 5; }); });
}

// The reducer brings the total to 5 and the closure says 4. Writing through set() counts as an
// assertion just as withLock() does in the test above.
TEST(ExhaustivityTests, AWronglyAssertedSharedChangeFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::addToTotal{}, [](auto& s) { s.total.set(4); });
      },
      "does not match expectation");
}

// The message must name both the action left waiting, with its value, and the action whose effect
// sent it.
TEST(ExhaustivityTests, AnUnreceivedActionFailsNamingTheActionThatStartedIt) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::load{});
      },
      "never asserted: .loaded(value: 42) (sent by an effect of .load");
}

// The loaded action from the first send is still waiting when the second comes. As only one
// failure is accepted, the store must not report that same action again when it is destroyed.
TEST(ExhaustivityTests, SendingWhileReceivedActionsWaitFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::load{});
        store.send(Counter::nothing{});
      },
      "Must handle 1 received action(s)");
}

TEST(ExhaustivityTests, AStillRunningEffectFailsNamingTheActionThatStartedIt) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::startTimer{});
      },
      "An effect of .startTimer");
}

// Only the action is wrong here: 41 is expected and 42 arrives. The closure asserts the real count
// of 42, so no second failure about the state joins the one looked for.
TEST(ExhaustivityTests, ReceivingAnotherActionThanExpectedFails) {
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Counter> store(Counter::State{});
        store.send(Counter::load{});
        store.receive(Counter::loaded{41}, [](auto& s) { s.count = 42; });
      },
      "loaded.value: 41 \u2192 42");
}

TEST(ExhaustivityTests, WithoutExhaustivityOnlyWhatIsAssertedIsChecked) {
  TestStore<Counter> store(Counter::State{});
  // Set before the first send, because the unasserted increment that follows would fail under the
  // default.
  store.setExhaustivity(Exhaustivity::off);
  store.send(Counter::increment{});
  store.send(Counter::addToTotal{});
  store.send(Counter::load{});
  store.send(Counter::increment{}, [](auto& s) { s.count = 43; });  // the loaded 42 was reduced unasserted
  // Leaves a timer running on purpose: with exhaustivity off, finish() must not fail for it.
  store.send(Counter::startTimer{});
  store.finish();
}

// There is no failure macro around this body, so it passes only if skipping accounts for the timer
// that fails the test above on running effects.
TEST(ExhaustivityTests, SkippingInFlightEffectsEndsTheTestClean) {
  TestStore<Counter> store(Counter::State{});
  store.send(Counter::startTimer{});
  store.skipInFlightEffects();
}

TEST(ExhaustivityTests, ReceivingByCaseAndByPredicate) {
  TestStore<Counter> store(Counter::State{});
  store.send(Counter::load{});
  // Matches on the type of the case alone and leaves the value 42 to the state assertion.
  store.receive<Counter::loaded>([](auto& s) { s.count = 42; });
  store.send(Counter::load{});
  // The second load sets the count from 42 to 42. Nothing changes, so this call takes no closure.
  store.receive([](const Counter::Action& a) { return std::holds_alternative<Counter::loaded>(a); });
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

struct Busy {
  struct State {
    PELORA_EMPTY_RECORD(State)
  };
  struct start {
    PELORA_EMPTY_CASE(start, "start")
  };
  using Action = std::variant<start>;
  // Shared by the test and the effect body, which captures its own copy, so the semaphore lives as
  // long as either still uses it.
  std::shared_ptr<std::binary_semaphore> release;
  Effect<Action> reduce(State&, const Action&) const {
    // A wait no clock, stream or limiter knows of keeps the body busy.
    return Effect<Action>::run([release = release](Send<Action>) { blockingWait([&] { release->acquire(); }); });
  }
};

TEST(ExhaustivityTests, AnEffectStillBusyAfterTheTimeoutFailsTheStep) {
  // Starts at 0, so the body blocks in acquire() until the test releases it. Without that release,
  // the last statement before the store is destroyed, the body would never end.
  auto release = std::make_shared<std::binary_semaphore>(0);
  EXPECT_NONFATAL_FAILURE(
      {
        TestStore<Busy> store(Busy::State{}, Busy{release});
        store.setTimeout(std::chrono::milliseconds(20));
        store.send(Busy::start{});
        // The short timeout is for the step above only: the released body
        // then ends like any other, under the usual timeout, however busy
        // the machine is.
        store.setTimeout(std::chrono::seconds(1));
        release->release();
      },
      "still busy after 20 ms");
}

}  // namespace
}  // namespace pelora
