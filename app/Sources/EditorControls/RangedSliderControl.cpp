/*
 * Assembles slider rows for a double from a number input and a resettable slider, which hold
 * copies of one binding and so meet only in the stored value. The mapped variant wraps the slider,
 * and on request the input, in a MappedValue that converts to the view scale. The mirror these
 * wrappers write is made before the base class is constructed, because the base's arguments
 * already need it.
 */
#include "EditorControls/RangedSliderControl.h"

#include <algorithm>

namespace pelora {

namespace {

QString textFieldLabel(const SliderControlLabel& label) { return label.string().value_or(QString()); }

}  // namespace

// The label and value are copied, not moved, because several arguments read them and their order
// of evaluation is unspecified. The makers run before the base exists, so they can work only from
// their parameters.
RangedSliderControl::RangedSliderControl(SliderControlLabel label, ControlBinding<double> value, double defaultValue,
                                         ClosedRange range, SliderLabelInputFormat valueFormat, bool isEnabled,
                                         QWidget* parent)
    : SliderControl<double>(label, value, defaultValue, isEnabled,
                            makeLabel(value, defaultValue, range, label, valueFormat),
                            makeControl(value, defaultValue, range), parent) {}

SliderLabelInput* RangedSliderControl::makeLabel(ControlBinding<double> value, double defaultValue, ClosedRange range,
                                                 const SliderControlLabel& label, SliderLabelInputFormat valueFormat) {
  return new SliderLabelInput(std::move(value), valueFormat, Qt::AlignTrailing, defaultValue, range,
                              textFieldLabel(label));
}

ResettableSlider* RangedSliderControl::makeControl(ControlBinding<double> value, double defaultValue,
                                                   ClosedRange range) {
  return new ResettableSlider(std::move(value), defaultValue, range);
}

// The mirror is created here because the other constructor needs it for the base's arguments,
// before the viewValue_ member is initialised. Its 0.0 stands until a wrapper is first shown and
// writes the mapped value.
RangeMappedSliderControl::RangeMappedSliderControl(SliderControlLabel label, ControlBinding<double> value,
                                                   double defaultValue, ClosedRange range,
                                                   RangeMappedConfiguration mapped, SliderLabelInputFormat valueFormat,
                                                   bool isEnabled, QWidget* parent)
    : RangeMappedSliderControl(std::move(label), std::move(value), defaultValue, range, std::move(mapped), valueFormat,
                               isEnabled, std::make_shared<ObservableValue<double>>(0.0), parent) {}

RangeMappedSliderControl::RangeMappedSliderControl(SliderControlLabel label, ControlBinding<double> value,
                                                   double defaultValue, ClosedRange range,
                                                   RangeMappedConfiguration mapped, SliderLabelInputFormat valueFormat,
                                                   bool isEnabled, std::shared_ptr<ObservableValue<double>> viewValue,
                                                   QWidget* parent)
    : SliderControl<double>(label, value, defaultValue, isEnabled,
                            makeLabel(value, defaultValue, range, label, mapped, valueFormat, binding(viewValue)),
                            makeControl(value, defaultValue, range, mapped, binding(viewValue)), parent),
      viewValue_(std::move(viewValue)) {}

ControlBinding<double> RangeMappedSliderControl::binding(const std::shared_ptr<ObservableValue<double>>& value) {
  // Each function holds its own shared pointer, so the mirror lives as long as a binding to it
  // does.
  return {
      [value] { return value->get(); },
      [value](double newValue) { value->set(newValue); },
      [value](std::function<void()> onChange) { return value->observe(std::move(onChange)); },
  };
}

ClosedRange RangeMappedSliderControl::mappedRange(ClosedRange range, const ValueMapping& realToView) {
  // Sorting the ends allows a falling mapping: with −x/100, the range 20…100 gives −0.2 and −1,
  // returned as −1…−0.2. Only the ends are mapped, so a mapping that turns back in between can
  // reach values outside the result.
  const double lower = realToView(range.lowerBound);
  const double upper = realToView(range.upperBound);
  return {std::min(lower, upper), std::max(lower, upper)};
}

QWidget* RangeMappedSliderControl::makeLabel(ControlBinding<double> value, double defaultValue, ClosedRange range,
                                             const SliderControlLabel& label, const RangeMappedConfiguration& mapped,
                                             SliderLabelInputFormat valueFormat, ControlBinding<double> viewValue) {
  if (!mapped.isDisplayViewValue)
    return RangedSliderControl::makeLabel(std::move(value), defaultValue, range, label, valueFormat);
  const ClosedRange viewRange = mappedRange(range, mapped.realToView);
  // The default goes through the same mapping as the value, since this input sees only view-scale
  // numbers: with x/100, a default of 50 is passed as 0.5.
  const double viewDefault = mapped.realToView(defaultValue);
  const QString title = textFieldLabel(label);
  auto* wrapper = new MappedValue(std::move(value), std::move(viewValue), mapped.realToView, mapped.viewToReal,
                                  [=](const MappedValue::Configuration& configuration) -> QWidget* {
                                    return new SliderLabelInput(configuration.value, valueFormat, Qt::AlignTrailing,
                                                                viewDefault, viewRange, title);
                                  });
  // The wrapper would otherwise keep QWidget's default policy; with the content's, the row can
  // size it like the bare input.
  wrapper->setSizePolicy(wrapper->content()->sizePolicy());
  return wrapper;
}

MappedValue* RangeMappedSliderControl::makeControl(ControlBinding<double> value, double defaultValue, ClosedRange,
                                                   const RangeMappedConfiguration& mapped,
                                                   ControlBinding<double> viewValue) {
  // Runs even when the input shows the stored value, so realToView must be set in either case;
  // calling an empty std::function throws.
  const double viewDefault = mapped.realToView(defaultValue);
  auto* wrapper = new MappedValue(std::move(value), std::move(viewValue), mapped.realToView, mapped.viewToReal,
                                  [=](const MappedValue::Configuration& configuration) -> QWidget* {
                                    // The slider spans −1…1 whatever the real range is, so
                                    // viewToReal decides what its ends store: with 50 + 50p they
                                    // are 0 and 100.
                                    return new ResettableSlider(configuration.value, viewDefault, configuration.range);
                                  });
  wrapper->setSizePolicy(wrapper->content()->sizePolicy());
  return wrapper;
}

SliderLabelInput* RangeMappedSliderControl::input() const {
  // The dynamic cast tells makeLabel's two results apart. The static casts rely on a
  // SliderLabelInput in both, so a new kind of input there has to be matched here.
  if (auto* mapped = dynamic_cast<MappedValue*>(valueView())) return static_cast<SliderLabelInput*>(mapped->content());
  return static_cast<SliderLabelInput*>(valueView());
}

ResettableSlider* RangeMappedSliderControl::slider() const {
  return static_cast<ResettableSlider*>(static_cast<MappedValue*>(control())->content());
}

}  // namespace pelora
