// Records a press on a widget as an interaction in progress: it begins when
// a button or a touch goes down (once per interaction, however often the
// pointer moves) and ends when it is released, and also when the press can
// no longer end normally: cancelled, its grab lost, the widget hidden or
// destroyed. The widget still receives every event.
#pragma once

#include <string>

#include <QObject>

#include "InteractionTracking/InteractionTracker.h"

class QWidget;

namespace pelora {

class TrackingGesture final : public QObject {
 public:
  // Tracks presses on `widget` as the interaction `gesture` named `name`, on
  // the application's register; lives and dies with the widget.
  TrackingGesture(QWidget* widget, std::string name);
  ~TrackingGesture() override;

  const InteractionID& id() const { return id_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void pressed();
  void ended();

  InteractionID id_;
  Shared<InteractionTracker> tracker_;
  bool pressing_ = false;
};

}  // namespace pelora
