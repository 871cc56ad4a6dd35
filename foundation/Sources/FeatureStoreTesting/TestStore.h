// TestStore: drives one feature without a window and checks every step.
//
//   TestStore<SliderFeature> store(SliderFeature::State{...});
//   store.send(SliderFeature::currentValueChanged{0.2}, [](auto& s) { s.debouncingValue = 0.2; });
//   store.advance(500ms);
//   store.receive(SliderFeature::currentValueChangedDebounced{0.2}, [](auto& s) { s.debouncingValue.reset(); });
//
// Runs with the test dependencies (and the test clock, which `advance`
// moves), on a manual main queue of its own. After each `send` and `receive`
// the state must be exactly what `expect` makes of a copy of the previous
// state: a mismatch prints a diff of the fields. Shared values changed in a
// step are asserted the same way: write the expected values through them in
// `expect`. Actions that effects send wait until `receive` takes them: they
// are reduced only then. Effect bodies run on pool threads, one at a time and
// in the order they started; each waits at instrumented points (a clock's
// sleep, a stream, a limiter), so what they send arrives in a deterministic
// order. A body still busy after ten seconds fails the step: long enough
// for a loaded machine to finish a short body, short enough to name a hung
// one.
//
// Failures go to GoogleTest at the caller's line: an unasserted or
// mismatched change, an expectation that changes nothing, a send while
// received actions wait, and at `finish` (or destruction) an action never
// received or an effect still running (named by the action and line that
// started it). With exhaustivity off, only what `expect` asserts is checked
// and unmatched received actions are skipped.
#pragma once

#include <any>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

#include "Clocks/Clock.h"
#include "Dumping/Dump.h"
#include "FeatureStore/Store.h"
#include "SharedState/SharedReferences.h"
#include "TestSupport/CommonAssertions.h"

namespace pelora {

enum class Exhaustivity { on, off };

namespace detail {

// Reports a test failure at `location` (GoogleTest's ADD_FAILURE_AT).
void testStoreFailure(const std::string& message, std::source_location location);

class TestStoreCore {
 public:
  struct Received {
    std::any action;
    std::string description;
    std::shared_ptr<const EffectOrigin> origin;
  };

  explicit TestStoreCore(DependencyValues dependencies);
  ~TestStoreCore();
  TestStoreCore(const TestStoreCore&) = delete;
  TestStoreCore& operator=(const TestStoreCore&) = delete;

  const DependencyValues& dependencies() const { return dependencies_; }
  std::shared_ptr<TestClock> clock() const;

  // Runs `body` as the store does a reducer: with its dependencies and
  // watching the work it starts.
  template <class F>
  decltype(auto) reduceInContext(F&& body) {
    return withDependencies(dependencies_, [&]() -> decltype(auto) { return withBlockingObserver(executor_, body); });
  }
  StoreTask start(const EffectPtr& effect, EffectOrigin origin);

  // Waits until effects are idle and the main queue is drained; a body
  // still busy after the timeout fails the step.
  void settle(std::source_location location);
  // Settles, then, while nothing was received and effects still run, waits
  // a while for one of them to send from a thread of its own (an observer
  // an effect registered is told on the thread that made the change): a
  // `receive` right after that change otherwise races the send.
  void settleForReceive(std::source_location location);
  std::deque<Received>& received() { return received_; }
  std::string describeRunning() const;
  void cancelEffects();
  void setTimeout(std::chrono::nanoseconds timeout);
  void advanceClock(std::chrono::nanoseconds duration, std::source_location location);

  // Shared values: before an expectation (non-exhaustive: start from the
  // live values), whether the expectation wrote any, and the final check.
  void prepareSharedAssertions(bool exhaustive);
  bool sharedAssertionsMade();
  bool sharedChanged();
  void checkSharedChanges(bool exhaustive, std::source_location location);

  // The end of the test: reports what was not received and what still runs.
  void finish(bool exhaustive, std::source_location location);

