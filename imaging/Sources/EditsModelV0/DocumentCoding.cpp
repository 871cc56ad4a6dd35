// The coding of the documents that hold the others: the intermediate
// document and its graphs, the display graph, the edits and look documents,
// and the stored roots of image graphs and looks.
#include "EditsModelV0/DocumentCodingDefinitions.h"
#include "EditsModelV0/EditsDocument.h"
#include "EditsModelV0/LookDocumentV0.h"

namespace pelora {

PELORA_V0_DEFINE_CODING(v0::DisplayGraphDocument)

namespace v0 {
PELORA_V0_DOCUMENT_CODING(IntermediateDocument)
PELORA_V0_DOCUMENT_CODING(IntermediateDocument::ImageGraph)
PELORA_V0_DOCUMENT_CODING(IntermediateDocument::LookGraph)
PELORA_V0_DOCUMENT_CODING(DisplayGraphDocument)
PELORA_V0_DOCUMENT_CODING(EditsDocument)
PELORA_V0_DOCUMENT_CODING(LookDocumentV0)
PELORA_V0_STORED_ROOT_CODING(IntermediateDocument::ImageGraph)
PELORA_V0_STORED_ROOT_CODING(LookDocumentV0)
}  // namespace v0

}  // namespace pelora
