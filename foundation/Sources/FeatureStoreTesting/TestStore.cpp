/*
 * Runs a feature's effects for a test store and turns what they leave behind into test failures.
 * Effects run on a serial executor and a manual main queue; the actions they send are queued in
 * received_ with a description and an origin, and the typed store reduces them later. Settling is
 * the hinge: a step starts its effect, settles, and only then compares state, so the checks see a
 * store at rest. Shared values follow a fixed order within a step: prepare, let the expectation
 * write, ask what was written or changed, then check, which empties the set of changed boxes.
 */
#include "FeatureStoreTesting/TestStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "SharedState/Shared.h"

namespace pelora::detail {
namespace {

std::string describeLocation(const std::source_location& location) {
  return std::string(location.file_name()) + ":" + std::to_string(location.line());
}

}  // namespace

// The failure is non-fatal: the test goes on after it, so a caller that cannot continue must
// return by itself, as advanceClock does.
void testStoreFailure(const std::string& message, std::source_location location) {
  ADD_FAILURE_AT(location.file_name(), static_cast<int>(location.line())) << message;
}

TestStoreCore::TestStoreCore(DependencyValues dependencies) : dependencies_(std::move(dependencies)) {
  // A main queue of its own unless the test gave one, so draining it runs
  // only this store's work.
  if (dependencies_.isOverridden<MainQueueKey>())
    mainQueue_ = std::dynamic_pointer_cast<TestScheduler>(dependencies_.get<MainQueueKey>());
  // Also reached when the test's override is not a TestScheduler: the cast gives null and a fresh
  // queue replaces the override.
  if (!mainQueue_) {
    mainQueue_ = TestScheduler::make();
    // Written back so that code run under these dependencies schedules on the same queue that the
    // drain below advances.
    dependencies_.set<MainQueueKey>(mainQueue_);
  }
  references_ = dependencies_.get<SharedReferencesKey>();
  // The step's own timeout, the one its failure names: the executor once
  // kept a second of its own, which a loaded machine can take to schedule a
  // short body.
  executor_ = std::make_shared<SerialTestExecutor>(timeout_);
  runtime_ = EffectRuntime::make(mainQueue_,
                                 [this](std::any action, const EffectOrigin& origin) {
                                   // Described before the move on the next line empties the
                                   // action.
                                   std::string description = describe_ ? describe_(action) : std::string("(action)");
                                   received_.push_back(Received{std::move(action), std::move(description),
                                                                std::make_shared<const EffectOrigin>(origin)});
                                 },
                                 executor_);
  // The executor keeps the drain and the runtime is given the executor, so a strong pointer here
  // could make the two keep each other alive.
  std::weak_ptr<EffectRuntime> weakRuntime = runtime_;
  auto queue = mainQueue_;
  executor_->setDrain([weakRuntime, queue] {
    auto runtime = weakRuntime.lock();
    if (!runtime) return false;
    // Reports whether advancing the queue made the runtime run a job: a count of 4 before and 6
    // after gives true, 4 and 4 gives false.
    const auto before = runtime->jobsRun();
    queue->advance();
    return runtime->jobsRun() != before;
  });
}

TestStoreCore::~TestStoreCore() {
  runtime_->shutdown();
  // Let cancelled bodies reach their end before what they captured goes away.
  executor_->settleWithTimeout();
}

// Null when the continuousClock dependency is not a TestClock; advanceClock turns that into a
// failure.
std::shared_ptr<TestClock> TestStoreCore::clock() const {
  return std::dynamic_pointer_cast<TestClock>(dependencies_.get<ContinuousClockKey>());
}

// Starts the effect in the same context that reduceInContext gives a reducer. The returned task
// shares the slot, which is marked started only once it holds the handle.
StoreTask TestStoreCore::start(const EffectPtr& effect, EffectOrigin origin) {
  auto slot = std::make_shared<StoreTask::Slot>();
  withDependencies(dependencies_, [&] {
    withBlockingObserver(executor_, [&] { slot->handle = runtime_->start(effect, std::move(origin)); });
  });
  slot->started = true;
  return StoreTask(slot);
}

void TestStoreCore::settle(std::source_location location) {
  // A timeout recorded earlier counts too, even if this wait succeeds. Clearing it keeps later
  // settles from reporting it again.
  if (!executor_->settleWithTimeout() || executor_->timedOut()) {
    executor_->clearTimeout();
    testStoreFailure("An effect is still busy after " +
                         std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout_).count()) +
                         " ms without waiting at a clock, stream or limiter:" + describeRunning(),
                     location);
  }
}

void TestStoreCore::settleForReceive(std::source_location location) {
  settle(location);
  // Long enough for a loaded machine to schedule the sending thread, short
  // enough that an action that never comes fails soon.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // With no effect running there is nobody left to send, so this returns at once. The deadline is
  // looked at only between settles, and each settle may itself last up to timeout_, so the whole
  // wait can exceed five seconds.
  while (received_.empty() && !runtime_->running().empty()) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    // Jobs due later on the test clock stay pending: wait for a new one then.
    if (mainQueue_->pendingCount() == 0) {
      if (!mainQueue_->waitForPending(deadline - now)) break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Needed for progress: settling drains the main queue, and the loop condition looks at
    // received_.
    settle(location);
  }
}

// Each entry begins with a line break, so the result can be appended straight to a message; it is
// empty when nothing runs.
std::string TestStoreCore::describeRunning() const {
  std::string out;
  for (const auto& origin : runtime_->running())
    out += "\n  an effect of " + origin->action + " (sent at " + describeLocation(origin->location) + ")";
  return out;
}

