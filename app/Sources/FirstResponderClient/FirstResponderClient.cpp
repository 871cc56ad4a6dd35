#include "FirstResponderClient/FirstResponderClient.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Concurrency/Blocking.h"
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
          // Touched on the GUI thread only; once a window is followed, its
          // end ends the log (no other window is taken up in its place).
          struct Followed {
            QPointer<QWidget> window;
            bool bound = false;
          };
          auto followed = std::make_shared<Followed>();
          followed->window = QApplication::activeWindow();
          followed->bound = !followed->window.isNull();
          watch->connection = QObject::connect(app, &QApplication::focusChanged, app, [followed](QWidget*, QWidget* now) {
            if (!now) return;
            if (!followed->bound) {
              followed->window = now->window();
              followed->bound = true;
            }
            if (followed->window.isNull() || now->window() != followed->window) return;
            logger().info("focus firstResponder: %s", describe(followed->window->focusWidget()).c_str());
          });
        },
        Qt::QueuedConnection);
    std::unique_lock lock(watch->mutex);
    // The wait lasts as long as the window: the pool is told, so that it
    // does not count this thread among the ones running its work.
    blockingWait([&] { watch->changed.wait(lock, stop, [] { return false; }); });
    watch->stopped = true;
    QObject::disconnect(watch->connection);
  }};
}

}  // namespace pelora
