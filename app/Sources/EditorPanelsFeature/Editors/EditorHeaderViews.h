// The header pieces of an editor whose feature F covers one `Value`: the
// switch over the editor's `isEnabled` (sending F::isEnabled), the reset
// button (active while modified, sending F::resetButtonTapped) and the
// audition of the header title (Alt-press writes the default through
// F::setValue, the release the value from before), the title disabled while
// the editor's chain is off. The default is the state's `defaultValue()`,
// read again whenever it changes (the balance's follows its context).
#pragma once

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/ControlBinding.h"
#include "EditorControls/LabelControl.h"
#include "EditorPanelsFeature/ControlActions.h"
#include "FeatureStore/Store.h"

namespace pelora {

namespace detail {
// Lays `child` out as the whole of `parent`.
void fillWith(QWidget* parent, QWidget* child);
// The reset button's label: the counterclockwise arrow, then "Reset".
QWidget* makeResetLabel();
}  // namespace detail

template <class F>
class EditorHeaderEnabledToggle final : public QWidget {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  explicit EditorHeaderEnabledToggle(StoreView<State, Action> store, QWidget* parent = nullptr);
  EnabledToggle* toggle() const { return toggle_; }

 private:
  EnabledToggle* toggle_;
};

template <class F>
class EditorHeaderResetButton final : public QWidget {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  explicit EditorHeaderResetButton(StoreView<State, Action> store, QWidget* parent = nullptr);
  ResetButton* button() const { return button_; }

 private:
  ResetButton* button_;
  ObservationToken modified_;
};

template <class F>
class EditorHeaderAuditioningLabel final : public QWidget {
 public:
  using State = typename F::State;
  using Action = typename F::Action;
  using Value = typename F::Value;
  // Takes `title` into the header row.
  EditorHeaderAuditioningLabel(StoreView<State, Action> store, QWidget* title, QWidget* parent = nullptr);
  HeaderControlModifier<Value>* modifier() const { return modifier_; }

 private:
  HeaderControlModifier<Value>* modifier_;
  ObservationToken default_;
  ObservationToken enabled_;
};

// The constructors are defined out of the classes, so not inline: where an
// editor's view header declares its pieces `extern template`, a unit that
// builds them (the host's views build all fifteen editors') calls the ones
// compiled with the editor's view instead of instantiating them again for
// inlining.
template <class F>
EditorHeaderEnabledToggle<F>::EditorHeaderEnabledToggle(StoreView<State, Action> store, QWidget* parent)
    : QWidget(parent) {
  toggle_ = new EnabledToggle(ControlBinding<bool>::store(
      store, [](const State& s) { return s.isEnabled(); },
      [](bool isEnabled) { return Action(typename F::isEnabled{isEnabled}); }));
  detail::fillWith(this, toggle_);
}

template <class F>
EditorHeaderResetButton<F>::EditorHeaderResetButton(StoreView<State, Action> store, QWidget* parent)
    : QWidget(parent) {
  button_ = new ResetButton(store.state().isModified(), [store] { store.send(typename F::resetButtonTapped{}); },
                            detail::makeResetLabel());
  detail::fillWith(this, button_);
  modified_ = store.observe([](const State& s) { return s.isModified(); },
                            [this](bool isModified) { button_->setModified(isModified); });
}

template <class F>
EditorHeaderAuditioningLabel<F>::EditorHeaderAuditioningLabel(StoreView<State, Action> store, QWidget* title,
                                                              QWidget* parent)
    : QWidget(parent) {
  modifier_ = HeaderControlModifier<Value>::make(
      title,
      ControlBinding<Value>::store(
          store, [](const State& s) { return s.value(); },
          [](Value value) { return Action(typename F::setValue{std::move(value)}); }),
      store.state().defaultValue());
  detail::fillWith(this, modifier_->row());
  default_ = store.observe([](const State& s) { return Value(s.defaultValue()); },
                           [this](const Value& value) {
                             if (!(modifier_->defaultValue() == value)) modifier_->setDefaultValue(value);
                           });
  enabled_ = store.observe([](const State& s) { return s.context.isEnabled(); },
                           [this](bool isEnabled) { modifier_->row()->setEnabled(isEnabled); });
}

}  // namespace pelora
