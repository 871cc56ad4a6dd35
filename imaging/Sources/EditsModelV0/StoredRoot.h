// The stored root of a version-0 document: the document beside a default
// copy of it, {"realValue", "defaultValue"}, both required. Each is the
// UTF-8 JSON text of one TEXT column of a legacy project row; the upgrade
// converts `realValue` alone, but a root whose `defaultValue` is missing or
// does not decode is refused all the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "EditsModelV0/IntermediateDocument.h"
#include "EditsModelV0/LookDocumentV0.h"
#include "EditsModelV0/PipelineInputsDocument.h"

namespace pelora::v0 {

// Coded only; it has no equality.
template <class Document>
struct CodableStateRoot {
  Document realValue;
  Document defaultValue;
  PELORA_FIELDS(CodableStateRoot, realValue, defaultValue)
};

// The three roots that legacy rows store.
using StoredInputsRoot = CodableStateRoot<PipelineInputsDocument>;
using StoredImageGraphRoot = CodableStateRoot<IntermediateDocument::ImageGraph>;
using StoredLookRoot = CodableStateRoot<LookDocumentV0>;

// One column's text as the stored root of `Document` (defined for the three
// documents above). Throws DecodingError whose coding path names the failing value
// ("realValue.openDomainFromLibRAW.values.exposure.range"); text that is no
// JSON fails as corrupted data at the root.
template <class Document>
CodableStateRoot<Document> decodeStoredRoot(std::string_view columnText);

// The same for a column that may be NULL: no root for NULL.
template <class Document>
std::optional<CodableStateRoot<Document>> decodeStoredRootColumn(const std::optional<std::string>& column) {
  if (!column) return std::nullopt;
  return decodeStoredRoot<Document>(*column);
}

// The compact JSON text of a stored root, keys in declaration order (the
// same three documents).
template <class Document>
std::string encodeStoredRoot(const CodableStateRoot<Document>& root);

}  // namespace pelora::v0
