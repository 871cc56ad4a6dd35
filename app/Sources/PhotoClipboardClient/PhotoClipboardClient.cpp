#include "PhotoClipboardClient/PhotoClipboardClient.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include "ProjectDragAndDrop/ProjectDragAndDrop.h"

namespace pelora {

namespace {

// GNOME-family file managers paste files only from this type: "copy" (or
// "cut") on the first line, then one URL a line.
constexpr const char* kGnomeCopiedFiles = "x-special/gnome-copied-files";

// The clipboard belongs to the GUI thread; a caller on another thread waits
// for its turn in the main event loop.
template <class F>
void onMainThread(F&& body) {
  auto* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    body();
  } else {
    QMetaObject::invokeMethod(app, std::forward<F>(body), Qt::BlockingQueuedConnection);
  }
}

QClipboard* clipboard() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return QGuiApplication::clipboard();
}

// The URLs of a GNOME copied-files entry, as a uri-list holder for the
// shared file-URL reader.
QList<QUrl> gnomeCopiedURLs(const QMimeData& data) {
  QList<QUrl> urls;
  const QList<QByteArray> lines = data.data(kGnomeCopiedFiles).split('\n');
  for (qsizetype i = 1; i < lines.size(); ++i) {
    QByteArray line = lines[i].trimmed();
    if (!line.isEmpty()) urls.push_back(QUrl::fromEncoded(line));
  }
  return urls;
}

}  // namespace

PhotoClipboardClient PhotoClipboardClient::liveValue() {
  PhotoClipboardClient client;
  client.readFiles = [] {
    std::vector<URL> urls;
    onMainThread([&] {
      QClipboard* board = clipboard();
      const QMimeData* data = board ? board->mimeData() : nullptr;
      if (!data) return;
      if (data->hasUrls()) {
        urls = readFileURLs(*data);
      } else if (data->hasFormat(kGnomeCopiedFiles)) {
        QMimeData list;
        list.setUrls(gnomeCopiedURLs(*data));
        urls = readFileURLs(list);
      }
    });
    return urls;
  };
  client.copyFiles = [](const std::vector<CopyFileRequest>& requests) {
    if (requests.empty()) return;
    onMainThread([&] {
      QClipboard* board = clipboard();
      if (!board) return;
      QList<QUrl> urls;
      QStringList names;
      QByteArray copied = "copy";
      for (const auto& request : requests) {
        QByteArray encoded = QByteArray::fromStdString(request.url.absoluteString());
        urls.push_back(QUrl::fromEncoded(encoded));
        names.push_back(QString::fromStdString(request.url.lastPathComponent()));
        copied += '\n' + encoded;
      }
      auto* data = new QMimeData;
      data->setUrls(urls);
      data->setText(names.join('\n'));
      data->setData(kGnomeCopiedFiles, copied);
      // The clipboard takes the data over and drops what it held.
      board->setMimeData(data);
    });
  };
  return client;
}

}  // namespace pelora
