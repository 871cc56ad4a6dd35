// The coding of the input documents and of their stored root.
#include "EditsModelV0/DocumentCodingDefinitions.h"
#include "EditsModelV0/PipelineInputsDocument.h"

namespace pelora {

PELORA_V0_DEFINE_CODING(v0::PipelineInputsDocument)

namespace v0 {
PELORA_V0_DOCUMENT_CODING(PipelineInputsDocument)
PELORA_V0_DOCUMENT_CODING(DisplayDomainInputDocument)
PELORA_V0_DOCUMENT_CODING(LensCorrectionsDocument)
PELORA_V0_DOCUMENT_CODING(OpenDomainFromCIRAWDocument)
PELORA_V0_DOCUMENT_CODING(OpenDomainFromLibRAWDocument)
PELORA_V0_DOCUMENT_CODING(FWhiteBalance)
PELORA_V0_DOCUMENT_CODING(KWhiteBalance)
PELORA_V0_STORED_ROOT_CODING(PipelineInputsDocument)
}  // namespace v0

}  // namespace pelora
