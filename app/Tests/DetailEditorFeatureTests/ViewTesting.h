// Offscreen drawing for the row-kit tests: one application, widgets drawn
// onto transparency, saved on a gray ground for a look when PELORA_GRAB_DIR
// is set.
#pragma once

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace pelora::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "DetailEditorFeatureTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline QImage drawn(QWidget& widget, const std::string& name = {}) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  if (const char* folder = std::getenv("PELORA_GRAB_DIR"); folder && !name.empty()) {
    QImage shown(image.size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(QColor(70, 70, 70));
    {
      QPainter painter(&shown);
      painter.drawImage(0, 0, image);
    }
    shown.save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
  }
  return image;
}

}  // namespace pelora::testing
