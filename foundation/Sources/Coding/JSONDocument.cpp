/*
 * Carries a JSON value as compact text: decoding dumps the parsed tree to a string, and encoding
 * parses that string back into a tree.
 */
#include "Coding/JSONDocument.h"

#include "Coding/JSON.h"

namespace pelora {

JSONDocument::JSONDocument() : text_("null") {}

JSONDocument JSONDocument::fromText(std::string_view text) {
  return decodeJSON<JSONDocument>(text);
}

void Codable<JSONDocument>::encode(Encoder& e, const JSONDocument& value) {
  e.json() = parseJSON(value.text_);
}

JSONDocument Codable<JSONDocument>::decode(const Decoder& d) { return JSONDocument(dumpJSON(d.json())); }

}  // namespace pelora
