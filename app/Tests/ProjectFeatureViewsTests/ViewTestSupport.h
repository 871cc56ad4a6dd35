// What the project window's view tests share: one application object for the
// whole test program, a wait that keeps the event loop turning, and a walk
// through a menu bar's items.
#pragma once

#include <QAction>
#include <QApplication>
#include <QList>
#include <QMenu>

#include <chrono>
#include <functional>
#include <vector>

namespace pelora::viewtests {

// The program's one application, made offscreen unless a platform is set.
inline QApplication& application() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "ProjectFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Whether `condition` holds within `limit`, events processed meanwhile.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Every item of `actions`, each followed by those of its submenu.
inline void collectActions(const QList<QAction*>& actions, std::vector<QAction*>& into) {
  for (QAction* action : actions) {
    into.push_back(action);
    if (action->menu()) collectActions(action->menu()->actions(), into);
  }
}

}  // namespace pelora::viewtests
