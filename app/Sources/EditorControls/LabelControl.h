// Labels of control rows and titles of tools as audition handles. While Alt
// (the option key) is held, a label shows whether its control differs from
// its default (a label in the tint of the editor colour scheme, a title with
// a dot after it; an unchanged one at half opacity), and pressing a changed
// label writes the default through the control's binding until the button
// is released, when the value held at the press is written back. A press
// marks the interaction "gesture:auditioning" as running on the shared
// register.
//
// One application event filter observes Alt for every label; each label
// listens while it is shown, starting from the last state observed. A press
// that ends another way than by its release (Alt released first, the window
// deactivated, the label hidden, disabled or destroyed) ends as a release.
#pragma once

#include <QObject>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/ControlBinding.h"
#include "InteractionTracking/InteractionTracker.h"
#include "ObservableValue/ObservableValue.h"

class QGraphicsOpacityEffect;

namespace pelora {

// The interaction of an audition press.
const InteractionID& auditioningInteraction();

// Whether Alt is down, as last seen in a key event (Alt itself or any key
// with its modifiers) or a mouse press reaching the application; up once
// the application is no longer active.
class OptionKeyObserver final : public QObject {
 public:
  // The application's observer, installed on first use.
  static OptionKeyObserver& shared();

  bool isPressed() const { return pressed_.get(); }
  // Calls `onChange` after each change of the state until the token ends.
  [[nodiscard]] ObservationToken observe(std::function<void()> onChange) { return pressed_.observe(std::move(onChange)); }
  // Takes a state seen elsewhere.
  void observed(bool isPressed) { pressed_.set(isPressed); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  OptionKeyObserver();
  ObservableValue<bool> pressed_{false};
};

// Environment values inside every label and title control.
struct IsAuditioningInstalledKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
struct IsAuditioningOptionKeyPressedKey {
  using Value = bool;
  static Value defaultValue() { return false; }
};
bool isAuditioningInstalled(const QWidget* widget);
bool isAuditioningOptionKeyPressed(const QWidget* widget);

// The part of a label or title control that does not depend on the value's
// type: observing Alt, drawing the highlight, and the press.
class AuditioningControl : public QObject {
 public:
  enum class Kind { label, header };
  static constexpr qreal dimmedOpacity = 0.5;

  ~AuditioningControl() override;

  Kind kind() const { return kind_; }
  // The widget that takes presses: the label itself, or the title's row.
  QWidget* widget() const { return widget_; }
  // The label or title that is drawn highlighted.
  QWidget* label() const { return label_; }
  // The dot after a title; none for labels.
  QWidget* dot() const { return dot_; }

  bool isActive() const { return isActive_; }
  bool isOptionKeyPressed() const { return isOptionKeyPressed_; }
  bool isEnabled() const { return widget_->isEnabled(); }
  // The press gesture is live: Alt held, enabled, and modified or pressing.
  bool isPressUnmasked() const;
  // The opacity the label or title is drawn with.
  qreal labelOpacity() const;
  // Whether the label is drawn in the tint.
  bool isTinted() const { return isTinted_; }

  virtual bool isModified() const = 0;

 protected:
  AuditioningControl(Kind kind, QWidget* widget, QWidget* label, QWidget* dot);

  // Saves the value and writes the default.
  virtual void writeDefault() = 0;
  // Writes the saved value back and clears it.
  virtual void restoreValue() = 0;

  // Called once the value can be read: starts listening when shown.
  void start();
  // The value or its default changed.
  void valueChanged() { refresh(); }
  // Ends a press in progress as a release does. Types that hold the value
  // call it from their destructor, while they can still restore it.
  void endPress();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void beginPress();
  void watch(QObject* object);
  void setObserving(bool isObserving);
  void optionKeyChanged(bool isPressed);
  void refresh();

  Kind kind_;
  QWidget* widget_;
  QWidget* label_;
  QWidget* dot_;
  bool isActive_ = false;
  bool isOptionKeyPressed_ = false;
  bool isTinted_ = false;
  QGraphicsOpacityEffect* effect_ = nullptr;
  ObservationToken optionKey_;
};

namespace detail {
// The row of a title and its dot, 5 apart, centred vertically.
QWidget* makeHeaderRow(QWidget* title, QWidget** dot);
}  // namespace detail

// A control's label as an audition handle for one value of type `T`
// (compared with ==). Lives on the label; the caller owns the label's
// placement. It owns the label's primary foreground while highlighted.
template <class T>
class BasicAuditioningControl : public AuditioningControl {
 public:
  ~BasicAuditioningControl() override {
    // The label may be going away: the value written back must not redraw it.
    observation_ = ObservationToken();
    endPress();
  }

  const ControlBinding<T>& value() const { return value_; }
  const T& defaultValue() const { return defaultValue_; }
  void setDefaultValue(T defaultValue) {
    defaultValue_ = std::move(defaultValue);
    valueChanged();
  }
  bool isModified() const override { return !(value_.get() == defaultValue_); }

 protected:
  BasicAuditioningControl(Kind kind, QWidget* widget, QWidget* label, QWidget* dot, ControlBinding<T> value,
                          T defaultValue)
      : AuditioningControl(kind, widget, label, dot), value_(std::move(value)), defaultValue_(std::move(defaultValue)) {
    observation_ = value_.observeChanges([this] { valueChanged(); });
    start();
  }

  void writeDefault() override {
    previousValue_ = value_.get();
    value_.set(defaultValue_);
  }
  void restoreValue() override {
    if (!previousValue_) return;
    T previous = std::move(*previousValue_);
    previousValue_.reset();
    value_.set(std::move(previous));
  }

 private:
  ControlBinding<T> value_;
  T defaultValue_;
  std::optional<T> previousValue_;
  ObservationToken observation_;
};

// On a control row's label: the label drawn in the tint while highlighted.
template <class T>
class LabelControlModifier final : public BasicAuditioningControl<T> {
 public:
  LabelControlModifier(QWidget* label, ControlBinding<T> value, T defaultValue)
      : BasicAuditioningControl<T>(AuditioningControl::Kind::label, label, label, nullptr, std::move(value),
                                   std::move(defaultValue)) {}
};

// On a tool's title: the title keeps its colour and gets a dot after it.
// `row()` is the widget to place: the title and the dot, 5 apart.
template <class T>
class HeaderControlModifier final : public BasicAuditioningControl<T> {
 public:
  // Takes `title` into a new row.
  static HeaderControlModifier* make(QWidget* title, ControlBinding<T> value, T defaultValue) {
    QWidget* dot = nullptr;
    QWidget* row = detail::makeHeaderRow(title, &dot);
    return new HeaderControlModifier(row, title, dot, std::move(value), std::move(defaultValue));
  }
  QWidget* row() const { return this->widget(); }

 private:
  HeaderControlModifier(QWidget* row, QWidget* title, QWidget* dot, ControlBinding<T> value, T defaultValue)
      : BasicAuditioningControl<T>(AuditioningControl::Kind::header, row, title, dot, std::move(value),
                                   std::move(defaultValue)) {}
};

}  // namespace pelora
