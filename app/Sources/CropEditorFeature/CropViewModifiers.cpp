/*
 * Builds the transforms and frames that place the crop canvas's layers, and picks the tool colour
 * and its halo from the widget's colour scheme. A null widget counts as not light, so it gets
 * white tools with a black halo.
 */
#include "CropEditorFeature/CropViewModifiers.h"

#include <numbers>

#include <QWidget>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {
bool isLight(const QWidget* widget) { return widget && styleEnvironment(widget).colorScheme == ColorScheme::light; }
}  // namespace

QColor cropToolColor(const QWidget* widget) { return isLight(widget) ? Qt::black : Qt::white; }

QColor cropToolHaloColor(const QWidget* widget) {
  QColor halo = isLight(widget) ? QColor(Qt::white) : QColor(Qt::black);
  halo.setAlphaF(0.5);
  return halo;
}

QTransform orientationTransform(CropOrientation orientation, QSizeF size) {
  const QPointF centre(size.width() / 2, size.height() / 2);
  // The box does not follow the turn. Content of 400 by 300 turned right has its centre at (200,
  // 150), and its corner (0, 0) lands on (350, −50).
  return rotationTransform(orientation.degrees() * std::numbers::pi / 180, centre);
}

QTransform rotationTransform(double radians, std::optional<QPointF> anchor) {
  const QPointF a = anchor.value_or(QPointF(0, 0));
  // Shifted by −anchor, turned about the origin, shifted back (row vectors:
  // the first factor applies first).
  return QTransform::fromTranslate(-a.x(), -a.y()) * QTransform().rotateRadians(radians) *
         QTransform::fromTranslate(a.x(), a.y());
}

QRectF positionRect(const QRectF& rect) {
  QRectF frame(QPointF(0, 0), rect.size());
  frame.moveCenter(rect.center());
  return frame;
}

}  // namespace pelora