  // The failures of a step, the same for every feature.
  void reportUnhandledReceived(std::source_location location) const;
  static void reportStateMismatch(bool expected, const DiffLines& differences, std::source_location location);
  static void reportExpectationChangedNothing(std::source_location location);
  void reportNothingReceived(const std::string& description, std::source_location location) const;
  static void reportUnexpectedReceived(const std::string& description, const Received& item,
                                       const DiffLines& differences, std::source_location location);
  static void reportNoneMatched(const std::string& description, std::source_location location);
  void setDescribe(std::function<std::string(const std::any&)> describe) { describe_ = std::move(describe); }

 private:
  DependencyValues dependencies_;
  std::shared_ptr<TestScheduler> mainQueue_;
  std::shared_ptr<SerialTestExecutor> executor_;
  std::shared_ptr<EffectRuntime> runtime_;
  std::shared_ptr<SharedReferences> references_;
  std::deque<Received> received_;
  std::function<std::string(const std::any&)> describe_;
  std::chrono::nanoseconds timeout_ = std::chrono::seconds(10);
};

}  // namespace detail

template <class F>
class TestStore {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  using Expect = std::function<void(State&)>;

  explicit TestStore(State initial, F feature = F{}, std::function<void(DependencyValues&)> prepare = {},
                     std::source_location location = std::source_location::current())
      : state_(std::move(initial)),
        feature_(std::move(feature)),
        core_(makeDependencies(std::move(prepare))),
        location_(location) {
    core_.setDescribe([](const std::any& action) { return dumpValue(std::any_cast<const Action&>(action)); });
  }
  ~TestStore() { finish(location_); }
  TestStore(const TestStore&) = delete;
  TestStore& operator=(const TestStore&) = delete;

  const State& state() const { return state_; }
  const DependencyValues& dependencies() const { return core_.dependencies(); }
  // The test clock the store's effects sleep on.
  std::shared_ptr<TestClock> clock() const { return core_.clock(); }
  Exhaustivity exhaustivity() const { return exhaustivity_; }
  void setExhaustivity(Exhaustivity exhaustivity) { exhaustivity_ = exhaustivity; }
  // How long a step waits for busy effect bodies (ten seconds unless set).
  template <class Rep, class Period>
  void setTimeout(std::chrono::duration<Rep, Period> timeout) {
    core_.setTimeout(std::chrono::duration_cast<std::chrono::nanoseconds>(timeout));
  }

  // Sends an action; `expect` turns the previous state into the expected one.
  StoreTask send(Action action, Expect expect = {}, std::source_location location = std::source_location::current()) {
    core_.settle(location);
    if (!core_.received().empty()) {
      if (exhaustive()) core_.reportUnhandledReceived(location);
      skipReceived(location);
    }
    return step(std::move(action), expect, location);
  }

  // Takes the next action an effect sent, which must equal `expected`.
  void receive(Action expected, Expect expect = {}, std::source_location location = std::source_location::current()) {
    receiveMatching([&](const Action& action) { return action == expected; }, dumpValue(expected), &expected, expect,
                    location);
  }
  // Takes the next action an effect sent, which must satisfy `matches`.
  void receive(std::function<bool(const Action&)> matches, Expect expect = {},
               std::source_location location = std::source_location::current()) {
    receiveMatching(matches, "an action matching the predicate", nullptr, expect, location);
  }
  // Takes the next action an effect sent, which must be of case `Case`.
  template <class Case>
  void receive(Expect expect = {}, std::source_location location = std::source_location::current()) {
    receiveMatching([](const Action& action) { return std::holds_alternative<Case>(action); },
                    "an action of case " + shortTypeName(typeid(Case)), nullptr, expect, location);
  }

  // Moves the test clock forward, letting effects run at each deadline.
  template <class Rep, class Period>
  void advance(std::chrono::duration<Rep, Period> duration,
               std::source_location location = std::source_location::current()) {
    core_.advanceClock(std::chrono::duration_cast<std::chrono::nanoseconds>(duration), location);
  }

