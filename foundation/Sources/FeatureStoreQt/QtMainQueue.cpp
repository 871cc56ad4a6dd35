#include "FeatureStoreQt/QtMainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

QtMainQueue::QtMainQueue(QObject* context) : context_(context ? context : QCoreApplication::instance()) {}

std::shared_ptr<QtMainQueue> QtMainQueue::make(QObject* context) { return std::make_shared<QtMainQueue>(context); }

Clock::Instant QtMainQueue::now() const { return clock_.now(); }

void QtMainQueue::execute(Job job) {
  QObject* context = context_.data();
  if (!context) return;
  // Qt copies the functor it queues; the job itself may be move-only.
  auto shared = std::make_shared<Job>(std::move(job));
  QMetaObject::invokeMethod(context, [shared] { (*shared)(); }, Qt::QueuedConnection);
}

void QtMainQueue::executeAfter(Clock::Duration delay, Job job) {
  QObject* context = context_.data();
  if (!context) return;
  auto shared = std::make_shared<Job>(std::move(job));
  const auto milliseconds =
      static_cast<int>(std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(delay).count()));
  // The timer starts on the GUI thread, whatever thread asks for it.
  QMetaObject::invokeMethod(
      context,
      [context, shared, milliseconds] { QTimer::singleShot(milliseconds, context, [shared] { (*shared)(); }); },
      Qt::QueuedConnection);
}

void installQtMainQueue() {
  auto queue = QtMainQueue::make();
  registerLiveValue<MainQueueKey>([queue] { return std::shared_ptr<Scheduler>(queue); });
}

}  // namespace pelora
