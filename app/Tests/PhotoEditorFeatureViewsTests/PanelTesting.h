// Offscreen drawing for the panel's tests: one application with UI effects
// off, widgets drawn onto transparency and, when PELORA_GRAB_DIR is set,
// saved on the panel's dark ground for a look.
#pragma once

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QWidget>

namespace pelora::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "PhotoEditorFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    QApplication::setEffectEnabled(Qt::UI_General, false);
    return a;
  }();
  return *app;
}

// Lays a widget tree out now, from the top down, at the sizes it has.
inline void activateLayouts(QWidget& widget) {
  if (widget.layout()) widget.layout()->activate();
  for (QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) activateLayouts(*child);
}

// Lays the widget out at its size hint.
inline void layOut(QWidget& widget) {
  widget.ensurePolished();
  activateLayouts(widget);
  widget.resize(widget.sizeHint().expandedTo(widget.minimumSizeHint()));
  activateLayouts(widget);
}

// The pixel is the colour, at 8 bits a channel.
inline bool sameColor(QRgb pixel, const QColor& color) { return QColor(pixel).rgb() == color.rgb(); }

inline QImage drawn(QWidget& widget, const std::string& name = {}) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  if (const char* folder = std::getenv("PELORA_GRAB_DIR"); folder && !name.empty()) {
    QImage shown(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(2);
    shown.fill(QColor(33, 33, 33));
    widget.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
    shown.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }
  return image;
}

}  // namespace pelora::testing
