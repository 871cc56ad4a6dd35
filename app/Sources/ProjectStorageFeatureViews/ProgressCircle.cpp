/*
 * Draws a faint full ring with a highlighted arc over it, whose length shows the fraction or which
 * a timer turns while there is none.
 */
#include "ProjectStorageFeatureViews/ProgressCircle.h"

#include <algorithm>

#include <QPainter>
#include <QPen>

namespace pelora {

ProgressCircle::ProgressCircle(QWidget* parent) : QWidget(parent) {
  setFixedSize(sizeHint());
  timer_.setInterval(50);
  connect(&timer_, &QTimer::timeout, this, [this] {
    // 12 degrees every 50 ms make a full turn in 30 steps, or 1.5 seconds.
    phase_ = (phase_ + 12) % 360;
    update();
  });
  timer_.start();
}

void ProgressCircle::setFraction(std::optional<double> fraction) {
  if (fraction) fraction = std::clamp(*fraction, 0.0, 1.0);
  fraction_ = fraction;
  if (fraction_)
    timer_.stop();
  else if (!timer_.isActive())
    timer_.start();
  update();
}

void ProgressCircle::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal width = 3;
  // The pen is centred on the outline, so the inset keeps the stroke inside the widget.
  QRectF ring = QRectF(rect()).adjusted(width, width, -width, -width);
  QColor track = palette().color(QPalette::WindowText);
  track.setAlphaF(0.2);
  painter.setPen(QPen(track, width));
  painter.drawEllipse(ring);
  QPen arc(palette().color(QPalette::Highlight), width);
  arc.setCapStyle(Qt::RoundCap);
  painter.setPen(arc);
  // Qt angles are sixteenths of a degree, counter-clockwise from three o'clock.
  if (fraction_) {
    // A negative span runs clockwise: 0.25 gives -1440, a quarter turn from the top.
    if (*fraction_ > 0) painter.drawArc(ring, 90 * 16, -static_cast<int>(*fraction_ * 360 * 16));
  } else {
    painter.drawArc(ring, (90 - phase_) * 16, -100 * 16);
  }
}

}  // namespace pelora
