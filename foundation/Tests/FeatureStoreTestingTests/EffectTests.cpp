// The effect kinds as the store runs them, observed through a test store.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// Gives each kind of effect a trigger action and lets the outcome show as lines in a log. Probe's
// reducer turns a trigger into an effect, the effect sends record, and record appends its text to
// the state, where the test receives it. Delays use the clock dependency, so time moves when a
// test calls advance rather than by waiting. Some tests swap in a small reducer of their own with
// the same State and Action, which lets logs describe the expected change for them too. Tests that
// leave effects cancelled or ended close with finish.
struct Probe {
  struct State {
    std::vector<std::string> log;
    PELORA_RECORD(State, log)
  };
  struct mergeTwo {
    PELORA_EMPTY_CASE(mergeTwo, "mergeTwo")
  };
  struct sequence {
    PELORA_EMPTY_CASE(sequence, "sequence")
  };
  struct startCancellable {
    PELORA_EMPTY_CASE(startCancellable, "startCancellable")
  };
  struct stop {
    PELORA_EMPTY_CASE(stop, "stop")
  };
  struct burst {
    int value = 0;
    PELORA_CASE(burst, "burst", value)
  };
  struct fail {
    // Chooses whether the throwing body gets an error handler or leaves its error to be reported
    // as an issue.
    bool handled = false;
    PELORA_CASE(fail, "fail", handled)
  };
  struct record {
    std::string text;
    PELORA_CASE(record, "record", text)
  };
  // Ids of a type without std::hash: cancelling still finds exactly them.
  struct Key {
    int value = 0;
    bool operator==(const Key&) const = default;
  };
  struct startKeyed {
    int key = 0;
    PELORA_CASE(startKeyed, "startKeyed", key)
  };
  struct stopKeyed {
    int key = 0;
    PELORA_CASE(stopKeyed, "stopKeyed", key)
  };
  using Action = std::variant<mergeTwo, sequence, startCancellable, stop, burst, fail, record, startKeyed, stopKeyed>;
  // Separate ids, so that cancelling work leaves the throttle alone.
  enum class CancelID { work, throttle };

  // The send stands after the sleep, so an effect cancelled while it waits never sends its text.
  static Effect<Action> sendAfter(std::chrono::seconds delay, std::string text) {
    return Effect<Action>::run([delay, text](Send<Action> send) {
      dependency<ContinuousClockKey>()->sleep(delay);
      send(record{text});
    });
  }

  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<mergeTwo>(action)) {
      return Effect<Action>::merge(Effect<Action>::run([](Send<Action> send) { send(record{"first"}); }),
                                   Effect<Action>::run([](Send<Action> send) { send(record{"second"}); }),
                                   Effect<Action>::send(record{"at once"}));
    }
    if (std::holds_alternative<sequence>(action))
      return Effect<Action>::concatenate(sendAfter(1s, "one"), sendAfter(1s, "two"));
    // The true cancels an effect still waiting under the same id before the new one starts, so at
    // most one "late" is pending.
    if (std::holds_alternative<startCancellable>(action))
      return sendAfter(5s, "late").cancellable(CancelID::work, true);
    if (std::holds_alternative<stop>(action)) return Effect<Action>::cancel(CancelID::work);
    // The key serves as both delay and id: key 3 sends "key 3" after 3 seconds and is cancelled by
    // an equal Key{3}.
    if (const auto* k = std::get_if<startKeyed>(&action))
      return sendAfter(std::chrono::seconds(k->key), "key " + std::to_string(k->key)).cancellable(Key{k->key});
    if (const auto* k = std::get_if<stopKeyed>(&action)) return Effect<Action>::cancel(Key{k->key});
    // The true keeps the latest action of a window for its end, not the first one held back.
    if (const auto* b = std::get_if<burst>(&action))
      return Effect<Action>::send(record{"burst " + std::to_string(b->value)}).throttle(CancelID::throttle, 1s, true);
    if (const auto* f = std::get_if<fail>(&action)) {
      auto body = [](Send<Action>) { throw std::runtime_error("disk full"); };
      if (!f->handled) return Effect<Action>::run(body);
      // An exception_ptr can be read only by throwing it again. The body throws a runtime_error,
      // which the catch for std::exception takes, and its message becomes the log line.
      return Effect<Action>::run(body, [](std::exception_ptr error, Send<Action> send) {
        try {
          std::rethrow_exception(error);
        } catch (const std::exception& e) {
          send(record{e.what()});
        }
      });
    }
    // The one action that changes the state; the others only return effects.
    if (const auto* r = std::get_if<record>(&action)) state.log.push_back(r->text);
    return Effect<Action>::none();
  }
};

// The text is captured by value because the returned closure outlives this call.
auto logs(std::string text) {
  return [text](Probe::State& s) { s.log.push_back(text); };
}

