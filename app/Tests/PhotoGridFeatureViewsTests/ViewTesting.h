// The executable's one application object (offscreen), and a locale fixed
// to en_US for the texts the band formats.
#pragma once

#include <QApplication>
#include <QLocale>

namespace pelora::testing {

inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "PhotoGridFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  return *app;
}

}  // namespace pelora::testing
