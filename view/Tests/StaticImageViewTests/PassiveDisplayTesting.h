// A generator for the tests of passive display images and their views, with
// a probe that counts its calls, chooses its outcome and can hold it at a
// gate until the test opens it.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <QApplication>

#include "Clocks/Scheduler.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/TaskLocal.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "StaticImageView/PassiveDisplayImage.h"
#include "TestSupport/Waiting.h"

namespace pelora {

struct GeneratorProbe {
  // A refusal fails as the system's refusal to start a thread; unreadable,
  // as a source that cannot be read as an image.
  enum class Outcome { picture, nothing, failure, refusal, unreadable };
  std::atomic<int> calls{0};
  std::atomic<Outcome> outcome{Outcome::picture};
  PixelF color{0.9f, 0.2f, 0.1f, 1};
  // When set, the lower half of the picture has this colour.
  std::optional<PixelF> lowerColor;

  // While closed, generate waits for `open` (or ends with CancellationError
  // once its task is cancelled).
  void close() {
    std::lock_guard lock(mutex);
    gated = true;
  }
  void open() {
    std::lock_guard lock(mutex);
    gated = false;
    changed.notify_all();
  }
  // Waits until a call has reached the closed gate.
  void waitForArrival() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return arrived > 0; });
  }

  // Every output scale a key or a generation was asked for.
  std::vector<double> outputScales() {
    std::lock_guard lock(mutex);
    return scalesAsked;
  }

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<double> scalesAsked;
  bool gated = false;
  int arrived = 0;
};

// Pictures at the asked output scale, of the configuration's size; its image
// scale is the output scale itself, or rounded up to a power of two (a
// ladder of proxies).
struct ProbeGenerator {
  using CacheIdentity = std::string;

  std::string id = "photo";
  bool powersOfTwo = false;
  std::shared_ptr<GeneratorProbe> probe = std::make_shared<GeneratorProbe>();

  CacheIdentity cacheIdentity() const { return id; }
  double imageScaleForOutputScale(double scale) const {
    {
      std::lock_guard lock(probe->mutex);
      probe->scalesAsked.push_back(scale);
    }
    return powersOfTwo ? std::exp2(std::ceil(std::log2(scale))) : scale;
  }
  std::optional<DisplayImage> generate(const DisplayImageConfig& config, std::stop_token stop) const {
    ++probe->calls;
    {
      std::unique_lock lock(probe->mutex);
      ++probe->arrived;
      probe->changed.notify_all();
      std::stop_callback wake(stop, [&] {
        std::lock_guard inner(probe->mutex);
        probe->changed.notify_all();
      });
      probe->changed.wait(lock, [&] { return !probe->gated || stop.stop_requested(); });
      if (probe->gated) throw CancellationError();
    }
    switch (probe->outcome.load()) {
      case GeneratorProbe::Outcome::nothing: return std::nullopt;
      case GeneratorProbe::Outcome::failure: throw std::runtime_error("the photo is unreadable");
      case GeneratorProbe::Outcome::refusal: throw SystemRefusalError(EAGAIN, "The system refused to start a thread");
      case GeneratorProbe::Outcome::unreadable:
        throw DisplayImageSourceUnreadableError("The file could not be read as an image: the file is empty.");
      case GeneratorProbe::Outcome::picture: break;
    }
    const double width = config.outputSize.width, height = config.outputSize.height;
    ImagePtr picture = Image::constant(probe->color)->croppedTo(Rect{0, 0, width, height});
    if (probe->lowerColor) {
      // y grows upward: the lower half starts at 0.
      picture = Image::constant(*probe->lowerColor)->croppedTo(Rect{0, 0, width, height / 2})->composited(picture);
    }
    return DisplayImage{config.outputScale, picture};
  }
};

using ProbeImage = PassiveDisplayImage<ProbeGenerator>;

// The offscreen application the view tests need.
inline QApplication& application() {
  static int argc = 1;
  static char name[] = "StaticImageViewTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline std::shared_ptr<TestScheduler> mainQueue() {
  return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
}

// Runs what generations sent to the main queue, once one job has arrived.
inline void deliverMainQueue() {
  using namespace std::chrono_literals;
  if (!mainQueue()->waitForPending(20s)) throw std::runtime_error("nothing reached the main queue");
  mainQueue()->run();
}

// Runs what generations send to the main queue until `done` holds (at most
// 20 s); answers whether it did. While another generation is in flight, the
// first job to arrive may be one that lands nowhere (a superseded picture
// on its way), so one job arriving tells nothing of the one awaited.
inline bool deliverMainQueueUntil(const std::function<bool()>& done) {
  return testing::turnUntil(done, [] { mainQueue()->run(); }, mainQueue(), std::chrono::seconds(20));
}

// Installs a passive cache of its own for the life of a test.
class WithPassiveCache {
 public:
  WithPassiveCache()
      : cache(std::make_shared<PassiveDisplayImageCache>(std::int64_t{1} << 30)),
        context_(withDependencies(
            [this](DependencyValues& values) {
              values.set<PassiveDisplayImageCacheClient>(PassiveDisplayImageCacheClient::over(cache));
            },
            [] { return TaskLocalContext::current(); })),
        scope_(context_) {}

  std::shared_ptr<PassiveDisplayImageCache> cache;

 private:
  TaskLocalContext context_;
  TaskLocalContext::Scope scope_;
};

}  // namespace pelora
