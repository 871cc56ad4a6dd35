// Hosts a resettable slider in a widget tree driven by bindings: the slider
// is made with the cell of the slider colour scheme in effect, follows the
// range, default and value it is given, writes every movement into its value
// binding, and reports when an edit begins and ends. Main thread only.
#pragma once

#include <QEvent>
#include <QHBoxLayout>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "EditorControls/ControlBinding.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

// The target of one hosted slider: writes the slider's value into the
// binding and tracks the edit.
//
//   (isEditing, isEndingEditing)   event          next, effect
//   idle    (false, false)         action         editing, onEditingChanged(true)
//   editing (true, false)          action         editing
//   editing                        end tracking   ended (false, true), onEditingChanged(false)
//   ended   (false, true)          action         idle
//   idle or ended                  end tracking   unchanged
//
// The end of tracking is heard from every slider, without an object filter.
class ResettableSliderCoordinator : public std::enable_shared_from_this<ResettableSliderCoordinator> {
 public:
  static std::shared_ptr<ResettableSliderCoordinator> make(ControlBinding<double> value,
                                                           std::function<void(bool)> onEditingChanged);

  // The slider's action.
  void changed(ResettableSliderWidget* sender);
  // The end of continuous tracking.
  void endEditing();

  ControlBinding<double> value;
  std::function<void(bool)> onEditingChanged;
  bool isEditing = false;
  bool isEndingEditing = false;
  ObservationToken subscription;

 private:
  ResettableSliderCoordinator(ControlBinding<double> value, std::function<void(bool)> onEditingChanged)
      : value(std::move(value)), onEditingChanged(std::move(onEditingChanged)) {}
};

template <class Slider>
  requires std::is_base_of_v<ResettableSliderWidget, Slider>
class ResettableSliderRepresentable : public QWidget {
 public:
  using Coordinator = ResettableSliderCoordinator;

  ResettableSliderRepresentable(ControlBinding<double> value, double defaultValue, ClosedRange range,
                                std::function<void(Slider&)> configure = {},
                                std::function<void(bool)> onEditingChanged = {}, QWidget* parent = nullptr)
      : QWidget(parent),
        value_(std::move(value)),
        defaultValue_(defaultValue),
        range_(range),
        configure_(std::move(configure)),
        coordinator_(Coordinator::make(value_, std::move(onEditingChanged))) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    observeValue();
  }

  // The hosted slider; none until the widget is first shown.
  Slider* slider() const { return slider_; }
  Coordinator& coordinator() const { return *coordinator_; }

  void setValue(ControlBinding<double> value) {
    value_ = std::move(value);
    observeValue();
    updateSlider();
  }
  void setDefaultValue(double value) {
    defaultValue_ = value;
    updateSlider();
  }
  void setRange(ClosedRange range) {
    range_ = range;
    updateSlider();
  }
  void setConfigure(std::function<void(Slider&)> configure) {
    configure_ = std::move(configure);
    updateSlider();
  }

  // Brings the slider in step with the inputs: range, default, value, the
  // coordinator's binding, then the configuration step.
  void updateSlider() {
    if (!slider_) return;
    slider_->setMinValue(range_.lowerBound);
    slider_->setMaxValue(range_.upperBound);
    slider_->setDefaultValue(defaultValue_);
    slider_->setDoubleValue(value_.get());
    coordinator_->value = value_;
    if (configure_) configure_(*slider_);
    slider_->update();
  }

  // Makes the slider now if it is not made yet (it is made when first shown,
  // once the environment it is placed in can be read).
  void makeSlider() {
    if (slider_) return;
    slider_ = new Slider(0.0);
    // The cell is chosen once: later scheme changes leave it.
    const StyleEnvironment environment = styleEnvironment(this);
    if (auto cell = environment.value<SliderColorSchemeEnvironmentKey>().makeCell(environment))
      slider_->setCell(std::move(cell));
    std::weak_ptr<Coordinator> target = coordinator_;
    slider_->setAction([target](ResettableSliderWidget& sender) {
      if (auto coordinator = target.lock()) coordinator->changed(&sender);
    });
    layout()->addWidget(slider_);
    layout()->activate();
    updateSlider();
  }

 protected:
  bool event(QEvent* event) override {
    if (event->type() == QEvent::Show) makeSlider();
    return QWidget::event(event);
  }

 private:
  void observeValue() {
    token_ = value_.observeChanges([this] { updateSlider(); });
  }

  ControlBinding<double> value_;
  double defaultValue_;
  ClosedRange range_;
  std::function<void(Slider&)> configure_;
  std::shared_ptr<Coordinator> coordinator_;
  Slider* slider_ = nullptr;
  ObservationToken token_;
};

}  // namespace pelora
