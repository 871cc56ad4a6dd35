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
// its store, or that its parent's store makes (sliderView), so a unit
// holding an editor's dozen sliders compiles, per control type, a few small
// closures instead of every binding and observation of the row.
class SliderControlViewBase : public ControlRowView {
 public:
  SliderControlRow* sliderRow() const { return static_cast<SliderControlRow*>(row()); }

  // What the row reads and sends, with no control type in it: a slider's
  // own store view makes it (below), or its parent's store (sliderView).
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

 protected:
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
  // Over a port its parent's store made, which reads this slider's state
  // (sliderView); the view adds the control type's three readings.
  SliderControlView(std::shared_ptr<Port> port, SliderControlLabel label, QWidget* parent = nullptr)
      : SliderControlViewBase(withReadings(std::move(port)), std::move(label), parent) {}

 private:
  static std::shared_ptr<const Port> withReadings(std::shared_ptr<Port> port) {
    port->currentValue = [](const SliderControlCore& s) { return static_cast<const State&>(s).currentValue(); };
    port->defaultValue = [](const SliderControlCore& s) { return static_cast<const State&>(s).defaultValue(); };
    port->isModified = [](const SliderControlCore& s) { return static_cast<const State&>(s).isModified(); };
    return port;
  }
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
    return withReadings(std::move(port));
  }
};

// The port of the slider that `reach` finds in the state of `parent`, its
// actions sent as `embed` makes them: it reads, observes and sends as the
// slider's own scoped view would (the same fallback, the same issues), but
// its closures are compiled once per parent store, not once per slider, so
// a unit building an editor's dozen rows compiles per slider only `reach`
// and `embed`.
template <class S, class A>
std::shared_ptr<SliderControlViewBase::Port> sliderPort(const StoreView<S, A>& parent,
                                                        std::function<const SliderControlCore&(const S&)> reach,
                                                        std::function<A(SliderActionCases::Action)> embed) {
  using Port = SliderControlViewBase::Port;
  // What a scoped view keeps to answer once the state is gone: the parent's
  // state as it read when the row was made.
  std::shared_ptr<const S> fallback;
  if (const S* current = parent.currentState()) fallback = std::make_shared<const S>(*current);
  auto port = std::make_shared<Port>();
  port->state = [parent, reach, fallback]() -> const SliderControlCore& {
    if (const S* current = parent.currentState()) return reach(*current);
    // Made from a view whose state was already gone: it reads as that view.
    if (!fallback) return reach(parent.state());
    reportIssue("A store view was read after its state went away.");
    return reach(*fallback);
  };
  port->send = [parent, embed = std::move(embed)](SliderActionCases::Action action) {
    if (!parent.currentState()) {
      reportIssue("An action was sent through a store view whose state is gone; it is dropped: " +
                  describeCase(action));
      return;
    }
    parent.send(embed(std::move(action)));
  };
  port->observeNumber = [parent, reach](std::function<double(const SliderControlCore&)> projection,
                                        std::function<void(const double&)> apply) {
    return parent.observe(
        [reach, projection = std::move(projection)](const S& s) { return projection(reach(s)); }, std::move(apply));
  };
  port->observeFlag = [parent, reach](std::function<bool(const SliderControlCore&)> projection,
                                      std::function<void(const bool&)> apply) {
    return parent.observe(
        [reach, projection = std::move(projection)](const S& s) { return projection(reach(s)); }, std::move(apply));
  };
  return port;
}

// The view of the slider at `state` of the state of `store`, its actions
// sent through `action`, over a port of that store (sliderPort) rather than
// a store view scoped to the slider.
template <class C, class S, class A, class State, class Case>
SliderControlView<C>* sliderView(const StoreView<S, A>& store, typename SliderControlFeature<C>::State State::*state,
                                 SliderActionCases::Action Case::*action, SliderControlLabel label) {
  return new SliderControlView<C>(
      sliderPort<S, A>(
          store, [state](const S& s) -> const SliderControlCore& { return s.*state; },
          [action](SliderActionCases::Action a) { return detail::embedAction<A>(action, std::move(a)); }),
      std::move(label));
}

}  // namespace pelora
