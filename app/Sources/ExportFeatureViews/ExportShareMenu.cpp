/*
 * Offers the photos to share through a menu and hands them to the clipboard as data that is
 * encoded on demand. Each opening asks the delegate for the items again, and "Copy" wraps that
 * snapshot in a mime data object, which calls the delegate's loader when a consumer requests a
 * format. The menu holds the temporary folder and the mime data only refers to it weakly, so file
 * URLs can be produced only while the folder is still held.
 */
#include "ExportFeatureViews/ExportShareMenu.h"

#include <cstring>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QStyle>
#include <QUrl>

#include "ImageEngine/Bitmap.h"
#include "TemporaryFolders/TemporaryFolders.h"

namespace pelora {

namespace {

const QString kUriList = QStringLiteral("text/uri-list");

QIcon thumbnailIcon(const ExportShareItem& item) {
  if (item.thumbnail) {
    const Bitmap& bitmap = *item.thumbnail;
    // Rows are copied one at a time because the bitmap's rows may be longer than their pixels: at
    // a width of 100, 400 bytes are taken from each, whatever rowBytes() is.
    QImage image(bitmap.width(), bitmap.height(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < bitmap.height(); ++y)
      std::memcpy(image.scanLine(y), bitmap.data() + std::size_t(y) * bitmap.rowBytes(),
                  std::size_t(bitmap.width()) * 4);
    // Entries are not choices, so they show disabled: the thumbnail keeps its
    // colours all the same.
    const QPixmap pixmap = QPixmap::fromImage(image);
    QIcon icon(pixmap);
    icon.addPixmap(pixmap, QIcon::Disabled);
    return icon;
  }
  // The application's icon stands in.
  const QIcon application = QApplication::windowIcon();
  return application.isNull() ? QApplication::style()->standardIcon(QStyle::SP_FileIcon) : application;
}

// Types not listed here fall through to "png".
QString extension(const std::string& mimeType) {
  if (mimeType == "image/heif") return QStringLiteral("heic");
  if (mimeType == "image/jpeg") return QStringLiteral("jpg");
  if (mimeType == "image/tiff") return QStringLiteral("tiff");
  return QStringLiteral("png");
}

// "<title without extension>.<ext>", numbered when taken.
QString fileName(const ExportShareItem& item, std::set<QString>& taken) {
  QString stem = QString::fromStdString(item.title);
  // Only the last extension goes, and a dot in first place is kept: "IMG.1.cr3" becomes "IMG.1",
  // ".scan" stays. The slash is replaced next because it would otherwise point into a subfolder.
  if (const auto dot = stem.lastIndexOf('.'); dot > 0) stem.truncate(dot);
  stem.replace('/', '_');
  // Two JPEG items titled "a.cr2" and "a.dng" both lead to "a.jpg"; the second becomes "a 2.jpg".
  QString name = stem + '.' + extension(item.mimeType);
  for (int n = 2; taken.contains(name); ++n) name = QStringLiteral("%1 %2.%3").arg(stem).arg(n).arg(extension(item.mimeType));
  taken.insert(name);
  return name;
}

}  // namespace

ExportShareMimeData::ExportShareMimeData(ExportShareDelegate::Items items, DependenciesBox dependencies,
                                         std::weak_ptr<QTemporaryDir> folder)
    : items_(std::move(items)), dependencies_(std::move(dependencies)), folder_(std::move(folder)) {}

// The image type is the first item's; the other items are reached only through the URI list.
QStringList ExportShareMimeData::formats() const {
  if (items_.empty()) return {};
  return {QString::fromStdString(items_.front()->mimeType), kUriList};
}

// Asks formats(), so the two cannot disagree.
bool ExportShareMimeData::hasFormat(const QString& mimeType) const { return formats().contains(mimeType); }

// Nothing is cached here: each request encodes again.
QVariant ExportShareMimeData::retrieveData(const QString& mimeType, QMetaType) const {
  if (items_.empty()) return {};
  try {
    if (mimeType == kUriList) {
      // The clipboard can hold this object after the menu has gone; the lock then fails and no
      // files are offered.
      const auto folder = folder_.lock();
      if (!folder || !folder->isValid()) return {};
      // Names start afresh with each request, so a repeated one reuses the same paths and
      // overwrites its files.
      std::set<QString> taken;
      QList<QVariant> urls;
      for (const auto& item : items_) {
        const Data bytes = ExportShareDelegate::loadRepresentation(item->projectItemId, item->settings, dependencies_);
        const QString path = QDir(folder->path()).filePath(fileName(*item, taken));
        QFile file(path);
        // One file that cannot be opened withholds the whole list, not just its own URL.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        urls.append(QUrl::fromLocalFile(path));
      }
      return urls;
    }
    if (mimeType != QString::fromStdString(items_.front()->mimeType)) return {};
    const auto& item = *items_.front();
    const Data bytes = ExportShareDelegate::loadRepresentation(item.projectItemId, item.settings, dependencies_);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  } catch (...) {
    return {};  // reported by the delegate
  }
}

namespace {

// The window's temporary folder, listed for the bounded ways out of the
// process, which run no destructor (TemporaryFolders.h).
std::shared_ptr<QTemporaryDir> listedTemporaryFolder() {
  // An invalid folder leaves the path empty, and it is then neither noted nor forgotten, only
  // deleted. The deleter keeps its own copy of the path and takes it off the list before the
  // folder is removed.
  auto* folder = new QTemporaryDir();
  const std::string path = folder->isValid() ? folder->path().toStdString() : std::string();
  if (!path.empty()) noteTemporaryFolder(path);
  return std::shared_ptr<QTemporaryDir>(folder, [path](QTemporaryDir* made) {
    if (!path.empty()) forgetTemporaryFolder(path);
    delete made;
  });
}

}  // namespace

ExportShareMenu::ExportShareMenu(ExportShareDelegate* delegate, QWidget* parent)
    : QMenu(parent), delegate_(delegate), folder_(listedTemporaryFolder()) {
  setObjectName(QStringLiteral("shareMenu"));
  connect(this, &QMenu::aboutToShow, this, [this] { refresh(); });
  // Asked for its items only when it opens.
  copy_ = addAction(QStringLiteral("Copy"));
  // This placeholder keeps copyAction() from being null before the first refresh().
  copy_->setEnabled(false);
}

void ExportShareMenu::refresh() {
  // Deletes the previous actions, "Copy" among them, so a pointer from copyAction() must not be
  // kept across a refresh.
  clear();
  items_ = delegate_ ? delegate_->sharingItems() : ExportShareDelegate::Items{};
  for (const auto& item : items_) {
    QAction* entry = addAction(thumbnailIcon(*item), QString::fromStdString(item->title));
    entry->setEnabled(false);  // what will be shared, not a choice
  }
  if (!items_.empty()) addSeparator();
  copy_ = addAction(QStringLiteral("Copy"));
  copy_->setEnabled(!items_.empty());
  // The data is made at the click from the items of the last refresh, and the clipboard takes
  // ownership of it.
  connect(copy_, &QAction::triggered, this, [this] { QApplication::clipboard()->setMimeData(makeMimeData()); });
}

// The caller owns the result. Without a delegate it carries default dependencies.
ExportShareMimeData* ExportShareMenu::makeMimeData() const {
  return new ExportShareMimeData(items_, delegate_ ? delegate_->dependencies() : DependenciesBox{}, folder_);
}

}  // namespace pelora
