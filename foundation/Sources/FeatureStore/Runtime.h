// The interpreter of effects shared by Store and TestStore. Internal: feature
// code uses Store and TestStore.
//
// Runs on the main thread (the thread that owns the store): effects start
// there, actions that running effects send come back there through the main
// queue, and cancellation happens there. Bodies of `run` effects execute as
// tasks on the pool.
#pragma once

#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Concurrency/Blocking.h"
#include "FeatureStore/Effect.h"

namespace pelora::detail {

// What started an effect: the action and where it was sent (for test reports).
struct EffectOrigin {
  std::string action;
  std::source_location location;
};

// Runs the effect bodies of a test store one at a time. Bodies start in the
// order their effects started; a body gives the baton up whenever it waits at
// an instrumented point (a clock's sleep, a stream, a limiter, a task's
// value), so what effects send arrives in a deterministic order, and the
// test thread can wait until every body waits or has ended.
class SerialTestExecutor final : public BlockingObserver, public std::enable_shared_from_this<SerialTestExecutor> {
 public:
  explicit SerialTestExecutor(std::chrono::steady_clock::duration timeout) : timeout_(timeout) {}
  void setTimeout(std::chrono::steady_clock::duration timeout) {
    std::lock_guard lock(mutex_);
    timeout_ = timeout;
  }

  // Runs before settling checks whether work is idle: drains the main queue,
  // answering whether it ran anything.
  void setDrain(std::function<bool()> drain) { drain_ = std::move(drain); }

  // Waits until no body can run and the main queue is empty. Answers false
  // (and remembers it) when a body is still busy after the timeout.
  bool settleWithTimeout();
  bool timedOut() const;
  void clearTimeout();

  // Effect bodies call this first, with the number given at their start.
  void waitForTurn(std::uint64_t ticket);
  std::uint64_t takeTicket() { return nextTicket_++; }

  void workWillRun() noexcept override;
  void workDidStart() noexcept override;
  void workDidStop() noexcept override;
  void settle() override { settleWithTimeout(); }

 private:
  std::chrono::steady_clock::duration timeout_;
  std::function<bool()> drain_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int runnable_ = 0;
  bool batonHeld_ = false;
  bool timedOut_ = false;
  std::thread::id batonHolder_;
  std::uint64_t nextToStart_ = 0;
  std::atomic<std::uint64_t> nextTicket_{0};
};

// See `waitForCancelledEffects`.
bool waitForCancelledEffectBodies(std::chrono::milliseconds timeout);

class EffectRuntime : public std::enable_shared_from_this<EffectRuntime> {
 public:
  using Deliver = std::function<void(std::any action, const EffectOrigin& origin)>;

  struct Group;
  struct Leaf;
  struct Gate;

  // A handle on the effects one action started.
  class Handle {
   public:
    Handle() = default;
    Handle(std::weak_ptr<EffectRuntime> runtime, std::shared_ptr<Group> group)
        : runtime_(std::move(runtime)), group_(std::move(group)) {}
    void cancel() const;
    bool isActive() const;

   private:
    std::weak_ptr<EffectRuntime> runtime_;
    std::shared_ptr<Group> group_;
  };

  static std::shared_ptr<EffectRuntime> make(std::shared_ptr<Scheduler> mainQueue, Deliver deliver,
                                             std::shared_ptr<SerialTestExecutor> executor = nullptr);
  ~EffectRuntime();

  // Starts an effect; its `send` actions are delivered before this returns.
  Handle start(const EffectPtr& effect, EffectOrigin origin);
  // Cancels every running effect and drops whatever they send later.
  void shutdown();

  // The origins of the effects still running (cancelled ones excluded).
  std::vector<std::shared_ptr<const EffectOrigin>> running() const;
  // Cancels every running effect, keeping the runtime usable.
  void cancelAll();
  // How many of this runtime's main-queue jobs have run (tests use it to
  // tell whether draining the main queue did anything).
  std::uint64_t jobsRun() const { return jobsRunCounter_->load(); }

 private:
  struct StartContext;
  EffectRuntime(std::shared_ptr<Scheduler> mainQueue, Deliver deliver, std::shared_ptr<SerialTestExecutor> executor);

  void start(const EffectPtr& node, const StartContext& context, std::function<void()> onDone);
  void startLeaf(RunBody body, const EffectNode& node, const StartContext& context, std::function<void()> onDone);
  void startConcatenation(std::shared_ptr<const std::vector<EffectPtr>> steps, std::size_t index,
                          StartContext context, std::function<void()> onDone);
  void startDebounce(const EffectPtr& node, const StartContext& context, std::function<void()> onDone);
  void deliverThroughGates(std::any action, std::shared_ptr<const std::vector<std::shared_ptr<Gate>>> gates,
                           std::size_t remaining, std::shared_ptr<const EffectOrigin> origin);
  void leafFinished(const std::shared_ptr<Leaf>& leaf);
  void cancelLeaf(const std::shared_ptr<Leaf>& leaf);
  void cancelGroup(const std::shared_ptr<Group>& group);
  void cancelID(const AnyID& id, const ScopePath& path);
  void cancelPath(const ScopePath& path);
  // Makes a group live (listed, and indexed by its id) and answers it.
  std::shared_ptr<Group> addGroup(std::shared_ptr<Group> group);
  void removeGroup(const std::shared_ptr<Group>& group);
  std::shared_ptr<Gate> gateFor(const EffectNode& node);
  void post(std::function<void()> job);

  std::shared_ptr<Scheduler> mainQueue_;
  Deliver deliver_;
  std::shared_ptr<SerialTestExecutor> executor_;
  bool shutDown_ = false;
  std::shared_ptr<std::atomic<std::uint64_t>> jobsRunCounter_;
  // Live effects in the order they started. Each group lists its own live
  // leaves, and groups with a cancellation id are indexed by it, so that
  // cancelling an id costs in proportion to the effects it cancels, however
  // many others run.
  std::list<std::shared_ptr<Leaf>> leaves_;
  std::list<std::shared_ptr<Group>> groups_;
  std::unordered_map<AnyID, std::list<std::shared_ptr<Group>>, AnyIDHash> groupsByID_;
  std::unordered_map<AnyID, std::vector<std::shared_ptr<Gate>>, AnyIDHash> gatesByID_;
};

}  // namespace pelora::detail