// A send effect delivers at once; bodies deliver from the pool, in the order
// they started.
TEST(EffectTests, ActionsOfMergedEffectsArriveInADeterministicOrder) {
  // Repeated with a new store each time, since two bodies on a thread pool could arrive in the
  // right order once by luck.
  for (int round = 0; round < 50; ++round) {
    TestStore<Probe> store(Probe::State{});
    store.send(Probe::mergeTwo{});
    store.receive(Probe::record{"at once"}, logs("at once"));
    store.receive(Probe::record{"first"}, logs("first"));
    store.receive(Probe::record{"second"}, logs("second"));
  }
}

TEST(EffectTests, ConcatenatedEffectsRunOneAfterTheOther) {
  TestStore<Probe> store(Probe::State{});
  store.send(Probe::sequence{});
  store.advance(1s);
  store.receive(Probe::record{"one"}, logs("one"));
  // The second sleep starts only when the first effect has ended, at 1 s, so "two" is due at 2 s.
  // This step stops 1 ms short of it.
  store.advance(999ms);
  store.advance(1ms);
  store.receive(Probe::record{"two"}, logs("two"));
}

TEST(EffectTests, CancellingAnIDStopsItsEffectAndCancelInFlightReplacesIt) {
  TestStore<Probe> store(Probe::State{});
  store.send(Probe::startCancellable{});
  store.advance(3s);
  store.send(Probe::startCancellable{});  // the first one is cancelled
  // Now at 6 s. The first effect would have sent at 5 s, while the second, started at 3 s, is due
  // at 8 s and is stopped before that.
  store.advance(3s);
  store.send(Probe::stop{});
  // Goes well past 8 s, so an effect that had survived the stop would have sent by now.
  store.advance(10s);
  store.finish();
}

TEST(EffectTests, CancellingAnIDStopsOnlyTheEffectsOfThatID) {
  TestStore<Probe> store(Probe::State{});
  for (int key : {1, 2, 3}) store.send(Probe::startKeyed{key});
  store.send(Probe::stopKeyed{2});
  store.send(Probe::stopKeyed{4});  // no effect has it
  // Covers all three delays of 1, 2 and 3 seconds in one step. Key 2 was cancelled before time
  // moved, so the other two arrive in the order they fall due.
  store.advance(5s);
  store.receive(Probe::record{"key 1"}, logs("key 1"));
  store.receive(Probe::record{"key 3"}, logs("key 3"));
  store.finish();
}

TEST(EffectTests, ThrottleLetsTheFirstThroughAndTheLatestAtTheEndOfTheWindow) {
  TestStore<Probe> store(Probe::State{});
  // Opens the window and passes at once. Bursts 2 and 3 fall inside it: 3 takes the place of 2,
  // and after 999 ms and 1 ms more only "burst 3" arrives.
  store.send(Probe::burst{1});
  store.receive(Probe::record{"burst 1"}, logs("burst 1"));
  store.send(Probe::burst{2});
  store.send(Probe::burst{3});
  store.advance(999ms);
  store.advance(1ms);
  store.receive(Probe::record{"burst 3"}, logs("burst 3"));
}

TEST(EffectTests, AnErrorWithoutHandlerIsAnIssueAndAHandlerGetsIt) {
  TestStore<Probe> store(Probe::State{});
  {
    // Kept in a scope of its own, so that no issue is expected any more when the handled failure
    // runs.
    ExpectedIssues issues("disk full");
    store.send(Probe::fail{false});
    EXPECT_EQ(issues.matched(), 1);
  }
  store.send(Probe::fail{true});
  store.receive(Probe::record{"disk full"}, logs("disk full"));
}

TEST(EffectTests, SendingAfterTheBodyReturnedIsAnIssueAndDropped) {
  // Shared by the test and the effect's body, which fills it in. The optional is needed because
  // there is no Send to hold until the body has run.
  auto kept = std::make_shared<std::optional<Send<Probe::Action>>>();
  struct Keeper {
    using State = Probe::State;
    using Action = Probe::Action;
    std::shared_ptr<std::optional<Send<Probe::Action>>> kept;
    // Does not look at the action, so the stop sent below is merely a way to start the effect.
    Effect<Action> reduce(State&, const Action&) const {
      return Effect<Action>::run([kept = kept](Send<Action> send) { *kept = send; });
    }
  };
  TestStore<Keeper> store(Probe::State{}, Keeper{kept});
  store.send(Probe::stop{});
  // Checked first because the call below dereferences the optional.
  ASSERT_TRUE(kept->has_value());
  ExpectedIssues issues("after its body returned");
  (**kept)(Probe::record{"too late"});
  EXPECT_EQ(issues.matched(), 1);
  store.finish();
}

