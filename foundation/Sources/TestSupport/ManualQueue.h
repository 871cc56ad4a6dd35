// A queue that runs its closures only when the test says so: stands in for
// the main queue and for the threads that run observation fetches.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace pelora::testing {

class ManualQueue {
 public:
  ManualQueue() = default;
  // What its posters hand in from now on is dropped: a database that
  // outlives the test (held by work still finishing on another thread) may
  // post to a queue its test has already destroyed.
  ~ManualQueue() {
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(jobs_->mutex);
      jobs_->closed = true;
      dropped.swap(jobs_->list);
    }
  }
  ManualQueue(const ManualQueue&) = delete;
  ManualQueue& operator=(const ManualQueue&) = delete;

  std::function<void(std::function<void()>)> poster() {
    return [jobs = jobs_](std::function<void()> job) {
      {
        std::lock_guard lock(jobs->mutex);
        if (!jobs->closed) {
          jobs->list.push_back(std::move(job));
          return;
        }
      }
      // Dropped: its captures go here, outside the lock.
    };
  }

  // Runs closures, including those they post, until none is left; answers
  // how many ran.
  int runAll() {
    int count = 0;
    while (runOne()) ++count;
    return count;
  }

  bool runOne() {
    std::function<void()> job;
    {
      std::lock_guard lock(jobs_->mutex);
      if (jobs_->list.empty()) return false;
      job = std::move(jobs_->list.front());
      jobs_->list.pop_front();
    }
    job();
    return true;
  }

  std::size_t pendingCount() {
    std::lock_guard lock(jobs_->mutex);
    return jobs_->list.size();
  }

 private:
  // Shared with the posters, so that posting never touches a destroyed queue.
  struct Jobs {
    std::mutex mutex;
    std::deque<std::function<void()>> list;
    bool closed = false;
  };
  std::shared_ptr<Jobs> jobs_ = std::make_shared<Jobs>();
};

}  // namespace pelora::testing
