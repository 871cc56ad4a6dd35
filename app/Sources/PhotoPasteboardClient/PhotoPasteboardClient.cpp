/*
 * Reads file URLs from the clipboard and puts them on it, for callers on any thread. Both
 * operations run their work through one helper that waits for it to end, so the lambdas can
 * capture the caller's locals by reference.
 */
#include "PhotoPasteboardClient/PhotoPasteboardClient.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QUrl>

namespace pelora {

namespace {

// The clipboard belongs to the main thread; callers on other threads wait
// for it there.
template <class F>
void onMainThread(F&& body) {
  auto* app = QCoreApplication::instance();
  // A blocking queued call to the caller's own thread would deadlock, so there the body runs
  // directly.
  if (!app || QThread::currentThread() == app->thread()) {
    body();
  } else {
    QMetaObject::invokeMethod(app, std::forward<F>(body), Qt::BlockingQueuedConnection);
  }
}

}  // namespace

PhotoPasteboardClient PhotoPasteboardClient::liveValue() {
  PhotoPasteboardClient client;
  client.readFiles = [] {
    std::vector<URL> urls;
    onMainThread([&] {
      // Without a GUI application there is no clipboard: the read returns an empty list.
      if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
      const QMimeData* data = QGuiApplication::clipboard()->mimeData();
      if (!data || !data->hasUrls()) return;
      for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        urls.push_back(URL::fileURL(url.toLocalFile().toStdString()));
      }
    });
    return urls;
  };
  client.copyFiles = [](const std::vector<CopyFileRequest>& requests) {
    onMainThread([&] {
      if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
      QList<QUrl> urls;
      QStringList texts;
      for (const auto& request : requests) {
        urls.push_back(QUrl(QString::fromStdString(request.url.absoluteString())));
        texts.push_back(QString::fromStdString(request.url.fileSystemPath()));
      }
      auto* data = new QMimeData;
      data->setUrls(urls);
      data->setText(texts.join('\n'));
      // The clipboard takes ownership of the data object, so it is not deleted here.
      QGuiApplication::clipboard()->setMimeData(data);
    });
  };
  return client;
}

}  // namespace pelora
