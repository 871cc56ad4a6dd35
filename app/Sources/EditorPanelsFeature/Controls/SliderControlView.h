// The row of a slider control: the ranged slider row of the editing
// controls, or the mapped one when the state has a mapping, showing the
// current number with two fraction digits, disabled while the enabled chain
// is off, with the control actions as its context menu. Every change the
// row makes to its value is sent as `currentValueChanged`; changes made by
// other holders only update it.
#pragma once

#include <functional>
#include <memory>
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

// The row of any slider, compiled once (SliderControlView.cpp): it reads,
// observes and sends through a port that the typed view below makes from
// its store, so a unit holding an editor's dozen sliders compiles, per
// control type, the port's four closures instead of every binding and
// observation of the row.
class SliderControlViewBase : public ControlRowView {
 public:
  SliderControlRow* sliderRow() const { return static_cast<SliderControlRow*>(row()); }

 protected:
  struct Port {
    // The store view's state (its `state()`, with its fallback).
    std::function<const SliderControlCore&()> state;
    std::function<void(SliderActionCases::Action)> send;
    // The store view's `observe` of a number and of a flag of the state.
    std::function<ObservationToken(std::function<double(const SliderControlCore&)>,
                                   std::function<void(const double&)>)>
        observeNumber;
    std::function<ObservationToken(std::function<bool(const SliderControlCore&)>, std::function<void(const bool&)>)>
        observeFlag;
    double (*currentValue)(const SliderControlCore&);
    double (*defaultValue)(const SliderControlCore&);
    bool (*isModified)(const SliderControlCore&);
  };
  SliderControlViewBase(std::shared_ptr<const Port> port, SliderControlLabel label, QWidget* parent);

 private:
  static ControlRowActions actionsOf(const std::shared_ptr<const Port>& port);
  ObservationToken enabled_;
};

template <class C>
class SliderControlView final : public SliderControlViewBase {
 public:
  using Feature = SliderControlFeature<C>;
  using State = typename Feature::State;
  using Action = typename Feature::Action;

  SliderControlView(StoreView<State, Action> store, SliderControlLabel label, QWidget* parent = nullptr)
      : SliderControlViewBase(portOf(std::move(store)), std::move(label), parent) {}

 private:
  static std::shared_ptr<const Port> portOf(StoreView<State, Action> store) {
    auto port = std::make_shared<Port>();
    port->state = [store]() -> const SliderControlCore& { return store.state(); };
    port->send = [store](Action action) { store.send(std::move(action)); };
    port->observeNumber = [store](std::function<double(const SliderControlCore&)> projection,
                                  std::function<void(const double&)> apply) {
      return store.observe([projection = std::move(projection)](const State& s) { return projection(s); },
                           std::move(apply));
    };
    port->observeFlag = [store](std::function<bool(const SliderControlCore&)> projection,
                                std::function<void(const bool&)> apply) {
      return store.observe([projection = std::move(projection)](const State& s) { return projection(s); },
                           std::move(apply));
    };
    port->currentValue = [](const SliderControlCore& s) { return static_cast<const State&>(s).currentValue(); };
    port->defaultValue = [](const SliderControlCore& s) { return static_cast<const State&>(s).defaultValue(); };
    port->isModified = [](const SliderControlCore& s) { return static_cast<const State&>(s).isModified(); };
    return port;
  }
};

}  // namespace pelora