// Does not wait for the cancelled bodies to end; the caller settles afterwards.
void TestStoreCore::cancelEffects() { runtime_->cancelAll(); }

// The timeout is held twice, here for the failure text and in the executor for the waiting, so
// both must change together.
void TestStoreCore::setTimeout(std::chrono::nanoseconds timeout) {
  timeout_ = timeout;
  executor_->setTimeout(timeout);
}

void TestStoreCore::advanceClock(std::chrono::nanoseconds duration, std::source_location location) {
  auto testClock = clock();
  if (!testClock) {
    testStoreFailure("advance needs the continuousClock dependency to be a TestClock.", location);
    return;
  }
  // Bodies must reach their sleeps before the clock moves: one that began a 500 ms sleep only
  // after a 500 ms advance would still have the full 500 ms to wait.
  settle(location);
  testClock->advance(duration);
  settle(location);
}

// Clears old marks so that only writes of the coming expectation count. If a value went from 1 to
// 3, an exhaustive expectation still starts from 1 and must write 3; otherwise it starts from 3.
void TestStoreCore::prepareSharedAssertions(bool exhaustive) {
  for (const auto& box : references_->changedBoxes()) {
    std::lock_guard lock(box->mutex);
    box->asserted = false;
    if (!exhaustive) box->alignSnapshot();
  }
}

// Lets an expectation that writes only shared values count as having changed something.
bool TestStoreCore::sharedAssertionsMade() {
  for (const auto& box : references_->changedBoxes()) {
    std::lock_guard lock(box->mutex);
    if (box->asserted) return true;
  }
  return false;
}

// Must be asked before checkSharedChanges, which takes the changed boxes away.
bool TestStoreCore::sharedChanged() { return !references_->changedBoxes().empty(); }

void TestStoreCore::checkSharedChanges(bool exhaustive, std::source_location location) {
  for (const auto& box : references_->takeChangedBoxes()) {
    DiffLines lines;
    bool asserted;
    {
      std::lock_guard lock(box->mutex);
      asserted = box->asserted;
      box->asserted = false;
      // A change nobody asserted is dropped in silence when not exhaustive: lines stays empty and
      // the loop moves on.
      if (exhaustive || asserted)
        lines = box->settleSnapshot();
      else
        box->dropSnapshot();
    }
    if (lines.empty()) continue;
    std::string message = asserted ? "The shared value " + box->description() +
                                         " does not match expectation (expected \u2192 actual):"
                                   : "The shared value " + box->description() +
                                         " changed, but the change was not asserted (expected \u2192 actual):";
    for (const auto& line : lines) message += "\n  " + line;
    testStoreFailure(message, location);
  }
}

void TestStoreCore::finish(bool exhaustive, std::source_location location) {
  // Settling first gives effects that are about to end the chance to do so, so they are not
  // reported as still running.
  settle(location);
  if (exhaustive) {
    for (const auto& item : received_) {
      testStoreFailure("An action was received but never asserted: " + item.description + " (sent by an effect of " +
                           item.origin->action + " at " + describeLocation(item.origin->location) + ")",
                       location);
    }
    for (const auto& origin : runtime_->running()) {
      testStoreFailure("An effect of " + origin->action + " (sent at " + describeLocation(origin->location) +
                           ") is still running. Let it finish, cancel it, or skip in-flight effects before the test "
                           "ends.",
                       location);
    }
  }
  received_.clear();
  runtime_->cancelAll();
  settle(location);
}

// Only reports: the caller then reduces the waiting actions and goes on with its send.
void TestStoreCore::reportUnhandledReceived(std::source_location location) const {
  std::string message =
      "Must handle " + std::to_string(received_.size()) + " received action(s) before sending an action:";
  for (const auto& item : received_) message += "\n  " + item.description;
  testStoreFailure(message, location);
}

void TestStoreCore::reportStateMismatch(bool expected, const DiffLines& differences, std::source_location location) {
  std::string message = expected ? "A state change does not match expectation (expected \u2192 actual):"
                                 : "State was not expected to change, but a change occurred (expected \u2192 actual):";
  for (const auto& line : differences) message += "\n  " + line;
  testStoreFailure(message, location);
}

void TestStoreCore::reportExpectationChangedNothing(std::source_location location) {
  testStoreFailure(
      "Expected state to change, but no change occurred: the expectation changed nothing. Leave it out when no "
      "change is expected.",
      location);
}

void TestStoreCore::reportNothingReceived(const std::string& description, std::source_location location) const {
  std::string message = "Expected to receive " + description + ", but received none.";
  std::string running = describeRunning();
  if (!running.empty()) message += " Effects still running:" + running;
  testStoreFailure(message, location);
}

// The differences are empty when the caller matched by predicate or case, as there is no expected
// value to compare with.
void TestStoreCore::reportUnexpectedReceived(const std::string& description, const Received& item,
                                             const DiffLines& differences, std::source_location location) {
  std::string message =
      "Received an unexpected action. Expected " + description + ", received " + item.description + ".";
  for (const auto& line : differences) message += "\n  " + line;
  testStoreFailure(message, location);
}

// Reached only with exhaustivity off, after every queued action was tried and reduced; an
// exhaustive receive stops at the first mismatch.
void TestStoreCore::reportNoneMatched(const std::string& description, std::source_location location) {
  testStoreFailure("Expected to receive " + description + ", but no received action matched.", location);
}

}  // namespace pelora::detail
