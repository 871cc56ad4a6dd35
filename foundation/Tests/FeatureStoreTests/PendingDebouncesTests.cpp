// Debounces carried out early: a store whose dependencies list its waiting
// debounces starts their effects when the list is flushed.
#include <gtest/gtest.h>

#include <vector>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/PendingDebounces.h"
#include "FeatureStore/Store.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;

// Keeps each debounced value in order instead of only the latest, so an effect started twice would
// show as an extra entry.
struct Slider {
  struct State {
    std::vector<double> written;
    PELORA_RECORD(State, written)
  };
  struct changed {
    double value = 0;
    PELORA_CASE(changed, "changed", value)
  };
  struct changedDebounced {
    double value = 0;
    PELORA_CASE(changedDebounced, "changedDebounced", value)
  };
  struct reset {
    PELORA_EMPTY_CASE(reset, "reset")
  };
  using Action = std::variant<changed, changedDebounced, reset>;
  enum class CancelID { debounce };

  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* c = std::get_if<changed>(&action))
      return Effect<Action>::send(changedDebounced{c->value}).debounce(CancelID::debounce, 500ms);
    if (const auto* d = std::get_if<changedDebounced>(&action)) state.written.push_back(d->value);
    // Uses the same ID as the debounce above, so it withdraws the value still waiting.
    if (std::holds_alternative<reset>(action)) return Effect<Action>::cancel(CancelID::debounce);
    return Effect<Action>::none();
  }
};

class PendingDebouncesTest : public ::testing::Test {
 protected:
  std::shared_ptr<PendingDebounces> pending = std::make_shared<PendingDebounces>();
  // This cast and the one for the clock give null if the dependency is of another type. The tests
  // use both pointers unchecked, so they rely on the test versions being in place by default.
  std::shared_ptr<TestScheduler> queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  std::shared_ptr<TestClock> clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  // Declared after `pending` on purpose: members are built in this order and destroyed in reverse,
  // so the list exists when the store is set up and outlives it.
  Store<Slider> store{Slider::State{}, Slider{}, [this](DependencyValues& v) { v.set<PendingDebouncesKey>(pending); }};

  // Lets the debounce's time run out and what it sends arrive.
  void runOut() {
    // Moves the test clock first, then empties the main queue in a loop, since running one piece
    // of work can queue another.
    clock->advance(500ms);
    while (queue->waitForPending(100ms)) queue->advance();
  }
  const std::vector<double>& written() const { return store.state().written; }
};

TEST_F(PendingDebouncesTest, AFlushStartsTheWaitingEffectNowOnceWithItsLatestValue) {
  store.send(Slider::changed{0.2});
  store.send(Slider::changed{0.3});
  EXPECT_EQ(pending->count(), 1u);  // the newer debounce replaced the first
  EXPECT_EQ(pending->flush(), 1u);
  EXPECT_EQ(written(), (std::vector<double>{0.3}));  // reduced before flush returned
  EXPECT_EQ(pending->count(), 0u);

  // The flushed debounce's time still runs out here, and it must not write 0.3 a second time.
  runOut();
  EXPECT_EQ(written(), (std::vector<double>{0.3}));
  EXPECT_EQ(pending->flush(), 0u);
}

TEST_F(PendingDebouncesTest, ACancelledDebounceIsNotStartedByAFlush) {
  store.send(Slider::changed{0.2});
  store.send(Slider::reset{});
  EXPECT_EQ(pending->count(), 0u);
  EXPECT_EQ(pending->flush(), 0u);
  // An empty list alone would not prove the cancel; letting the time pass shows that nothing
  // arrives late either.
  runOut();
  EXPECT_TRUE(written().empty());
}

TEST_F(PendingDebouncesTest, AFlushAfterTheTimeRanOutStartsNothingTwice) {
  // Its end not yet taken off the main queue: the flush starts it, the end
  // then finds it started.
  store.send(Slider::changed{0.4});
  // The debounce must already be sleeping on the clock before it is advanced. Otherwise the 500 ms
  // could pass before the sleep begins, and it would never end.
  clock->waitForSleepers(1);
  clock->advance(500ms);
  ASSERT_TRUE(queue->waitForPending(5s));
  EXPECT_EQ(pending->flush(), 1u);
  EXPECT_EQ(written(), (std::vector<double>{0.4}));
  // Runs the end that was waiting on the queue. The list of written values stays at one entry,
  // because the flush has already started the effect.
  queue->advance();
  EXPECT_EQ(written(), (std::vector<double>{0.4}));

  // Its end taken: nothing waits any more.
  store.send(Slider::changed{0.5});
  clock->waitForSleepers(1);
  clock->advance(500ms);
  // The write may need more than one turn of the queue, so this goes on until the second value is
  // there. The assertion ends the test if nothing comes, instead of looping for ever.
  while (written().size() < 2) {
    ASSERT_TRUE(queue->waitForPending(5s));
    queue->advance();
  }
  EXPECT_EQ(written(), (std::vector<double>{0.4, 0.5}));
  EXPECT_EQ(pending->flush(), 0u);
  EXPECT_EQ(written(), (std::vector<double>{0.4, 0.5}));
}

// A second store uses the same list as the fixture's. Leaving the inner scope destroys it while
// its debounce waits, and the entry must go with it, so that a later flush finds nothing to start.
TEST_F(PendingDebouncesTest, AStoreGoneCancelsWhatItsDebouncesHold) {
  {
    Store<Slider> other(Slider::State{}, Slider{}, [this](DependencyValues& v) { v.set<PendingDebouncesKey>(pending); });
    other.send(Slider::changed{0.7});
    EXPECT_EQ(pending->count(), 1u);
  }
  EXPECT_EQ(pending->count(), 0u);
  EXPECT_EQ(pending->flush(), 0u);
}

}  // namespace
}  // namespace pelora