// An effect whose observer is told on another thread (as a database's
// writer tells of a change just after it made it): a receive right after the
// change waits for that thread's send instead of finding nothing.
TEST(EffectTests, AReceiveWaitsForAnActionARunningEffectSendsFromAThreadOfItsOwn) {
  struct Teller {
    using State = Probe::State;
    using Action = Probe::Action;
    // Record has to be told apart here: if it also returned the effect, the arrival of "told"
    // would start another teller.
    Effect<Action> reduce(State& state, const Action& action) const {
      if (const auto* r = std::get_if<Probe::record>(&action)) {
        state.log.push_back(r->text);
        return Effect<Action>::none();
      }
      return Effect<Action>::run([](Send<Action> send) {
        // Takes its own copy of send. The body then stays in its sleep, so the action is sent
        // while the effect still runs and is not dropped as too late.
        std::jthread teller([send] {
          std::this_thread::sleep_for(50ms);
          send(Probe::record{"told"});
        });
        // Heard until cancelled, which ends the sleep (the teller is joined
        // however the body ends).
        dependency<ContinuousClockKey>()->sleep(Clock::Duration::max());
      });
    }
  };
  TestStore<Teller> store(Probe::State{});
  auto task = store.send(Probe::stop{});
  store.receive(Probe::record{"told"}, logs("told"));
  // The effect sleeps without an end, so it has to be cancelled before finish.
  task.cancel();
  store.finish();
}

TEST(EffectTests, CancellingTheHandleOfASendCancelsThatActionsEffects) {
  TestStore<Probe> store(Probe::State{});
  auto task = store.send(Probe::startCancellable{});
  // No time has passed, so the effect is still in its 5 second sleep. Cancelling through the
  // handle needs no id and no stop action.
  EXPECT_TRUE(task.isActive());
  task.cancel();
  EXPECT_FALSE(task.isActive());
  store.advance(10s);
  store.finish();
}

// An effect that follows a stream: each value becomes an action, in order;
// cancelling the effect ends the stream; what its handler throws is an issue.
TEST(EffectTests, AnEffectFollowingAStreamSendsEachValueAndCancellingItEndsTheStream) {
  struct Follower {
    using State = Probe::State;
    using Action = Probe::Action;
    AsyncStream<int> values;
    // Starting, stopping and logging share one reducer, and the effect carries the work id so that
    // stop can end it. A negative value makes the handler throw, which gives the last part of the
    // test its failure.
    Effect<Action> reduce(State& state, const Action& action) const {
      if (std::holds_alternative<Probe::startCancellable>(action)) {
        return eachValueEffect<Action>(values, [](int value, const Send<Action>& send) {
                 if (value < 0) throw std::runtime_error("a negative value");
                 send(Probe::record{std::to_string(value)});
               })
            .cancellable(Probe::CancelID::work);
      }
      if (std::holds_alternative<Probe::stop>(action)) return Effect<Action>::cancel(Probe::CancelID::work);
      if (const auto* r = std::get_if<Probe::record>(&action)) state.log.push_back(r->text);
      return Effect<Action>::none();
    }
  };
  auto [values, input] = AsyncStream<int>::makeStream();
  // Atomic because the termination callback may run on a thread other than the test's.
  std::atomic<bool> ended{false};
  input.onTermination([&](AsyncStreamTermination) { ended = true; });
  {
    TestStore<Follower> store(Probe::State{}, Follower{values});
    store.send(Probe::startCancellable{});
    input.yield(1);
    input.yield(2);
    store.receive(Probe::record{"1"}, logs("1"));
    store.receive(Probe::record{"2"}, logs("2"));
    // Sent after the first two were received, to show that the effect goes on listening once it
    // has caught up.
    input.yield(3);
    store.receive(Probe::record{"3"}, logs("3"));
    EXPECT_FALSE(ended.load());
    store.send(Probe::stop{});
    store.finish();
    EXPECT_TRUE(ended.load());
    // A value offered after the end is refused, and the result tells the sender so.
    EXPECT_EQ(input.yield(4), AsyncStreamYieldResult::terminated);
  }
  auto [more, moreInput] = AsyncStream<int>::makeStream();
  TestStore<Follower> store(Probe::State{}, Follower{more});
  store.send(Probe::startCancellable{});
  // Has to be in place before the value is yielded and stay until finish, since the handler throws
  // while the effect runs.
  ExpectedIssues issues("a negative value");
  moreInput.yield(-1);
  // Returns without a stop being sent, and the stream is terminated from the reading side although
  // its input never ended it.
  store.finish();  // the error ended the effect
  EXPECT_EQ(issues.matched(), 1);
  EXPECT_TRUE(moreInput.isTerminated());
}

}  // namespace
}  // namespace pelora
