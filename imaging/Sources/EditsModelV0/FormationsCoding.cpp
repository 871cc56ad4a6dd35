// The coding of the formation documents.
#include "EditsModelV0/DocumentCodingDefinitions.h"
#include "EditsModelV0/FormationDocuments.h"

namespace pelora {

PELORA_V0_DEFINE_CODING(v0::PipelineFormationsDocument)

namespace v0 {
PELORA_V0_DOCUMENT_CODING(PipelineFormationsDocument)
PELORA_V0_DOCUMENT_CODING(FormationUsing2499Document)
PELORA_V0_DOCUMENT_CODING(FormationUsingLUTDocument)
}  // namespace v0

}  // namespace pelora
