/*
 * Queues each sent action with a slot, reduces the queue in order, starts each action's effects,
 * then runs one notification pass. While `sending_` or `notifying_` is set, a nested send only
 * joins the buffer, so reductions never nest and the running loop picks it up. `start` must come
 * before the first send, because draining uses the runtime it creates.
 */
#include "FeatureStore/Store.h"

#include <exception>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

void StoreTask::cancel() const {
  if (!slot_) return;
  // The action may still wait in the buffer with no effects to cancel; `drain` reads this flag
  // right after starting them.
  slot_->cancelRequested = true;
  slot_->handle.cancel();
}

bool waitForCancelledEffects(std::chrono::milliseconds timeout) {
  return detail::waitForCancelledEffectBodies(timeout);
}

// An action still waiting in the buffer counts as active.
bool StoreTask::isActive() const { return slot_ && (!slot_->started || slot_->handle.isActive()); }

namespace detail {

std::shared_ptr<const void> ownViewValue(void* value, void (*destroy)(void*) noexcept) {
  // One control block type for every value (a `void*` and a function
  // pointer); `destroy` runs also when allocating it fails.
  return std::shared_ptr<const void>(value, destroy);
}

StoreCore::StoreCore(DependencyValues dependencies, std::shared_ptr<Scheduler> mainQueue)
    : dependencies_(std::move(dependencies)),
      mainQueue_(std::move(mainQueue)),
      owner_(std::this_thread::get_id()),
      passScheduled_(std::make_shared<std::atomic<bool>>(false)) {}

StoreCore::~StoreCore() { shutdown(); }

void StoreCore::start() {
  // The core owns the runtime and the subscription, so a strong reference in their callbacks would
  // keep it alive through itself.
  std::weak_ptr<StoreCore> weak = weak_from_this();
  runtime_ = EffectRuntime::make(mainQueue_, [weak](std::any action, const EffectOrigin& origin) {
    if (auto self = weak.lock()) self->send(std::move(action), origin.location);
  });
  // Any write to a shared value may change what observers project.
  auto scheduled = passScheduled_;
  auto queue = mainQueue_;
  sharedSubscription_ = dependencies_.get<SharedReferencesKey>()->subscribe([weak, scheduled, queue] {
    // Writes made before the queued pass runs share it: three in a row enqueue one.
    if (scheduled->exchange(true)) return;
    queue->enqueue([weak, scheduled] {
      // Cleared before the pass, so that a write made during it can schedule another.
      scheduled->store(false);
      if (auto self = weak.lock(); self && !self->shutDown_ && !self->sending_ && !self->notifying_) {
        self->notifyObservers();
        // Actions sent by observers during this pass were only buffered.
        self->drain();
      }
    });
  });
}

void StoreCore::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  sharedSubscription_.reset();
  if (runtime_) runtime_->shutdown();
  buffer_.clear();
  observers_.clear();
}

StoreTask StoreCore::send(std::any action, std::source_location location) {
  if (shutDown_) return StoreTask();
  if (std::this_thread::get_id() != owner_) {
    reportIssue("An action was sent to a store off its main thread; it is sent on the main queue instead.", location);
    std::weak_ptr<StoreCore> weak = weak_from_this();
    mainQueue_->enqueue([weak, action = std::move(action), location]() mutable {
      if (auto self = weak.lock()) self->send(std::move(action), location);
    });
    // The queued send gets its own slot, so this empty task cannot cancel its effects.
    return StoreTask();
  }
  auto slot = std::make_shared<StoreTask::Slot>();
  buffer_.push_back(Pending{std::move(action), slot});
  if (!sending_ && !notifying_) drain();
  return StoreTask(slot);
}

void StoreCore::drain() {
  while (!buffer_.empty() && !shutDown_) {
    // If action A's effects send B while they start, the buffer grows to two and the inner loop
    // reaches B before the pass; an action sent by an observer takes another outer round.
    sending_ = true;
    // `send` effects deliver into the buffer while their action's effects start.
    for (std::size_t i = 0; i < buffer_.size() && !shutDown_; ++i) {
      // Moved out first, since a nested send may reallocate the buffer.
      Pending pending = std::move(buffer_[i]);
      EffectPtr effect;
      try {
        effect = withDependencies(dependencies_, [&] { return reduce(pending.action); });
      } catch (const std::exception& error) {
        reportIssue(std::string("A reducer threw; the action is dropped: ") + error.what());
      } catch (...) {
        reportIssue("A reducer threw an unknown exception; the action is dropped.");
      }
      pending.slot->handle = runtime_->start(effect, EffectOrigin{});
      pending.slot->started = true;
      if (pending.slot->cancelRequested) pending.slot->handle.cancel();
    }
    buffer_.clear();
    sending_ = false;
    if (shutDown_) return;
    notifyObservers();
  }
}

void StoreCore::notifyObservers() {
  notifying_ = true;
  // A copy, because a check may add observers; those wait for the next pass.
  auto observers = observers_;
  for (const auto& observer : observers) {
    if (!observer->alive || shutDown_) continue;
    // One faulty observer must not silence the others, nor the store: the
    // pass goes on, and later passes notify it again.
    try {
      observer->check();
    } catch (const std::exception& error) {
      reportIssue(std::string("A store observer threw; notifications go on: ") + error.what());
    } catch (...) {
      reportIssue("A store observer threw an unknown exception; notifications go on.");
    }
  }
  notifying_ = false;
  std::erase_if(observers_, [](const auto& observer) { return !observer->alive; });
}

ObservationToken StoreCore::addObserver(std::function<void()> check) {
  auto observer = std::make_shared<Observer>();
  observer->check = std::move(check);
  observers_.push_back(observer);
  std::weak_ptr<Observer> weak = observer;
  return ObservationToken([weak] {
    if (auto observer = weak.lock()) {
      // Only marked here: erasing waits for the end of a pass.
      observer->alive = false;
      observer->check = nullptr;
    }
  });
}

}  // namespace detail
}  // namespace pelora
