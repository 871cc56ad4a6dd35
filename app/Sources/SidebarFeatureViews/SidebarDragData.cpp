/*
 * Writes a dragged row's id as JSON under the row's MIME type, and reads from a drag the three
 * kinds of content the drop rules look at. Each kind is read on its own, so project items that
 * fail to decode leave the row and the files usable.
 */
#include "SidebarFeatureViews/SidebarDragData.h"

#include <QMimeData>

#include "Coding/Coding.h"

namespace pelora {

namespace {
QString mimeType(std::string_view type) { return QString::fromUtf8(type.data(), qsizetype(type.size())); }
}  // namespace

std::unique_ptr<QMimeData> makeSidebarRowMimeData(const SidebarItemID& id) {
  std::string json;
  try {
    json = encodeJSON(id);
  } catch (const std::exception&) {
    return nullptr;  // a row whose id does not encode is not draggable
  }
  auto data = std::make_unique<QMimeData>();
  data->setData(mimeType(kSidebarRowMIMEType), QByteArray(json.data(), qsizetype(json.size())));
  return data;
}

SidebarDragContents sidebarDragContents(const QMimeData& data) {
  SidebarDragContents contents;
  const QString rowType = mimeType(kSidebarRowMIMEType);
  if (data.hasFormat(rowType)) {
    const QByteArray bytes = data.data(rowType);
    // The view borrows from bytes, which therefore has to stay a named local for the length of the
    // call.
    contents.sidebarRow = readSidebarRow(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  }
  const QString itemsType = mimeType(kDraggedProjectItemsMIMEType);
  if (data.hasFormat(itemsType)) {
    const QByteArray bytes = data.data(itemsType);
    try {
      // A throwing decode leaves before the assignment, so projectItems keeps its initial value.
      contents.projectItems =
          decodeJSON<DraggedProjectItems>(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    } catch (const std::exception&) {
      // Treated as if no photos were dragged.
    }
  }
  contents.fileURLs = readFileURLs(data);
  return contents;
}

}  // namespace pelora
