// What a row of the image stack carries while it is dragged to a new place:
// its id, kept for the drop side in the in-memory shared value
// "draggedEditLayer", and as JSON ({"id": <row id>}) in the drag's data
// under the application's private type
// "co.sorvanel.pelora.internal.draggedEditLayer". The drag never leaves the
// application: Qt cannot keep a format from other programs, so the drop
// side accepts the type only from a drag this application started.
#pragma once

#include <memory>
#include <optional>

#include "Coding/Coding.h"
#include "DetailEditorFeature/EditLayer.h"
#include "SharedState/Shared.h"

class QDropEvent;
class QMimeData;

namespace pelora {

struct DraggedEditLayer {
  EditLayer::ID id;
  PELORA_RECORD(DraggedEditLayer, id)

  // The MIME type of the private content type.
  static const std::string& mimeType();
  // Starts a drag of the row `id`: the record replaces whatever the shared
  // value held, and the drag's data holds its JSON.
  static std::unique_ptr<QMimeData> mimeData(const EditLayer::ID& id);
  // The record a drop carries: only from a drag of this application, and
  // only when its data decodes.
  static std::optional<DraggedEditLayer> fromDrop(const QDropEvent& event);
};

// The row being dragged (none at first); the drop side clears it.
Shared<std::optional<DraggedEditLayer>> draggedEditLayer();

}  // namespace pelora
