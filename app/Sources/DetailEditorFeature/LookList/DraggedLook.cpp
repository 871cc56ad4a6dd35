#include "DetailEditorFeature/LookList/DraggedLook.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "TemporaryFolders/TemporaryFolders.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

QString mimeTypeOf(const UTType& type) { return QString::fromStdString(type.preferredMIMEType().value_or("")); }

// The files of look drags. A drag whose receiver asks for a file writes it
// into a folder of its own (two looks of one name never meet), inside one
// folder of the process in the temporary folder, made with the first file.
// That folder is listed for the bounded ways out of the process
// (TemporaryFolders.h) and removed at quit; a drag's own folder goes when
// its drag has ended, unless another application took the drop.
class LookDragFiles {
 public:
  static LookDragFiles& shared() {
    static LookDragFiles files;
    return files;
  }
  ~LookDragFiles() { removeAll(); }

  // A new, empty folder for one drag's file; throws the file system's error.
  std::filesystem::path makeDragFolder() {
    std::lock_guard lock(mutex_);
    if (root_.empty()) {
      std::filesystem::path root =
          std::filesystem::temp_directory_path() / ("pelora-looks-" + UUID::random().uuidString());
      std::filesystem::create_directory(root);
      noteTemporaryFolder(root.string());
      root_ = std::move(root);
      if (auto* application = QCoreApplication::instance(); application && !removedAtQuit_) {
        removedAtQuit_ = true;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, [] { shared().removeAll(); });
      }
    }
    std::filesystem::path folder = root_ / UUID::random().uuidString();
    std::filesystem::create_directory(folder);
    return folder;
  }

  static void removeDragFolder(const std::filesystem::path& folder) noexcept {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }

  // Every drag's file; the next drag makes a new folder of the process.
  void removeAll() noexcept {
    std::lock_guard lock(mutex_);
    if (root_.empty()) return;
    removeDragFolder(root_);
    forgetTemporaryFolder(root_.string());
    root_.clear();
  }

 private:
  LookDragFiles() = default;
  std::mutex mutex_;
  std::filesystem::path root_;
  bool removedAtQuit_ = false;
};

// The drag's data: the document and the internal payload as set, the
// text/uri-list made on first request by writing the document's file.
class DraggedLookMimeData final : public QMimeData {
 public:
  explicit DraggedLookMimeData(LookDocument document) : document_(std::move(document)) {}
  ~DraggedLookMimeData() override {
    if (!keptUntilQuit_ && !folder_.empty()) LookDragFiles::removeDragFolder(folder_);
  }

  // The drag has ended: its file goes now, or at quit when a receiver in
  // another application may still read it. No file is written after.
  void endDrag(bool keepUntilQuit) {
    ended_ = true;
    keptUntilQuit_ = keepUntilQuit;
    if (!keepUntilQuit && !folder_.empty()) {
      LookDragFiles::removeDragFolder(folder_);
      folder_.clear();
    }
  }

  QStringList formats() const override {
    QStringList all = QMimeData::formats();
    all.insert(std::min<qsizetype>(1, all.size()), QStringLiteral("text/uri-list"));
    return all;
  }
  bool hasFormat(const QString& mimeType) const override {
    return mimeType == QStringLiteral("text/uri-list") || QMimeData::hasFormat(mimeType);
  }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    if (mimeType != QStringLiteral("text/uri-list")) return QMimeData::retrieveData(mimeType, type);
    const QUrl url = fileURL();
    if (url.isEmpty()) return {};
    if (type.id() == QMetaType::QUrl) return url;
    if (type.id() == QMetaType::QVariantList) return QVariantList{url};
    return QByteArray(url.toEncoded() + "\r\n");
  }

 private:
  // Written once per drag; empty when it could not be, and once the drag
  // has ended unless the file is kept for the receiver.
  QUrl fileURL() const {
    if (ended_ && !(keptUntilQuit_ && written_)) return QUrl();
    if (written_) return *written_;
    written_ = QUrl();
    try {
      folder_ = LookDragFiles::shared().makeDragFolder();
      const auto name = suggestedLookFileName(document_).value_or(UUID::random().uuidString());
      const std::filesystem::path path = folder_ / (name + ".peloralook");
      QFile file(QString::fromStdString(path.string()));
      const std::string contents = document_.encode();
      if (!file.open(QIODevice::WriteOnly) ||
          file.write(contents.data(), qint64(contents.size())) != qint64(contents.size()))
        throw std::runtime_error("The look file " + path.string() + " could not be written: " +
                                 file.errorString().toStdString());
      written_ = QUrl::fromLocalFile(QString::fromStdString(path.string()));
    } catch (...) {
      reportIssue("DraggedLook.file: " + describeError(std::current_exception()));
    }
    return *written_;
  }

  LookDocument document_;
  mutable std::optional<QUrl> written_;
  mutable std::filesystem::path folder_;  // the drag's folder, once written
  bool ended_ = false;
  bool keptUntilQuit_ = false;
};

