/*
 * Keeps database steps that were refused for a full disk or a lock, and tries them again one at a
 * time, in order, on a thread of its own. A step given to queue() is posted at once if nothing
 * waits; the writer asks admit() before running it and reports the outcome to finished(), which
 * ends the step or holds it. One mutex guards the state, and the post, abandon and observer
 * callbacks run with it released.
 */
#include "SQLiteUndo/RefusedSteps.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>

#include "Database/DatabaseError.h"
#include "URL/DiskRoom.h"

namespace pelora {

// Success and all other errors give nullopt, which finished() takes as the end of the step: only
// these two refusals are worth another try.
std::optional<WriteRefusal> writeRefusal(const std::exception_ptr& error) {
  if (!error) return std::nullopt;
  if (isNoRoomError(error)) return WriteRefusal::noRoom;
  if (isLockedError(error)) return WriteRefusal::locked;
  return std::nullopt;
}

std::string waitingStepsText(const WaitingSteps& waiting) {
  const bool one = waiting.names.size() == 1;
  const std::string what = one ? "\u201c" + waiting.names.front() + "\u201d waits to be saved"
                               : std::to_string(waiting.names.size()) + " edits wait to be saved";
  const std::string they = one ? "It is" : "They are";
  if (waiting.reason == WriteRefusal::noRoom)
    return what + ": the disk holding this project is full. " + they + " saved once there is room on it.";
  return what + ": another program is using this project\u2019s database. " + they +
         " saved once it lets go of it.";
}

bool isStepHeldBack(const std::exception_ptr& error) {
  if (!error) return false;
  try {
    std::rethrow_exception(error);
  } catch (const StepHeldBack&) {
    return true;
  } catch (...) {
    return false;
  }
}

RefusedSteps::RefusedSteps(std::string databasePath, Pauses pauses)
    : databasePath_(std::move(databasePath)), pauses_(pauses) {}

RefusedSteps::~RefusedSteps() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id())
    thread_.detach();
  else
    thread_.join();
}

// Needs the mutex held. The step being tried still counts as waiting and comes first, since run()
// took it from the front.
std::optional<WaitingSteps> RefusedSteps::waitingLocked() const {
  if (!reason_ || (held_.empty() && !trying_)) return std::nullopt;
  WaitingSteps waiting;
  waiting.reason = *reason_;
  if (trying_) waiting.names.push_back(trying_->name);
  for (const auto& step : held_) waiting.names.push_back(step.name);
  return waiting;
}

std::optional<WaitingSteps> RefusedSteps::waiting() const {
  std::lock_guard lock(mutex_);
  return waitingLocked();
}

// Takes a held lock and returns with it released, so callers must not touch the state afterwards.
// The observer gets a snapshot made under the lock and can call back into this object without
// deadlock.
void RefusedSteps::notify(std::unique_lock<std::mutex>& lock) {
  const auto observer = observer_;
  const auto waiting = waitingLocked();
  lock.unlock();
  wake_.notify_all();
  if (observer) observer(waiting);
}

void RefusedSteps::observe(std::function<void(const std::optional<WaitingSteps>&)> changed) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(changed);
}

void RefusedSteps::retryNow() {
  {
    std::lock_guard lock(mutex_);
    retryAsked_ = true;
  }
  wake_.notify_all();
}

void RefusedSteps::stopTrying() {
  std::deque<Step> left;
  std::exception_ptr refusal;
  {
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    left.swap(held_);
    refusal = lastRefusal_;
    // A step being tried is left to finished(), so the reason stays until that step ends.
    if (!trying_) reason_.reset();
    notify(lock);
  }
  for (auto& step : left)
    if (step.abandon) step.abandon(refusal ? refusal : std::make_exception_ptr(StepHeldBack()));
}

void RefusedSteps::queue(const UUID& key, std::string name, Post post, Abandon abandon) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    // Left by a quit: written now when the writer takes it, else it ends.
    lock.unlock();
    post();
    return;
  }
  if (!held_.empty() || trying_) {
    held_.push_back({key, std::move(name), std::move(post), std::move(abandon)});
    notify(lock);
    return;
  }
  // Recorded before posting: if finished() came first it would not know the key and would let a
  // refused step go.
  posted_.emplace(key, Step{key, std::move(name), post, std::move(abandon)});
  lock.unlock();
  post();
}

