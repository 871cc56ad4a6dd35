// The ready-made slider rows of the editing panels, one per edited double:
// a label, an editable value and a resettable slider. The ranged row edits
// the stored value over its own range; the range-mapped row moves the slider
// on a mapped scale of −1…1 and shows either the stored or the mapped value.
// Layout, reset on the label and enabled styling are the slider row's.
#pragma once

#include <memory>

#include "EditorControls/LabelInput.h"
#include "EditorControls/MappedValue.h"
#include "EditorControls/RangeMappedConfiguration.h"
#include "EditorControls/ResettableSlider.h"
#include "EditorControls/SliderControl.h"

namespace pelora {

class RangedSliderControl final : public SliderControl<double> {
 public:
  RangedSliderControl(SliderControlLabel label, ControlBinding<double> value, double defaultValue, ClosedRange range,
                      SliderLabelInputFormat valueFormat, bool isEnabled, QWidget* parent = nullptr);

  // The value view and the slider of the row.
  static SliderLabelInput* makeLabel(ControlBinding<double> value, double defaultValue, ClosedRange range,
                                     const SliderControlLabel& label, SliderLabelInputFormat valueFormat);
  static ResettableSlider* makeControl(ControlBinding<double> value, double defaultValue, ClosedRange range);

  SliderLabelInput* input() const { return static_cast<SliderLabelInput*>(valueView()); }
  ResettableSlider* slider() const { return static_cast<ResettableSlider*>(control()); }
};

class RangeMappedSliderControl final : public SliderControl<double> {
 public:
  RangeMappedSliderControl(SliderControlLabel label, ControlBinding<double> value, double defaultValue,
                           ClosedRange range, RangeMappedConfiguration mapped, SliderLabelInputFormat valueFormat,
                           bool isEnabled, QWidget* parent = nullptr);

  // The value view: a label input over the stored value, or, showing the
  // mapped value, a mapped value around one over the mapped range.
  static QWidget* makeLabel(ControlBinding<double> value, double defaultValue, ClosedRange range,
                            const SliderControlLabel& label, const RangeMappedConfiguration& mapped,
                            SliderLabelInputFormat valueFormat, ControlBinding<double> viewValue);
  // A mapped value around a resettable slider over −1…1.
  static MappedValue* makeControl(ControlBinding<double> value, double defaultValue, ClosedRange range,
                                  const RangeMappedConfiguration& mapped, ControlBinding<double> viewValue);

  // The mapped range of the value view: the mapped ends of `range`, lower
  // first whichever way the mapping runs.
  static ClosedRange mappedRange(ClosedRange range, const ValueMapping& realToView);

  // The row's own mirror of the mapped value.
  double viewValue() const { return viewValue_->get(); }
  SliderLabelInput* input() const;
  ResettableSlider* slider() const;

 private:
  RangeMappedSliderControl(SliderControlLabel label, ControlBinding<double> value, double defaultValue,
                           ClosedRange range, RangeMappedConfiguration mapped, SliderLabelInputFormat valueFormat,
                           bool isEnabled, std::shared_ptr<ObservableValue<double>> viewValue, QWidget* parent);
  static ControlBinding<double> binding(const std::shared_ptr<ObservableValue<double>>& value);

  // Shared with the bindings of the row's children, which outlive members.
  std::shared_ptr<ObservableValue<double>> viewValue_;
};

}  // namespace pelora
