// The row of a slider control: the ranged slider row of the editing
// controls, or the mapped one when the state has a mapping, showing the
// current number with two fraction digits, disabled while the enabled chain
// is off, with the control actions as its context menu. Every change the
// row makes to its value is sent as `currentValueChanged`; changes made by
// other holders only update it.
#pragma once

#include <optional>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/SliderControl.h"
#include "EditorPanelsFeature/Controls/ControlRowView.h"
#include "EditorPanelsFeature/Controls/SliderControlFeature.h"

namespace pelora {

// The slider row itself: a RangedSliderControl, or a
// RangeMappedSliderControl carrying `mapped`.
SliderControlRow* makeSliderControlRow(SliderControlLabel label, ControlBinding<double> value, double defaultValue,
                                       ClosedRange range, const std::optional<RangeMappedConfiguration>& mapped,
                                       bool isEnabled);

template <class C>
class SliderControlView final : public ControlRowView {
 public:
  using Feature = SliderControlFeature<C>;
  using State = typename Feature::State;
  using Action = typename Feature::Action;

  SliderControlView(StoreView<State, Action> store, SliderControlLabel label, QWidget* parent = nullptr)
      : ControlRowView(controlRowActions<Feature>(store), parent) {
    const State& state = store.state();
    setRow(makeSliderControlRow(
        std::move(label),
        ControlBinding<double>::store(
            store, [](const State& s) { return s.currentValue(); },
            [](double value) { return Action(typename Feature::currentValueChanged{value}); }),
        state.defaultValue(), state.range, state.rangeMappedConfiguration, state.isEnabled()));
    enabled_ = store.observe([](const State& s) { return s.isEnabled(); },
                             [this](bool isEnabled) { sliderRow()->setRowEnabled(isEnabled); });
  }

  SliderControlRow* sliderRow() const { return static_cast<SliderControlRow*>(row()); }

 private:
  ObservationToken enabled_;
};

}  // namespace pelora
