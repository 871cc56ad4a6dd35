/*
 * Builds one slider row and ties it to a store through a port of plain functions. The row reads
 * its number through the port and sends edits back as actions, while observations report later
 * changes to it. The context menu's actions go through the same port. The closures share ownership
 * of the port, so it lives as long as any of them.
 */
#include "EditorPanelsFeature/Controls/SliderControlView.h"

#include <utility>

#include "EditorControls/RangedSliderControl.h"

namespace pelora {

// The row is created without a parent, so the caller must give it an owner, as the constructor
// below does through `setRow`.
SliderControlRow* makeSliderControlRow(SliderControlLabel label, ControlBinding<double> value, double defaultValue,
                                       ClosedRange range, const std::optional<RangeMappedConfiguration>& mapped,
                                       bool isEnabled) {
  const auto format = SliderLabelInputFormat::floatFormat(2);
  if (mapped)
    return new RangeMappedSliderControl(std::move(label), std::move(value), defaultValue, range, *mapped, format,
                                        isEnabled);
  return new RangedSliderControl(std::move(label), std::move(value), defaultValue, range, format, isEnabled);
}

SliderControlViewBase::SliderControlViewBase(std::shared_ptr<const Port> port, SliderControlLabel label,
                                             QWidget* parent)
    : ControlRowView(actionsOf(port), parent) {
  const SliderControlCore& state = port->state();
  ControlBinding<double> value{
      [port] { return double(port->currentValue(port->state())); },
      [port](double number) { port->send(SliderActionCases::currentValueChanged{number}); },
      [port](std::function<void()> onChange) {
        // Copies of the callback share this one flag, which is why it lives on the heap.
        auto started = std::make_shared<bool>(false);
        // The store calls at once with the current value.
        // The observation holds the reading alone, not the port: the port
        // holds the store, which holds its observations.
        return port->observeNumber([currentValue = port->currentValue](const SliderControlCore& s) {
                                     return double(currentValue(s));
                                   },
                                   [started, onChange = std::move(onChange)](const double&) {
                                     // The first call finds false and is swallowed; the second
                                     // finds true and reaches `onChange`. Otherwise merely
                                     // subscribing would look like a change.
                                     if (std::exchange(*started, true)) onChange();
                                   });
      },
  };
  // Default, range and mapping are read once, here; afterwards only the number and the enabled
  // flag are followed.
  setRow(makeSliderControlRow(std::move(label), std::move(value), port->defaultValue(state), state.range,
                              state.rangeMappedConfiguration, state.isEnabled()));
  // This must come after `setRow`: the observation calls back at once, and the callback uses the
  // row.
  enabled_ = port->observeFlag([](const SliderControlCore& s) { return s.isEnabled(); },
                               [this](const bool& isEnabled) { sliderRow()->setRowEnabled(isEnabled); });
}

// Static because it runs while the base class is still being constructed, before any member here
// exists.
ControlRowActions SliderControlViewBase::actionsOf(const std::shared_ptr<const Port>& port) {
  return {
      ControlBinding<bool>{
          [port] { return bool(port->state().isEnabled()); },
          [port](bool isEnabled) { port->send(ControlActionCases::isEnabledChanged{isEnabled}); },
          [port](std::function<void()> onChange) {
            auto started = std::make_shared<bool>(false);
            // The store calls at once with the current value.
            return port->observeFlag([](const SliderControlCore& s) { return bool(s.isEnabled()); },
                                     [started, onChange = std::move(onChange)](const bool&) {
                                       if (std::exchange(*started, true)) onChange();
                                     });
          },
      },
      [port] { return port->isModified(port->state()); },
      [port] { port->send(ControlActionCases::copyButtonTapped{}); },
      [port] { port->send(ControlActionCases::resetButtonTapped{}); },
  };
}

}  // namespace pelora
