// The main queue of the application: jobs run on the Qt event loop of the
// GUI thread, in the order they were queued.
#pragma once

#include <memory>

#include <QObject>
#include <QPointer>

#include "Clocks/Clock.h"
#include "Clocks/Scheduler.h"

namespace pelora {

class QtMainQueue final : public Scheduler {
 public:
  // Jobs run on the thread of `context` (the application object unless
  // given); once it is gone they are dropped.
  explicit QtMainQueue(QObject* context);
  static std::shared_ptr<QtMainQueue> make(QObject* context = nullptr);

  Clock::Instant now() const override;

 protected:
  void execute(Job job) override;
  void executeAfter(Clock::Duration delay, Job job) override;

 private:
  QPointer<QObject> context_;
  ContinuousClock clock_;
};

// Makes the Qt event loop the live `mainQueue` dependency. Call once the
// application object exists, before the first store is made.
void installQtMainQueue();

}  // namespace pelora
