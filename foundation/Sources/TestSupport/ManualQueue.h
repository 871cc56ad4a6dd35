// A queue that runs its closures only when the test says so: stands in for
// the main queue and for the threads that run observation fetches.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

namespace pelora::testing {

class ManualQueue {
 public:
  std::function<void(std::function<void()>)> poster() {
    return [this](std::function<void()> job) {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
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
      std::lock_guard lock(mutex_);
      if (jobs_.empty()) return false;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
    return true;
  }

  std::size_t pendingCount() {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

 private:
  std::mutex mutex_;
  std::deque<std::function<void()>> jobs_;
};

}  // namespace pelora::testing
