/*
 * Turns press, release, cancel and hide events of one widget into begin and end calls on a shared
 * interaction tracker. The event filter passes each of them to pressed() or ended(), and the
 * pressing_ flag makes ended() report a press once, whichever ending event comes first.
 */
#include "InteractionTracking/TrackingGesture.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace pelora {

TrackingGesture::TrackingGesture(QWidget* widget, std::string name)
    : QObject(widget), id_(InteractionID::gesture(std::move(name))), tracker_(interactionTracker()) {
  widget->installEventFilter(this);
}

TrackingGesture::~TrackingGesture() { ended(); }

void TrackingGesture::pressed() {
  pressing_ = true;
  beginInteraction(tracker_, id_);
}

void TrackingGesture::ended() {
  if (!pressing_) return;
  pressing_ = false;
  endInteraction(tracker_, id_);
}

bool TrackingGesture::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      pressed();
      break;
    case QEvent::MouseMove:
      // A move of the press that is under way; it begins again when another
      // holder of the same interaction ended it meanwhile.
      if (pressing_ && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) pressed();
      break;
    case QEvent::MouseButtonRelease:
      // buttons() holds what is still down after this release: with left and right pressed,
      // letting go of left keeps the interaction going.
      if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) ended();
      break;
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease:
    case QEvent::UngrabMouse:
    case QEvent::Hide:
      ended();
      break;
    default:
      break;
  }
  // The base filter returns false, which lets the event travel on to the widget.
  return QObject::eventFilter(watched, event);
}

}  // namespace pelora
