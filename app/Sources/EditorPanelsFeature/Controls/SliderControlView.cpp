#include "EditorPanelsFeature/Controls/SliderControlView.h"

#include "EditorControls/RangedSliderControl.h"

namespace pelora {

SliderControlRow* makeSliderControlRow(SliderControlLabel label, ControlBinding<double> value, double defaultValue,
                                       ClosedRange range, const std::optional<RangeMappedConfiguration>& mapped,
                                       bool isEnabled) {
  const auto format = SliderLabelInputFormat::floatFormat(2);
  if (mapped)
    return new RangeMappedSliderControl(std::move(label), std::move(value), defaultValue, range, *mapped, format,
                                        isEnabled);
  return new RangedSliderControl(std::move(label), std::move(value), defaultValue, range, format, isEnabled);
}

}  // namespace pelora
