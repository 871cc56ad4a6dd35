#include "Concurrency/KeptThreads.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

#include "Concurrency/TaskLocal.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

struct KeptThreads::State {
  Options options;
  mutable std::mutex mutex;
  std::condition_variable work;   // a piece queued, or the end asked for
  std::condition_variable ended;  // a thread ended
  struct Piece {
    std::function<void()> body;
    std::function<void()> ready;  // see `run`
  };
  std::deque<Piece> queue;
  int threads = 0;
  std::size_t idle = 0;  // waiting for a piece
  // Started by `run` for a piece queued, and not yet in their loop: each
  // takes one of the queued pieces.
  std::size_t starting = 0;
  bool stopping = false;
  // The threads whose loop runs, and those whose loop has returned, still to
  // be joined: a thread is joined, not left to end on its own, so that once
  // the threads are ended nothing of them runs (the libraries' per-thread
  // clean-up at a thread's exit among it).
  std::list<std::thread> running;
  std::vector<std::thread> left;
  // The threads that ended the threads from within one of their pieces (the
  // piece let go of their last owner): each is let go of, not joined, and
  // leaves its loop once no piece waits.
  std::vector<std::thread::id> leaving;

  // When the calling thread is one of these, lets go of it (see `leaving`)
  // and answers true.
  bool leaveCallingThread() {
    const auto self = std::this_thread::get_id();
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->get_id() == self) {
        it->detach();
        running.erase(it);
        leaving.push_back(self);
        return true;
      }
    }
    return false;
  }
  bool isLeaving(std::thread::id thread) const {
    return std::find(leaving.begin(), leaving.end(), thread) != leaving.end();
  }

  // The threads whose loop has returned, taken for joining outside the lock.
  std::vector<std::thread> takeLeft() {
    std::vector<std::thread> taken;
    taken.swap(left);
    return taken;
  }

  void loop() {
    if (options.background) lowerThreadPriority();
    std::unique_lock lock(mutex);
    --starting;
    // Told, under the lock, once this thread is ready for the next piece
    // (counted idle, or taking one already) or has ended.
    std::function<void()> ready;
    const auto tellReady = [&] {
      if (ready) ready();
      ready = nullptr;
    };
    for (;;) {
      if (!queue.empty()) {
        Piece piece = std::move(queue.front());
        queue.pop_front();
        tellReady();
        lock.unlock();
        try {
          piece.body();
        } catch (...) {
          reportIssue("A piece of work on a kept thread ended with an exception");
        }
        piece.body = nullptr;  // its captures go before the lock is taken again
        // A piece lowered the priority of a thread kept at the process's
        // (or the thread was started by a caller of lowered priority): it
        // cannot be raised again, and the next piece would run behind every
        // other program. The thread ends with it, once no piece queued
        // meanwhile waits for it: in a bounded set the pieces queued while
        // every thread was busy wait for one of those, and left in the
        // queue they would wait until some later piece started a thread.
        // A piece that an idle thread or one started for it takes is left
        // to that thread.
        const bool demoted = !options.background && threadPriorityIsLowered();
        lock.lock();
        ready = std::move(piece.ready);
        if (demoted && queue.size() <= idle + starting) break;
        continue;
      }
      if (stopping || isLeaving(std::this_thread::get_id())) break;
      ++idle;
      tellReady();
      const auto pieceOrEnd = [this] { return !queue.empty() || stopping; };
      bool woken = true;
      if (options.idleTimeout == std::chrono::milliseconds::max())
        work.wait(lock, pieceOrEnd);
      else
        woken = work.wait_for(lock, options.idleTimeout, pieceOrEnd);
      --idle;
      if (!woken) break;
    }
    // Its handle was stored before the start let go of the lock (or was let
    // go of, for a thread leaving on its own).
    const auto self = std::this_thread::get_id();
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->get_id() == self) {
        left.push_back(std::move(*it));
        running.erase(it);
        break;
      }
    }
    std::erase(leaving, self);
    --threads;
    tellReady();
    ended.notify_all();
  }
};

namespace {

void join(std::vector<std::thread> threads) {
  for (auto& thread : threads) thread.join();
}

}  // namespace

KeptThreads::KeptThreads(Options options) : state_(std::make_shared<State>()) { state_->options = options; }

KeptThreads::~KeptThreads() { endThreads(); }

void KeptThreads::endThreads() {
  std::vector<std::thread> ended;
  {
    std::unique_lock lock(state_->mutex);
    // On one of these threads (a piece's captures held the last owner of the
    // threads): that one cannot be waited for here. It runs the pieces still
    // queued, if no other thread takes them, and ends on its own.
    const int own = state_->leaveCallingThread() ? 1 : 0;
    state_->stopping = true;
    state_->work.notify_all();
    state_->ended.wait(lock, [this, own] { return state_->threads == own; });
    state_->stopping = false;
    ended = state_->takeLeft();
  }
  join(std::move(ended));
}

bool KeptThreads::run(std::function<void()> body) { return run(std::move(body), nullptr); }

bool KeptThreads::run(std::function<void()> body, std::function<void()> ready) {
  State& s = *state_;
  const TaskLocalContext context = TaskLocalContext::current();
  // What a kept thread does for the main thread (a display's frame) queues
  // the work it waits for as the main thread's own would be.
  const auto priority = s.options.background ? TaskPool::Priority::background : TaskPool::defaultPriority();
  std::vector<std::thread> ended;
  // Joined once the lock is let go; each has left its loop already.
  struct JoinAtReturn {
    std::vector<std::thread>& threads;
    ~JoinAtReturn() { join(std::move(threads)); }
  } joinAtReturn{ended};
  std::lock_guard lock(s.mutex);
  ended = s.takeLeft();
  s.queue.push_back({[context, priority, body = std::move(body)] {
                       const TaskLocalContext::Scope scope(context);
                       const TaskPool::PriorityScope queuedAt(priority);
                       body();
                     },
                     std::move(ready)});
  // An idle thread for every piece queued: one of them takes it.
  if (s.idle >= s.queue.size()) {
    s.work.notify_one();
    return true;
  }
  const bool bounded = s.options.maximumThreads > 0;
  // At the bound, the busy threads take the queued pieces in turn.
  if (bounded && s.threads >= s.options.maximumThreads) return true;
  auto& handle = s.running.emplace_back();
  if (!startThread(handle, [state = state_] { state->loop(); })) {
    s.running.pop_back();
    // A thread still alive takes it once it is free.
    if (bounded && s.threads > 0) return true;
    s.queue.pop_back();
    return false;
  }
  ++s.threads;
  ++s.starting;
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
