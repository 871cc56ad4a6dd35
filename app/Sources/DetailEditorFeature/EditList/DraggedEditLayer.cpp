/*
 * Sends a row's id through a drag in two ways, as the shared value and as JSON in the drag's data.
 * fromDrop reads only the JSON and answers none for a drop it cannot use.
 */
#include "DetailEditorFeature/EditList/DraggedEditLayer.h"

#include <exception>

#include <QDropEvent>
#include <QMimeData>

#include "IssueReporting/IssueReporting.h"
#include "UniformTypes/UTType.h"

namespace pelora {

const std::string& DraggedEditLayer::mimeType() {
  // Built on first use and then kept, so the returned reference stays valid between calls.
  static const std::string type =
      UTType("co.sorvanel.pelora.internal.draggedEditLayer").preferredMIMEType().value();
  return type;
}

std::unique_ptr<QMimeData> DraggedEditLayer::mimeData(const EditLayer::ID& id) {
  const DraggedEditLayer record{id};
  // Set before encoding, so the shared value names the row even when encoding fails.
  draggedEditLayer().withLock([&](std::optional<DraggedEditLayer>& dragged) { dragged = record; });
  auto data = std::make_unique<QMimeData>();
  try {
    const std::string json = encodeJSON(record);
    data->setData(QString::fromStdString(mimeType()), QByteArray::fromStdString(json));
  } catch (const std::exception& error) {
    // The data is still returned, but without the private type, so fromDrop finds no bytes and
    // yields none.
    reportIssue(std::string("DraggedEditLayer.draggedEditLayer: ") + error.what());
  }
  return data;
}

std::optional<DraggedEditLayer> DraggedEditLayer::fromDrop(const QDropEvent& event) {
  // Another program's drag has no source here.
  if (!event.source() || !event.mimeData()) return std::nullopt;
  const QByteArray bytes = event.mimeData()->data(QString::fromStdString(mimeType()));
  if (bytes.isEmpty()) return std::nullopt;
  try {
    return decodeJSON<DraggedEditLayer>(bytes.toStdString());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Shared<std::optional<DraggedEditLayer>> draggedEditLayer() {
  return Shared<std::optional<DraggedEditLayer>>(SharedKey::inMemory("draggedEditLayer"), std::nullopt);
}

}  // namespace pelora
