// What the export views' tests share: the program's one application object
// and a grab of a widget for looking at it by eye.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <string>

#include "TestSupport/TestSupport.h"

namespace pelora::exportviews {

// The program's one application, made offscreen unless a platform is set.
inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "ExportFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Saves `widget` as drawn now to `name`.png, where $PELORA_TEST_GRABS names
// a folder for it.
inline void grab(QWidget* widget, const std::string& name) {
  QCoreApplication::processEvents();
  const auto folder = testing::testGrabsDirectory();
  if (!folder) return;
  const QString path = QString::fromStdString((*folder / (name + ".png")).string());
  widget->grab().save(path);
  std::printf("grab: %s\n", qPrintable(path));
}

}  // namespace pelora::exportviews
