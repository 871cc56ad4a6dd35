#include "FeatureStoreQt/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

struct QtMainQueue::Target {
  std::mutex mutex;
  QObject* context = nullptr;

  void letGo() {
    const std::lock_guard lock(mutex);
    context = nullptr;
  }
  // Hands `post` the context under the lock; nothing once it is let go of.
  template <class F>
  void post(F&& handOver) {
    const std::lock_guard lock(mutex);
    if (context) handOver(context);
  }
};

namespace {

// The targets of the queues on an application object. Never destroyed: the
// application's post routine may run while the statics go.
std::mutex& applicationTargetsMutex() {
  static auto* mutex = new std::mutex;
  return *mutex;
}
std::vector<std::weak_ptr<void>>& applicationTargets() {
  static auto* targets = new std::vector<std::weak_ptr<void>>;
  return *targets;
}

}  // namespace

QtMainQueue::QtMainQueue(QObject* context) : target_(std::make_shared<Target>()) {
  QCoreApplication* application = QCoreApplication::instance();
  target_->context = context ? context : application;
  if (!target_->context) return;
  if (target_->context == application) {
    {
      const std::lock_guard lock(applicationTargetsMutex());
      std::erase_if(applicationTargets(), [](const std::weak_ptr<void>& target) { return target.expired(); });
      applicationTargets().push_back(target_);
    }
    // Post routines run once, as the application's destruction begins (a
    // later application has its own).
    qAddPostRoutine(&QtMainQueue::applicationGoesAway);
  }
  QObject::connect(target_->context, &QObject::destroyed, [target = std::weak_ptr<Target>(target_)] {
    if (const auto alive = target.lock()) alive->letGo();
  });
}

void QtMainQueue::applicationGoesAway() {
  std::vector<std::weak_ptr<void>> targets;
  {
    const std::lock_guard lock(applicationTargetsMutex());
    targets.swap(applicationTargets());
  }
  for (const auto& target : targets)
    if (const auto alive = target.lock()) std::static_pointer_cast<Target>(alive)->letGo();
}

std::shared_ptr<QtMainQueue> QtMainQueue::make(QObject* context) { return std::make_shared<QtMainQueue>(context); }

Clock::Instant QtMainQueue::now() const { return clock_.now(); }

void QtMainQueue::execute(Job job) {
  // Qt copies the functor it queues; the job itself may be move-only.
  auto shared = std::make_shared<Job>(std::move(job));
  target_->post([&](QObject* context) {
    QMetaObject::invokeMethod(context, [shared] { (*shared)(); }, Qt::QueuedConnection);
  });
}

void QtMainQueue::executeAfter(Clock::Duration delay, Job job) {
  auto shared = std::make_shared<Job>(std::move(job));
  const auto milliseconds =
      static_cast<int>(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(delay).count()));
  // The timer starts on the GUI thread, whatever thread asks for it.
  target_->post([&](QObject* context) {
    QMetaObject::invokeMethod(
        context, [context, shared, milliseconds] { QTimer::singleShot(milliseconds, context, [shared] { (*shared)(); }); },
        Qt::QueuedConnection);
  });
}

void installQtMainQueue() {
  auto queue = QtMainQueue::make();
  registerLiveValue<MainQueueKey>([queue] { return std::shared_ptr<Scheduler>(queue); });
}

}  // namespace pelora
