/*
 * Starts one blocking job per pool thread; each counts itself under the mutex, then waits on the
 * condition variable that the constructor and `release()` also use.
 */
#include "HeldPaintingPool/HeldPaintingPool.h"

#include <QThreadPool>

#include <chrono>

namespace pelora::testing {

HeldPaintingPool::HeldPaintingPool()
    : pool_(*QThreadPool::globalInstance()), count_(QThreadPool::globalInstance()->maxThreadCount()) {
  for (int i = 0; i < count_; ++i) {
    pool_.start([this] {
      std::unique_lock lock(mutex_);
      ++holding_;
      changed_.notify_all();
      // False means the time ran out with `released_` still unset.
      if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return released_; })) ++outwaited_;
    });
  }
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(10), [this] { return holding_ == count_; });
}

HeldPaintingPool::~HeldPaintingPool() {
  release();
  // The jobs reach the members through `this`, so none may outlive the object.
  pool_.waitForDone();
}

bool HeldPaintingPool::holdsEveryThread() {
  std::lock_guard lock(mutex_);
  return holding_ == count_;
}

bool HeldPaintingPool::release() {
  std::lock_guard lock(mutex_);
  released_ = true;
  changed_.notify_all();
  return outwaited_ == 0;
}

}  // namespace pelora::testing
