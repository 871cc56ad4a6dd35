#include "FirstResponderClient/FirstResponderClient.h"

#include <QApplication>
#include <QWidget>

namespace pelora {

namespace {

std::string describe(const QWidget* widget) {
  if (!widget) return "none";
  std::string text = widget->metaObject()->className();
  const QString name = widget->objectName();
  if (!name.isEmpty()) text += " " + name.toStdString();
  return text;
}

}  // namespace

FirstResponderClient FirstResponderClient::liveValue() {
  FirstResponderClient client;
  client.focusChanges = [] {
    auto [stream, continuation] = AsyncStream<std::string>::makeStream();
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
      continuation.finish();
      return std::move(stream);
    }
    // Connecting is safe from any thread; the slot runs on the GUI thread,
    // where the signal is sent, and only reads the widget there.
    auto connection = QObject::connect(app, &QApplication::focusChanged, app,
                                       [continuation = continuation](QWidget*, QWidget* now) {
                                         if (!QApplication::activeWindow()) return;
                                         continuation.yield(describe(now));
                                       });
    continuation.onTermination([connection](AsyncStreamTermination) { QObject::disconnect(connection); });
    return std::move(stream);
  };
  return client;
}

}  // namespace pelora
