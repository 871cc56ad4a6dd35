// For this module's sources: the definitions behind DocumentCoding.h and
// StoredRoot.h. Each source instantiates them for its own documents, each
// document in one source.
#pragma once

#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "EditsModelV0/DocumentCoding.h"
#include "EditsModelV0/StoredRoot.h"

namespace pelora::v0 {

template <class Document>
Document decodeDocument(std::string_view text) {
  return decodeJSON<Document>(text);
}

template <class Document>
std::string encodeDocument(const Document& document) {
  return encodeJSON(document);
}

template <class Document>
CodableStateRoot<Document> decodeStoredRoot(std::string_view columnText) {
  return decodeJSON<CodableStateRoot<Document>>(columnText);
}

template <class Document>
std::string encodeStoredRoot(const CodableStateRoot<Document>& root) {
  return encodeJSON(root);
}

}  // namespace pelora::v0

// In namespace pelora::v0 of a source.
#define PELORA_V0_DOCUMENT_CODING(Type)                  \
  template Type decodeDocument<Type>(std::string_view); \
  template std::string encodeDocument<Type>(const Type&);

#define PELORA_V0_STORED_ROOT_CODING(Type)                                    \
  template CodableStateRoot<Type> decodeStoredRoot<Type>(std::string_view); \
  template std::string encodeStoredRoot<Type>(const CodableStateRoot<Type>&);
