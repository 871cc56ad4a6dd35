// JSON text of the version-0 documents. The documents are large trees of
// small records: their coding is instantiated once, in this module's source,
// for the types below, so that callers pay for none of it. Decoding throws
// DecodingError with the coding path of the failing value.
#pragma once

#include <string>
#include <string_view>

namespace pelora::v0 {

// Defined for: PipelineInputsDocument, DisplayDomainInputDocument,
// LensCorrectionsDocument, OpenDomainFromCIRAWDocument,
// OpenDomainFromLibRAWDocument, FWhiteBalance, KWhiteBalance,
// PipelineFormationsDocument, FormationUsing2499Document,
// FormationUsingLUTDocument, IntermediateDocument and its ImageGraph and
// LookGraph, IntermediateGraph and its Tool, DisplayGraphDocument,
// EditsDocument and LookDocumentV0.
template <class Document>
Document decodeDocument(std::string_view text);

// Compact text, keys in declaration order, optional fields without a value
// left out.
template <class Document>
std::string encodeDocument(const Document& document);

}  // namespace pelora::v0