bool hasLookFileExtension(const std::string& path) {
  constexpr std::string_view extension = ".peloralook";
  if (path.size() < extension.size()) return false;
  return std::equal(extension.rbegin(), extension.rend(), path.rbegin(), [](char a, char b) {
    return a == (b >= 'A' && b <= 'Z' ? char(b - 'A' + 'a') : b);
  });
}

// The dropped look file's bytes, or why there are none: a FIFO, a link to a
// device, a folder named like a look or a file larger than any look is
// refused at once, before anything waits on it or reads it whole.
DropData readFile(const std::string& path) {
  try {
    return {readUserFile(path, userDocumentByteLimit), nullptr};
  } catch (...) {
    return {std::nullopt, std::current_exception()};
  }
}

}  // namespace

void Codable<DraggedLook>::encode(Encoder& encoder, const DraggedLook& value) {
  encoder.encodeEmptyObject();
  encoder.field("lookId", [&](Encoder& field) { field.encode(value.lookId); });
  encoder.field("document", [&](Encoder& field) { field.json() = Json::parse(value.document.transferData()); });
}

DraggedLook Codable<DraggedLook>::decode(const Decoder& decoder) {
  if (decoder.kind() != Decoder::Kind::object) decoder.typeMismatch("a keyed object");
  DraggedLook value;
  value.lookId = decoder.field("lookId", [](const Decoder& field) { return field.decodeInt64(); });
  value.document = decoder.field("document", [](const Decoder& field) { return LookDocument::decode(field.json().dump()); });
  return value;
}

DroppedLookDocument DropDecoding<DroppedLookDocument>::decode(std::string_view bytes, const UTType&) {
  return {LookDocument::decode(bytes)};
}

const UTType& draggedLookType() {
  static const UTType type("co.sorvanel.pelora.internal.draggedLook");
  return type;
}

const UTType& lookDocumentType() { return LookDocument::contentType(); }

Shared<std::optional<DraggedLook>> sharedDraggedLook() {
  return Shared<std::optional<DraggedLook>>(SharedKey::inMemory("draggedLook"), std::nullopt);
}

std::optional<std::string> suggestedLookFileName(const LookDocument& document) {
  if (!document.name || document.name->empty()) return std::nullopt;
  std::string name = *document.name;
  std::replace(name.begin(), name.end(), '/', '-');
  if (name == "." || name == "..") return std::nullopt;
  return name;
}

QMimeData* makeDraggedLookData(std::int64_t lookId, const LookDocument& document) {
  DraggedLook dragged{lookId, document};
  sharedDraggedLook().withLock([&](std::optional<DraggedLook>& value) { value = dragged; });
  auto* data = new DraggedLookMimeData(document);
  data->setData(mimeTypeOf(lookDocumentType()), QByteArray::fromStdString(document.transferData()));
  try {
    data->setData(mimeTypeOf(draggedLookType()), QByteArray::fromStdString(encodeJSON(dragged)));
  } catch (...) {
    reportIssue("DraggedLook.draggedLook: " + describeError(std::current_exception()));
  }
  return data;
}

void endLookDrag(QMimeData* data, bool droppedInAnotherApplication) {
  if (auto* dragged = dynamic_cast<DraggedLookMimeData*>(data)) dragged->endDrag(droppedInAnotherApplication);
}

void removeLookDragFiles() { LookDragFiles::shared().removeAll(); }

std::vector<DropItemProvider> lookDocumentItems(const DropInfo& info) {
  auto documents = info.itemProviders({lookDocumentType()});
  if (!documents.empty()) return documents;
  std::vector<DropItemProvider> files;
  for (const auto& item : info.itemProviders({UTType::fileURL()})) {
    const DropData data = item.loadDataRepresentation(UTType::fileURL());
    if (!data.bytes) continue;
    std::string path;
    try {
      path = DropDecoding<URL>::decode(*data.bytes, UTType::fileURL()).fileSystemPath();
    } catch (...) {
      continue;
    }
    if (!hasLookFileExtension(path)) continue;
    files.emplace_back(std::vector<UTType>{lookDocumentType()}, [path](const UTType&) { return readFile(path); });
  }
  return files;
}

std::optional<std::int64_t> inApplicationDraggedLookId(const DropInfo& info) {
  if (!info.isFromThisApplication() || !info.hasItemsConforming({draggedLookType()})) return std::nullopt;
  return sharedDraggedLook().read(
      [](const std::optional<DraggedLook>& dragged) -> std::optional<std::int64_t> {
        if (!dragged) return std::nullopt;
        return dragged->lookId;
      });
}

bool hasLookDocuments(const DropInfo& info) { return !lookDocumentItems(info).empty(); }

bool loadDroppedLookDocuments(const DropInfo& info, std::function<void(std::vector<DroppedLookDocument>)> perform) {
  auto items = lookDocumentItems(info);
  if (items.empty()) return false;
  return loadValues<DroppedLookDocument>(DropInfo(std::move(items)), lookDocumentType(), std::move(perform));
}

}  // namespace pelora
