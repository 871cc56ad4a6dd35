// The main queue of the application: jobs run on the Qt event loop of the
// GUI thread, in the order they were queued.
#pragma once

#include <memory>

#include <QObject>

#include "Clocks/Clock.h"
#include "Clocks/Scheduler.h"

namespace pelora {

class QtMainQueue final : public Scheduler {
 public:
  // Jobs run on the thread of `context` (the application object unless
  // given); once it is going away they are dropped: the application from
  // the moment its destruction begins, before its event loop's dispatcher
  // goes, which a job queued from another thread meanwhile would reach.
  explicit QtMainQueue(QObject* context);
  static std::shared_ptr<QtMainQueue> make(QObject* context = nullptr);

  Clock::Instant now() const override;

 protected:
  void execute(Job job) override;
  void executeAfter(Clock::Duration delay, Job job) override;

 private:
  // Where jobs go, none once it is going away; its lock is held while a
  // job is handed to Qt, so that once it is let go of none is on its way.
  struct Target;
  // Lets go of the targets of the application's queues (a post routine of
  // the application, run as its destruction begins).
  static void applicationGoesAway();
  std::shared_ptr<Target> target_;
  ContinuousClock clock_;
};

// Makes the Qt event loop the live `mainQueue` dependency. Call once the
// application object exists, before the first store is made.
void installQtMainQueue();

}  // namespace pelora
