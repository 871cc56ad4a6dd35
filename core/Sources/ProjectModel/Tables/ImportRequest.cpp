#include "ProjectModel/Tables/ImportRequest.h"

#include <optional>

namespace pelora {

void Codable<ImportRequest>::encode(Encoder& e, const ImportRequest& value) {
  e.encodeEmptyObject();
  e.field(enumText(value.kind), [&](Encoder& payload) { encodeValue(payload, value.payload); });
}

ImportRequest Codable<ImportRequest>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  std::optional<ImportRequest::Kind> kind;
  int found = 0;
  for (const auto& [candidate, text] : enumTexts<ImportRequest::Kind>()) {
    if (!d.contains(text)) continue;
    ++found;
    kind = candidate;
  }
  if (found != 1) d.fail(DecodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeys));
  ImportRequest request;
  request.kind = *kind;
  request.payload = d.field(enumText(*kind), [](const Decoder& payload) {
    if (payload.kind() != Decoder::Kind::object) payload.typeMismatch("a keyed object");
    return decodeValue<JSONDocument>(payload);
  });
  return request;
}

}  // namespace pelora
