// A hosted resettable slider whose outer value binding hears at most one new
// value every 33 ms while the slider is dragged (the latest of each
// interval, never the same twice in a row), and the final value at once when
// the edit ends. While an edit is under way the slider interaction
// "resettableSlider" is active in the shared interaction tracker. A change
// from outside (an undo) moves the slider without being written back.
// Main thread only.
#pragma once

#include <QEvent>
#include <QHBoxLayout>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "Clocks/Scheduler.h"
#include "Clocks/Timing.h"
#include "EditorControls/ResettableSliderRepresentable.h"
#include "InteractionTracking/InteractionTracker.h"
#include "ObservableValue/ObservableValue.h"

namespace pelora {

// The throttling model of one slider. `publisher` holds the slider's latest
// value and tells of every write; `value` is the throttled value. The
// pipeline from one to the other drops repeated values, keeps the latest of
// each 33 ms (the first at once) on the `continuousClock` dependency,
// delivers on the `mainQueue` dependency, skips the starting value, and
// writes a delivered value into `value` when it differs. It holds the model
// weakly: values that arrive after the model is gone are dropped, and so are
// those sent before the last `dropValuesInFlight()`.
class ResettableSliderThrottledModel : public std::enable_shared_from_this<ResettableSliderThrottledModel> {
 public:
  static constexpr std::chrono::milliseconds throttleInterval{33};

  static std::shared_ptr<ResettableSliderThrottledModel> make(double value);
  ResettableSliderThrottledModel(const ResettableSliderThrottledModel&) = delete;
  ResettableSliderThrottledModel& operator=(const ResettableSliderThrottledModel&) = delete;

  ObservableValue<double> value;
  ObservableValue<double> publisher;

  // An enabled slider shows the latest value, a disabled one the throttled
  // value; a write of either sends the value into the publisher.
  double read(bool isEnabled) const { return isEnabled ? publisher.get() : value.get(); }
  void write(bool /*isEnabled*/, double newValue) { publisher.set(newValue); }

  // Values sent until now and not yet delivered are never written into
  // `value`: once an edit has ended with its last value, or a change from
  // outside (an undo) has set the slider, a drag's value still on its way
  // would otherwise be taken as a new edit. Main thread only.
  void dropValuesInFlight() { ++generation_; }

 private:
  explicit ResettableSliderThrottledModel(double value);
  void send(double newValue);

  std::shared_ptr<Scheduler> mainQueue_;
  Throttler throttler_;
  std::optional<double> lastPassed_;
  // Counts `dropValuesInFlight()`; a value carries the count it was sent
  // under and is delivered only while it still holds.
  std::uint64_t generation_ = 0;
  ObservationToken cancellable_;
};

template <class Slider>
  requires std::is_base_of_v<ResettableSliderWidget, Slider>
class ResettableSliderRepresentableThrottled : public QWidget {
 public:
  using Model = ResettableSliderThrottledModel;

  // `model` is seeded by the caller with the binding's current value and
  // kept for the life of the view.
  ResettableSliderRepresentableThrottled(ControlBinding<double> value, std::shared_ptr<Model> model,
                                         double defaultValue, ClosedRange range,
                                         std::function<void(Slider&)> configure = {}, QWidget* parent = nullptr)
      : QWidget(parent), value_(std::move(value)), model_(std::move(model)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    representable_ = new ResettableSliderRepresentable<Slider>(
        modelBinding(), defaultValue, range, std::move(configure), [this](bool isEditing) { editingChanged(isEditing); });
    layout->addWidget(representable_);

    modelValueToken_ = model_->value.observe([this] {
      const double x = model_->value.get();
      if (value_.get() != x) value_.set(x);
    });
    observeOuterValue();
  }

  // A view taken away during an edit (its panel closed mid-drag) ends the
  // interaction it began, so the shared tracker is not left busy for good.
  ~ResettableSliderRepresentableThrottled() override {
    if (isInteracting_) endInteraction();
  }

  const std::shared_ptr<Model>& model() const { return model_; }
  ResettableSliderRepresentable<Slider>& representable() const { return *representable_; }
  Slider* slider() const { return representable_->slider(); }

  void setValue(ControlBinding<double> value) {
    value_ = std::move(value);
    observeOuterValue();
  }
  void setDefaultValue(double value) { representable_->setDefaultValue(value); }
  void setRange(ClosedRange range) { representable_->setRange(range); }

 protected:
  void changeEvent(QEvent* event) override {
    // The enabled flag chooses which of the model's values the slider shows.
    if (event->type() == QEvent::EnabledChange) representable_->updateSlider();
    QWidget::changeEvent(event);
  }

 private:
  ControlBinding<double> modelBinding() {
    std::shared_ptr<Model> model = model_;
    return {
        [this, model] { return model->read(isEnabled()); },
        [this, model](double x) { model->write(isEnabled(), x); },
        [model](std::function<void()> onChange) {
          auto shared = std::make_shared<std::function<void()>>(std::move(onChange));
          auto latest = std::make_shared<ObservationToken>(model->publisher.observe([shared] { (*shared)(); }));
          auto throttled = std::make_shared<ObservationToken>(model->value.observe([shared] { (*shared)(); }));
          return ObservationToken([latest, throttled] {
            latest->cancel();
            throttled->cancel();
          });
        },
    };
  }

  void observeOuterValue() {
    outerValueToken_ = value_.observeChanges([this] {
      const double x = value_.get();
      if (x == model_->value.get()) return;
      model_->dropValuesInFlight();
      model_->value.set(x);
      model_->publisher.set(x);
    });
  }

  static InteractionID interaction() { return InteractionID::slider("resettableSlider"); }

  void editingChanged(bool isEditing) {
    if (isEditing) {
      isInteracting_ = true;
      interactionTracker().withLock([](InteractionTracker& current) { current.begin(interaction()); });
      return;
    }
    // The last value goes out at once; what the throttle still holds of the
    // drag is older and must not follow it.
    model_->dropValuesInFlight();
    value_.set(model_->publisher.get());
    endInteraction();
  }

  void endInteraction() {
    isInteracting_ = false;
    interactionTracker().withLock([](InteractionTracker& current) { current.end(interaction()); });
  }

  ControlBinding<double> value_;
  std::shared_ptr<Model> model_;
  ResettableSliderRepresentable<Slider>* representable_;
  ObservationToken modelValueToken_;
  ObservationToken outerValueToken_;
  bool isInteracting_ = false;
};

}  // namespace pelora
