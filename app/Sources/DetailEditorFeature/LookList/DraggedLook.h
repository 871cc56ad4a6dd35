// A look dragged from a row of the looks column, and look documents dropped
// onto it.
//
// A row's drag carries, in this order: the look document's JSON under the
// look-document type ("application/x-pelora-look"); a text/uri-list naming a
// "<name>.peloralook" file (a new UUID without a name) in a fresh folder of
// its own inside the process's folder of look drags in the temporary folder,
// written only when a receiver asks for the list; and
// {"lookId": <id>, "document": <the document's JSON>} under
// "co.sorvanel.pelora.internal.draggedLook". The drag start also records the
// look in the in-memory key "draggedLook", which is what in-application drop
// targets read: the internal type only marks a drag as one of this process,
// and counts only when the drag's source is of this application.
//
// Documents dropped from outside come as look-document data, or, as file
// managers send them, as local file URLs ending in ".peloralook"; an item
// that does not read as a look document is reported and skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "Coding/Coding.h"
#include "LookDocument/LookDocument.h"
#include "SharedState/Shared.h"
#include "TypedDrop/TypedDrop.h"
#include "UniformTypes/UTType.h"

class QMimeData;

namespace pelora {

struct DraggedLook {
  std::int64_t lookId = 0;
  LookDocument document{UUID(), std::nullopt, ResolvedLook::defaultValue()};
  bool operator==(const DraggedLook&) const = default;
};

// {"lookId": <id>, "document": <the document's own JSON>}; coded through the
// document's compiled transfer form.
template <>
struct Codable<DraggedLook> {
  static void encode(Encoder& encoder, const DraggedLook& value);
  static DraggedLook decode(const Decoder& decoder);
};

// One look document of a drop.
struct DroppedLookDocument {
  LookDocument document;
  bool operator==(const DroppedLookDocument&) const = default;
};

// The bytes of one item of the look-document type, decoded as a document
// (no check beyond the decoder's).
template <>
struct DropDecoding<DroppedLookDocument> {
  static DroppedLookDocument decode(std::string_view bytes, const UTType& type);
  static std::string typeName() { return "DroppedLookDocument"; }
};

// co.sorvanel.pelora.internal.draggedLook.
const UTType& draggedLookType();
// co.sorvanel.pelora.look.
const UTType& lookDocumentType();

// The look being dragged, for the whole application; none before the first
// look drag. A drop target that takes the drop clears it.
Shared<std::optional<DraggedLook>> sharedDraggedLook();

// Starts a look drag: records the look in "draggedLook" (replacing any
// earlier one) and answers the drag's data, owned by the caller. Main
// thread.
QMimeData* makeDraggedLookData(std::int64_t lookId, const LookDocument& document);

// Ends a look drag whose data `makeDraggedLookData` made (any other data is
// left alone). Its file goes now, unless another application took the drop
// (`droppedInAnotherApplication`): a receiver may read the file it was
// handed after the drop, so it stays until the application quits. The
// process's folder of look drags, which holds every drag's file, is removed
// at quit and at the bounded ways out (TemporaryFolders.h); a drag's data
// destroyed before its drag ended takes its file along.
void endLookDrag(QMimeData* data, bool droppedInAnotherApplication);
// Removes the process's folder of look drags with every file in it; the
// application's quit does it.
void removeLookDragFiles();

// The suggested name of the drag's file: the document's name with path
// separators replaced; none without a name.
std::optional<std::string> suggestedLookFileName(const LookDocument& document);

// The id of the look of this application's own look drag, when the drop is
// one: it comes from this application, carries the internal type, and a
// look is recorded.
std::optional<std::int64_t> inApplicationDraggedLookId(const DropInfo& info);

// The look-document items of a drop: those that carry look-document data,
// or, when none does, one per local file URL ending in ".peloralook" (read
// when loaded).
std::vector<DropItemProvider> lookDocumentItems(const DropInfo& info);
// Whether the drop offers look documents in either form.
bool hasLookDocuments(const DropInfo& info);
// Loads the drop's documents and hands them, in item order and on the main
// queue, to `perform` when at least one decoded. Answers at once whether the
// drop offers any.
bool loadDroppedLookDocuments(const DropInfo& info, std::function<void(std::vector<DroppedLookDocument>)> perform);

}  // namespace pelora