  // Reduces the actions received so far without asserting them.
  void skipReceivedActions(std::source_location location = std::source_location::current()) {
    core_.settle(location);
    skipReceived(location);
  }
  // Cancels the effects still running.
  void skipInFlightEffects(std::source_location location = std::source_location::current()) {
    core_.cancelEffects();
    core_.settle(location);
  }

  // Asserts that nothing is left: no received action, no running effect.
  void finish(std::source_location location = std::source_location::current()) {
    if (finished_) return;
    finished_ = true;
    core_.finish(exhaustive(), location);
  }

 private:
  bool exhaustive() const { return exhaustivity_ == Exhaustivity::on; }

  static DependencyValues makeDependencies(std::function<void(DependencyValues&)> prepare) {
    auto values = DependencyValues::current();
    values.setContext(DependencyContext::test);
    if (prepare) prepare(values);
    return values;
  }

  StoreTask step(Action action, const Expect& expect, std::source_location location) {
    State before = state_;
    detail::EffectPtr effect = core_.reduceInContext([&] { return feature_.reduce(state_, action).node(); });
    StoreTask task = core_.start(effect, detail::EffectOrigin{dumpValue(action), location});
    core_.settle(location);
    check(before, expect, location);
    return task;
  }

  void check(const State& before, const Expect& expect, std::source_location location) {
    const bool isExhaustive = exhaustive();
    core_.prepareSharedAssertions(isExhaustive);
    State expected = isExhaustive ? before : state_;
    bool expectationChanged = false;
    if (expect) {
      State original = expected;
      {
        detail::SharedAssertionScope scope;
        expect(expected);
      }
      expectationChanged = !(expected == original) || core_.sharedAssertionsMade();
    }
    if (!(expected == state_)) {
      detail::TestStoreCore::reportStateMismatch(static_cast<bool>(expect), diffValues(expected, state_), location);
    } else if (expect && isExhaustive && !expectationChanged && !core_.sharedChanged()) {
      detail::TestStoreCore::reportExpectationChangedNothing(location);
    }
    core_.checkSharedChanges(isExhaustive, location);
  }

  void receiveMatching(const std::function<bool(const Action&)>& matches, const std::string& description,
                       const Action* expected, const Expect& expect, std::source_location location) {
    core_.settleForReceive(location);
    auto& received = core_.received();
    if (received.empty()) {
      core_.reportNothingReceived(description, location);
      return;
    }
    while (!received.empty()) {
      auto item = std::move(received.front());
      received.pop_front();
      const Action& action = std::any_cast<const Action&>(item.action);
      if (matches(action)) {
        step(action, expect, location);
        return;
      }
      if (exhaustive()) {
        detail::TestStoreCore::reportUnexpectedReceived(description, item,
                                                        expected ? diffValues(*expected, action) : DiffLines(),
                                                        location);
        step(action, expect, location);
        return;
      }
      reduceUnchecked(action, location);
    }
    detail::TestStoreCore::reportNoneMatched(description, location);
  }

  void reduceUnchecked(const Action& action, std::source_location location) {
    detail::EffectPtr effect = core_.reduceInContext([&] { return feature_.reduce(state_, action).node(); });
    core_.start(effect, detail::EffectOrigin{dumpValue(action), location});
    core_.settle(location);
  }

  void skipReceived(std::source_location location) {
    while (!core_.received().empty()) {
      auto item = std::move(core_.received().front());
      core_.received().pop_front();
      reduceUnchecked(std::any_cast<const Action&>(item.action), location);
    }
    core_.prepareSharedAssertions(false);
    core_.checkSharedChanges(false, location);
  }

  State state_;
  F feature_;
  detail::TestStoreCore core_;
  std::source_location location_;
  Exhaustivity exhaustivity_ = Exhaustivity::on;
  bool finished_ = false;
};

}  // namespace pelora
