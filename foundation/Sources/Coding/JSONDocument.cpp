#include "Coding/JSONDocument.h"

#include <nlohmann/json.hpp>

namespace pelora {

JSONDocument::JSONDocument() : text_("null") {}

JSONDocument JSONDocument::fromText(std::string_view text) {
  return decodeJSON<JSONDocument>(text);
}

void Codable<JSONDocument>::encode(Encoder& e, const JSONDocument& value) {
  e.json() = Json::parse(value.text_);
}

JSONDocument Codable<JSONDocument>::decode(const Decoder& d) { return JSONDocument(d.json().dump()); }

}  // namespace pelora
