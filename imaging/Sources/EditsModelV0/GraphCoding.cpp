// The coding of the tool graph, its nodes and the ten tools.
#include "EditsModelV0/DocumentCodingDefinitions.h"
#include "EditsModelV0/IntermediateGraph.h"

namespace pelora {

PELORA_V0_DEFINE_CODING(v0::IntermediateGraph)

namespace v0 {
PELORA_V0_DOCUMENT_CODING(IntermediateGraph)
PELORA_V0_DOCUMENT_CODING(IntermediateGraph::Tool)
}  // namespace v0

}  // namespace pelora
