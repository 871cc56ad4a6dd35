// The one application of the view tests, offscreen, and the grabs they
// leave for a look when PELORA_GRAB_DIR is set.
#pragma once

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QWidget>

namespace pelora {

inline QApplication& viewTestApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "PhotoEditorFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

inline void saveGrab(QWidget& widget, const std::string& name) {
  if (const char* out = std::getenv("PELORA_GRAB_DIR"))
    widget.grab().save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
}

}  // namespace pelora
