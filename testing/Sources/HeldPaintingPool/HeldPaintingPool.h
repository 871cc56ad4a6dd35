// The toolkit's global pool (QThreadPool::globalInstance()), which its
// raster engine splits large fills over, with every thread held by a job
// that waits until released or, should nothing release it, a few seconds:
// a paint that needs the pool waits for those seconds and is told by
// `release()`, never hangs. As on a busy machine, whose cores keep the
// pool's threads waiting.
#pragma once

#include <condition_variable>
#include <mutex>

class QThreadPool;

namespace pelora::testing {

class HeldPaintingPool {
 public:
  // Returns once every thread holds (at most ten seconds).
  HeldPaintingPool();
  // Releases the jobs and waits for them.
  ~HeldPaintingPool();
  HeldPaintingPool(const HeldPaintingPool&) = delete;
  HeldPaintingPool& operator=(const HeldPaintingPool&) = delete;

  bool holdsEveryThread();
  // Releases the jobs; answers whether every one was still held, that is
  // whether nothing painted meanwhile needed the pool.
  bool release();

 private:
  QThreadPool& pool_;
  const int count_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int holding_ = 0;
  int outwaited_ = 0;
  bool released_ = false;
};

}  // namespace pelora::testing
