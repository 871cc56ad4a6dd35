#include "Concurrency/KeptThreads.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

struct KeptThreads::State {
  Options options;
  mutable std::mutex mutex;
  std::condition_variable work;   // a piece queued, or the end asked for
  std::condition_variable ended;  // a thread ended
  std::deque<std::function<void()>> queue;
  int threads = 0;
  std::size_t idle = 0;  // waiting for a piece
  bool stopping = false;

  void loop() {
    if (options.background) lowerThreadPriority();
    std::unique_lock lock(mutex);
    for (;;) {
      if (!queue.empty()) {
        auto body = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        try {
          body();
        } catch (...) {
          reportIssue("A piece of work on a kept thread ended with an exception");
        }
        body = nullptr;  // its captures go before the lock is taken again
        lock.lock();
        continue;
      }
      if (stopping) break;
      ++idle;
      const bool woken =
          work.wait_for(lock, options.idleTimeout, [this] { return !queue.empty() || stopping; });
      --idle;
      if (!woken) break;
    }
    --threads;
    ended.notify_all();
  }
};

KeptThreads::KeptThreads(Options options) : state_(std::make_shared<State>()) { state_->options = options; }

KeptThreads::~KeptThreads() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->work.notify_all();
  state_->ended.wait(lock, [this] { return state_->threads == 0; });
}

bool KeptThreads::run(std::function<void()> body) {
  State& s = *state_;
  const TaskLocalContext context = TaskLocalContext::current();
  std::lock_guard lock(s.mutex);
  s.queue.push_back([context, body = std::move(body)] {
    const TaskLocalContext::Scope scope(context);
    body();
  });
  // An idle thread for every piece queued: one of them takes it.
  if (s.idle >= s.queue.size()) {
    s.work.notify_one();
    return true;
  }
  ++s.threads;
  if (!startDetachedThread([state = state_] { state->loop(); })) {
    --s.threads;
    s.queue.pop_back();
    return false;
  }
  return true;
}

int KeptThreads::threads() const {
  std::lock_guard lock(state_->mutex);
  return state_->threads;
}

int KeptThreads::idle() const {
  std::lock_guard lock(state_->mutex);
  return static_cast<int>(state_->idle);
}

}  // namespace pelora
