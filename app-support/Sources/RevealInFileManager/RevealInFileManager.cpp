/*
 * Sends the URLs to the desktop's file manager over D-Bus and waits for its answer; without a
 * success reply, the folder of the first URL goes to the caller's fallback. The live effect runs
 * that blocking call on whichever thread invokes it and hands the fallback to the application's
 * thread.
 */
#include "RevealInFileManager/RevealInFileManager.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QMetaObject>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <atomic>

#include "Logging/Logger.h"

namespace pelora {
namespace {

const Logger& logger() {
  static const Logger instance("RevealInFileManager");
  return instance;
}

// A file manager that does not answer within this time is taken as absent.
constexpr int kCallTimeoutMilliseconds = 5000;

bool callShowItems(QDBusConnection connection, const std::vector<URL>& urls) {
  if (!connection.isConnected()) return false;
  QStringList uris;
  for (const auto& url : urls) uris.push_back(QString::fromStdString(url.absoluteString()));
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  // The arguments must keep this order and these types, a string list and then one string, because
  // D-Bus matches a call by its signature.
  call << uris << QString();
  const QDBusMessage reply = connection.call(call, QDBus::Block, kCallTimeoutMilliseconds);
  if (reply.type() == QDBusMessage::ReplyMessage) return true;
  logger().info("The file manager did not show the items: %s", reply.errorMessage().toUtf8().constData());
  return false;
}

void openFolderOnMainThread(const URL& folder) {
  auto* application = QCoreApplication::instance();
  if (!application) return;
  const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(folder.absoluteString()));
  // Runs at once on the application's own thread and is queued from another one. The lambda holds
  // its own copy of the URL, as a queued call runs after this function has returned.
  QMetaObject::invokeMethod(application, [url] {
    if (!QDesktopServices::openUrl(url)) logger().error("Could not open %s", url.toString().toUtf8().constData());
  });
}

}  // namespace

bool revealInFileManager(const std::vector<URL>& urls, const std::string& busAddress,
                         const std::function<void(const URL&)>& openFolder) {
  bool shown = false;
  if (busAddress.empty()) {
    shown = callShowItems(QDBusConnection::sessionBus(), urls);
  } else {
    static std::atomic<int> connections{0};
    // Qt hands back the existing connection for a name already in use, so the atomic counter gives
    // concurrent calls separate ones: pelora-reveal-0, then pelora-reveal-1.
    const QString name = QStringLiteral("pelora-reveal-%1").arg(connections.fetch_add(1));
    shown = callShowItems(QDBusConnection::connectToBus(QString::fromStdString(busAddress), name), urls);
    QDBusConnection::disconnectFromBus(name);
  }
  // The check for an empty list must come before front(), which is undefined on an empty vector.
  if (!shown && !urls.empty() && openFolder) openFolder(urls.front().deletingLastPathComponent());
  return shown;
}

RevealInFileManagerKey::Value RevealInFileManagerKey::liveValue() {
  return {.handler = [](std::vector<URL> urls) { revealInFileManager(urls, {}, openFolderOnMainThread); }};
}

RevealInFileManagerKey::Value RevealInFileManagerKey::testValue() {
  return {.handler = [](std::vector<URL>) { reportUnimplemented("revealInFileManager"); }};
}

QPushButton* makeRevealInFileManagerButton(std::function<void()> action, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("Show in File Manager"), parent);
  button->setObjectName("revealInFileManagerButton");
  QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
    if (action) action();
  });
  return button;
}

}  // namespace pelora
