/*
 * Decides which drop targets take a drag, and reads and writes the drag's data. Both rule classes
 * validate against the shared record of the running drag: photo targets need it to name their own
 * project, file targets another one. The record must therefore be set while photos are dragged, or
 * both kinds refuse them. Hovering is reported directly, while dropped values arrive through the
 * callback given to loadValues.
 */
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"

#include <QByteArray>
#include <QList>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

const UTType& draggedProjectItemsType() {
  static const UTType type("co.sorvanel.pelora.draggedProjectItems");
  return type;
}

Shared<std::optional<DraggedProjectItems>> draggedProjectItems() {
  return Shared<std::optional<DraggedProjectItems>>(SharedKey::inMemory("draggedProjectItems"), std::nullopt);
}

std::optional<ProjectDragOrigin> currentProjectDragOrigin(const std::optional<UUID>& projectUUID) {
  auto recorded = draggedProjectItems().get();
  // The empty answer equals neither origin, so a comparison with either one fails.
  if (!recorded || !projectUUID) return std::nullopt;
  return recorded->projectUUID == *projectUUID ? ProjectDragOrigin::sameProject : ProjectDragOrigin::otherProject;
}

// Photos.

bool ProjectItemsDropRules::validateDrop(const DropInfo& info) {
  return info.hasItemsConforming({draggedProjectItemsType()}) &&
         currentProjectDragOrigin(projectUUID_) == ProjectDragOrigin::sameProject;
}

void ProjectItemsDropRules::dropEntered(const DropInfo& info) {
  if (validateDrop(info)) send_(ProjectItemsDropAction::isTargeted(true));
}

void ProjectItemsDropRules::dropExited(const DropInfo&) { send_(ProjectItemsDropAction::isTargeted(false)); }

bool ProjectItemsDropRules::performDrop(const DropInfo& info) {
  // Sent before the project check, so that a refused drop also ends the targeted state.
  send_(ProjectItemsDropAction::isTargeted(false));
  if (!projectUUID_) return false;
  return loadValues<DraggedProjectItems>(
      info, draggedProjectItemsType(),
      [send = send_, projectUUID = *projectUUID_](std::vector<DraggedProjectItems> payloads) {
        // Each payload's own project decides here, not the shared record.
        std::erase_if(payloads, [&](const DraggedProjectItems& payload) { return payload.projectUUID != projectUUID; });
        if (!payloads.empty()) send(ProjectItemsDropAction::drop(std::move(payloads)));
      });
}

// Files.

bool FileURLDropRules::validateDrop(const DropInfo& info) {
  if (!info.hasItemsConforming({UTType::fileURL()})) return false;
  if (!info.hasItemsConforming({draggedProjectItemsType()})) return true;
  // Photos dragged out of a project window carry their files too: only
  // another project's photos come in as files.
  return currentProjectDragOrigin(projectUUID_) == ProjectDragOrigin::otherProject;
}

void FileURLDropRules::dropEntered(const DropInfo& info) {
  if (validateDrop(info)) send_(URLsDropAction::isTargeted(true));
}

void FileURLDropRules::dropExited(const DropInfo&) { send_(URLsDropAction::isTargeted(false)); }

bool FileURLDropRules::performDrop(const DropInfo& info) {
  if (!validateDrop(info)) return false;
  send_(URLsDropAction::isTargeted(false));
  return loadValues<URL>(info, UTType::fileURL(),
                         [send = send_](std::vector<URL> urls) { send(URLsDropAction::drop(std::move(urls))); });
}

// Drag data.

std::vector<URL> readFileURLs(const QMimeData& data) {
  std::vector<URL> urls;
  if (!data.hasUrls()) return urls;
  for (const QUrl& url : data.urls()) {
    // A web link is skipped, but a local URL that fails to parse empties the whole result, so a
    // caller never imports part of a drop. Two files and one link give two URLs.
    if (!url.isLocalFile()) continue;
    auto read = URL::fromString(url.toEncoded().toStdString());
    if (!read || !read->isFileURL()) return {};
    urls.push_back(std::move(*read));
  }
  return urls;
}

// Nothing is parsed here, so true does not promise that readFileURLs returns any.
bool canReadFileURLs(const QMimeData& data) {
  if (!data.hasUrls()) return false;
  const QList<QUrl> urls = data.urls();
  return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

std::unique_ptr<QMimeData> makePhotoDragMimeData(const DraggedProjectItems& payload,
                                                 const std::vector<URL>& fileURLs) {
  auto data = std::make_unique<QMimeData>();
  // A failed encoding does not stop the drag: it goes on with the file URLs alone, which file
  // targets take like files from outside.
  try {
    const std::string json = encodeJSON(payload);
    data->setData(QString::fromUtf8(kDraggedProjectItemsMIMEType.data(), kDraggedProjectItemsMIMEType.size()),
                  QByteArray(json.data(), static_cast<qsizetype>(json.size())));
  } catch (const std::exception& error) {
    reportIssue(std::string("The dragged photos could not be encoded: ") + error.what());
  }
  QList<QUrl> urls;
  for (const auto& url : fileURLs) urls.push_back(QUrl::fromEncoded(QByteArray::fromStdString(url.absoluteString())));
  // Without files no URL list is set, so hasUrls stays false for this data.
  if (!urls.isEmpty()) data->setUrls(urls);
  return data;
}

}  // namespace pelora
