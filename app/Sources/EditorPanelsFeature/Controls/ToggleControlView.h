// The row of a toggle control: the toggle row of the editing controls over
// the member at the key path (a click sends the flipped flag as
// `currentValueChanged`), disabled while the enabled chain is off, with the
// control actions as its context menu. The row follows the member itself
// and is rebuilt when the enabled chain or the default change.
#pragma once

#include <functional>
#include <tuple>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/ToggleControl.h"
#include "EditorPanelsFeature/Controls/ControlRowView.h"
#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"

namespace pelora {

template <class C>
class ToggleControlView final : public ControlRowView {
 public:
  using Feature = ToggleControlFeature<C>;
  using State = typename Feature::State;
  using Action = typename Feature::Action;

  ToggleControlView(StoreView<State, Action> store, std::function<QWidget*()> label, QWidget* parent = nullptr)
      : ControlRowView(controlRowActions<Feature>(store), parent), label_(std::move(label)) {
    auto binding = ControlBinding<bool>::store(
        store, [](const State& s) { return s.currentValue(); },
        [](bool value) { return Action(typename Feature::currentValueChanged{value}); });
    observation_ = store.observe([](const State& s) { return std::make_pair(s.isEnabled(), s.defaultValue()); },
                                 [this, binding](const std::pair<bool, bool>& facts) {
                                   setRow(new ToggleControl(binding, facts.second, facts.first, label_));
                                 });
  }

  ToggleControl* toggleRow() const { return static_cast<ToggleControl*>(row()); }

 private:
  std::function<QWidget*()> label_;
  ObservationToken observation_;
};

}  // namespace pelora
