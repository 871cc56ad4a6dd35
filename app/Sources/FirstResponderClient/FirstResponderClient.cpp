#include "FirstResponderClient/FirstResponderClient.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("ProjectFeature");
  return instance;
}

std::string describe(const QWidget* widget) {
  if (!widget) return "nil";
  return std::string(widget->metaObject()->className()) + " \"" + widget->objectName().toStdString() + "\"";
}

// What the GUI thread and the waiting task share.
struct Watch {
  std::mutex mutex;
  std::condition_variable_any changed;
  bool stopped = false;
  QMetaObject::Connection connection;
};

}  // namespace

FirstResponderClient FirstResponderClient::liveValue() {
  return {[](std::stop_token stop) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) return;
    auto watch = std::make_shared<Watch>();
    // The GUI thread is never made to wait for this task: it only connects
    // and reports, and what it does after the stop is skipped.
    QMetaObject::invokeMethod(
        app,
        [watch, app] {
          std::lock_guard lock(watch->mutex);
          if (watch->stopped) return;
          // A window that has just been created is usually not active yet when
          // its work starts (the window manager activates it once it is
          // mapped): then the window that first takes the focus is followed.
          auto window = std::make_shared<QPointer<QWidget>>(QApplication::activeWindow());
          const bool bound = !window->isNull();
          watch->connection = QObject::connect(app, &QApplication::focusChanged, app, [window, bound](QWidget*, QWidget* now) {
            if (!now) return;
            if (window->isNull()) {
              if (bound) return;  // the followed window is gone
              *window = now->window();
            }
            if (now->window() != *window) return;
            logger().info("focus firstResponder: %s", describe((*window)->focusWidget()).c_str());
          });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(watch->mutex);
    watch->changed.wait(lock, stop, [] { return false; });
    watch->stopped = true;
    QObject::disconnect(watch->connection);
  }};
}

}  // namespace pelora
