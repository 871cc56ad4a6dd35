// Helpers of the style kit's tests: the application, grabbing and colour checks.
#pragma once

#include <QApplication>
#include <QColor>
#include <QEnterEvent>
#include <QImage>
#include <QGraphicsEffect>
#include <QLayout>
#include <QWidget>
#include <cmath>
#include <string>

#include "TestSupport/TestSupport.h"

namespace pelora::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "PeloraStylesTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    auto* a = new QApplication(argc, argv);
    QApplication::setEffectEnabled(Qt::UI_General, false);
    return a;
  }();
  return *app;
}

// Renders the widget and its children on a transparent image at a scale.
inline QImage grab(QWidget& widget, qreal scale = 1.0) {
  application();
  widget.ensurePolished();
  // Qt draws a widget's graphics effect when it grabs the widget, not when
  // the widget renders itself.
  if (widget.graphicsEffect() && scale == 1.0)
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

// Writes a grab to look at, only where $PELORA_TEST_GRABS names a folder.
inline void saveGrab(const QImage& image, const std::string& name) {
  if (auto folder = testGrabsDirectory()) image.save(QString::fromStdString((*folder / name).string()));
}

// Lays out a widget tree now, from the top down, at the sizes it has.
inline void layOut(QWidget& widget) {
  if (widget.layout()) widget.layout()->setGeometry(widget.rect());
  for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) layOut(*child);
}

// Sends the pointer into or out of a widget.
inline void hover(QWidget* widget, bool inside = true) {
  if (inside) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
  }
}

// An 8-bit gray of a white level, as Qt stores a colour.
inline int level8(double white) { return int(std::lround(white * 255)); }

inline std::string describe(QRgb p) {
  return "(" + std::to_string(qRed(p)) + ", " + std::to_string(qGreen(p)) + ", " + std::to_string(qBlue(p)) + ", " +
         std::to_string(qAlpha(p)) + ")";
}

// Whether a premultiplied pixel is the colour within `tolerance` per channel.
inline bool near(QRgb pixel, QColor expected, int tolerance = 2) {
  const QRgb e = expected.rgba();
  const QRgb p = qUnpremultiply(pixel);
  return std::abs(qRed(p) - qRed(e)) <= tolerance && std::abs(qGreen(p) - qGreen(e)) <= tolerance &&
         std::abs(qBlue(p) - qBlue(e)) <= tolerance && std::abs(qAlpha(p) - qAlpha(e)) <= tolerance;
}

inline QColor gray(double white, double opacity = 1.0) {
  return QColor::fromRgbF(float(white), float(white), float(white), float(opacity));
}

}  // namespace pelora::testing
