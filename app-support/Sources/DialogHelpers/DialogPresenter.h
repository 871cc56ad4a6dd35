// Internal to the dialog bindings: shows a dialog for a widget of a store's
// view only while that widget is on screen, and keeps the binding's
// observation alive as long as the widget lives.
#pragma once

#include <functional>
#include <utility>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include "Concurrency/ObservationToken.h"

namespace pelora::detail {

// Holds a widget's dialog binding for as long as the widget lives, and a
// request made while the widget was hidden until it is shown.
class DialogPresenter final : public QObject {
 public:
  explicit DialogPresenter(QWidget* widget);
  void keep(ObservationToken token) { token_ = std::move(token); }
  // Shows now when the widget is visible, else when it is next shown.
  void request(std::function<void()> show);
  void withdraw() { pending_ = nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QWidget> widget_;
  std::function<void()> pending_;
  ObservationToken token_;
};

}  // namespace pelora::detail
