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
  bool noWindow = false;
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
          QPointer<QWidget> window = QApplication::activeWindow();
          if (!window) {
            watch->noWindow = true;
            watch->changed.notify_all();
            return;
          }
          watch->connection = QObject::connect(app, &QApplication::focusChanged, app, [window](QWidget*, QWidget* now) {
            if (!window || !now || now->window() != window) return;
            logger().info("focus firstResponder: %s", describe(window->focusWidget()).c_str());
          });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(watch->mutex);
    watch->changed.wait(lock, stop, [&] { return watch->noWindow; });
    watch->stopped = true;
    QObject::disconnect(watch->connection);
  }};
}

}  // namespace pelora
