/*
 * Gives one thread at a time the use of an actor. A per-thread pointer names the actor held, while
 * busy_ and a queue of waiters, both under the mutex, settle who enters next.
 */
#include "Concurrency/Actor.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {
thread_local Actor* currentActor = nullptr;
}

Actor* Actor::current() noexcept { return currentActor; }

void Actor::assertIsolated(std::source_location location) const {
  if (!isIsolated()) reportIssue("Actor-isolated state used outside the actor", location);
}

// The previous actor is left before the new one is entered, so two actors visiting each other do
// not deadlock. Others may change the previous actor's state during the visit.
Actor::Visit::Visit(Actor& actor) : actor(actor), previous(currentActor) {
  if (previous != nullptr) {
    previous->leave();
    currentActor = nullptr;
  }
  actor.enter();
  currentActor = &actor;
}

Actor::Visit::~Visit() {
  actor.leave();
  currentActor = nullptr;
  if (previous != nullptr) {
    previous->enter();
    currentActor = previous;
  }
}

void Actor::enter() {
  std::unique_lock lock(mutex_);
  if (!busy_) {
    busy_ = true;
    return;
  }
  detail::Waiter waiter;
  entrants_.push_back(&waiter);
  // Entering is not cancellable: `leave` hands the actor over directly, so
  // when this returns the actor is ours.
  waiter.wait(lock);
}

// busy_ is cleared only when no queued waiter accepts the wake-up, so a newcomer cannot overtake
// the one chosen.
void Actor::leave() {
  std::lock_guard lock(mutex_);
  while (!entrants_.empty()) {
    auto* next = entrants_.front();
    entrants_.pop_front();
    if (next->wake()) return;  // busy_ stays set: the actor passes to `next`
  }
  busy_ = false;
}

// Pass the result to returnAfterWait; null means no actor was held.
Actor* Actor::leaveForWait() noexcept {
  Actor* actor = currentActor;
  if (actor != nullptr) {
    actor->leave();
    currentActor = nullptr;
  }
  return actor;
}

void Actor::returnAfterWait(Actor* actor) {
  if (actor == nullptr) return;
  actor->enter();
  currentActor = actor;
}

}  // namespace pelora