void RefusedSteps::admit(const UUID& key) const {
  std::lock_guard lock(mutex_);
  // Stops a step posted earlier from overtaking a refused one. With A and B both posted and A
  // refused, B throws here and finished() then queues it behind A. A retried step is no longer in
  // posted_ and passes.
  if (posted_.count(key) && (!held_.empty() || trying_)) throw StepHeldBack();
}

// Returns true when the step is over, whether it succeeded or failed for good, and false when it
// is held for another try.
bool RefusedSteps::finished(const UUID& key, const std::exception_ptr& error) {
  const auto refusal = writeRefusal(error);
  std::unique_lock lock(mutex_);
  const auto first = [&](WriteRefusal why) {
    return why == WriteRefusal::noRoom ? pauses_.forRoom : pauses_.forLock;
  };
  if (trying_ && trying_->key == key) {
    if (refusal && stopping_) {
      // Left by a quit: no further try, it ends with this refusal.
      trying_.reset();
      if (held_.empty()) reason_.reset();
      notify(lock);
      return true;
    }
    if (refusal) {
      lastRefusal_ = error;
      // This try answered a retry asked for while it ran.
      retryAsked_ = false;
      // Goes back to the front, so later steps cannot pass it.
      held_.push_front(std::move(*trying_));
      trying_.reset();
      const auto longest = *refusal == WriteRefusal::noRoom ? pauses_.longestForRoom : pauses_.longestForLock;
      // With a first pause of 1 s and a longest of 5 s, repeated refusals for one reason wait 1,
      // 2, 4 and then 5 s. A new reason starts from its own first pause.
      pause_ = reason_ == refusal ? std::min(longest, pause_ * 2) : first(*refusal);
      reason_ = refusal;
      notify(lock);
      return false;
    }
    trying_.reset();
    // Through: the next that waits goes at once.
    pause_ = std::chrono::milliseconds(0);
    if (held_.empty()) reason_.reset();
    notify(lock);
    return true;
  }
  const auto found = posted_.find(key);
  if (found == posted_.end()) return true;
  Step step = std::move(found->second);
  posted_.erase(found);
  if (stopping_) return true;
  if (isStepHeldBack(error)) {
    // Behind the steps that wait, in the order queued: the writer ran the
    // steps posted at once in that order.
    held_.push_back(std::move(step));
    notify(lock);
    return false;
  }
  if (!refusal) return true;
  lastRefusal_ = error;
  retryAsked_ = false;
  if (held_.empty() && !trying_) {
    reason_ = refusal;
    pause_ = first(*refusal);
  }
  held_.push_back(std::move(step));
  // The thread starts with the first refusal; run() then blocks on the mutex until notify()
  // releases it.
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  notify(lock);
  return false;
}

void RefusedSteps::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (trying_ || held_.empty()) {
      // After a post the loop sleeps here until finished() clears trying_, so two tries never
      // overlap.
      wake_.wait(lock, [&] { return stopping_ || (!trying_ && !held_.empty()); });
      continue;
    }
    if (pause_ > std::chrono::milliseconds(0)) {
      const auto pause = pause_;
      const bool asked = wake_.wait_for(lock, pause, [&] { return stopping_ || retryAsked_; });
      if (stopping_) break;
      // Looks for room before spending a try, unlocked because it asks the disk. A retry asked for
      // meanwhile goes ahead regardless.
      if (!asked && reason_ == WriteRefusal::noRoom && !databasePath_.empty()) {
        lock.unlock();
        const bool room = hasRoomToGoOn(databasePath_);
        lock.lock();
        if (!room && !retryAsked_) {
          pause_ = std::min(pauses_.longestForRoom, pause_ * 2);
          continue;
        }
      }
    }
    retryAsked_ = false;
    // The steps may have been taken away while the lock was released.
    if (held_.empty() || trying_) continue;
    trying_ = std::move(held_.front());
    held_.pop_front();
    // Copied, because finished() can clear trying_ while the post is still running.
    const Post post = trying_->post;
    lock.unlock();
    post();
    lock.lock();
  }
}

}  // namespace pelora
