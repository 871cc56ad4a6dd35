#include "EditorControls/ResettableSliderRepresentableThrottled.h"

#include "Dependencies/BuiltinDependencies.h"

namespace pelora {

std::shared_ptr<ResettableSliderThrottledModel> ResettableSliderThrottledModel::make(double value) {
  std::shared_ptr<ResettableSliderThrottledModel> model(new ResettableSliderThrottledModel(value));
  std::weak_ptr<ResettableSliderThrottledModel> weak = model;
  model->cancellable_ = model->publisher.observe([weak] {
    if (auto strong = weak.lock()) strong->send(strong->publisher.get());
  });
  // The starting value takes the throttle's first slot and goes no further.
  model->lastPassed_ = value;
  model->throttler_.call([] {});
  return model;
}

ResettableSliderThrottledModel::ResettableSliderThrottledModel(double start)
    : value(start),
      publisher(start, ObservableNotification::onEveryWrite),
      mainQueue_(dependency<MainQueueKey>()),
      throttler_(dependency<ContinuousClockKey>(), throttleInterval, /*latest=*/true) {}

void ResettableSliderThrottledModel::send(double newValue) {
  if (lastPassed_ == newValue) return;
  lastPassed_ = newValue;
  // The throttler runs its action on the caller's thread or on its timer's
  // task; the value is delivered on the main queue either way.
  std::weak_ptr<ResettableSliderThrottledModel> weak = weak_from_this();
  throttler_.call([weak, newValue, generation = generation_, mainQueue = mainQueue_] {
    mainQueue->enqueue([weak, newValue, generation] {
      auto model = weak.lock();
      if (model && model->generation_ == generation && model->value.get() != newValue) model->value.set(newValue);
    });
  });
}

}  // namespace pelora
