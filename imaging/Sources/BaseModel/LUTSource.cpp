/*
 * Codes a lookup table's source as nested JSON objects and names its file for logs. `LUTSource`
 * wraps the file record in a case key and a `_0` payload, and leaves the bookmark to the inner
 * record's coding.
 */
#include "BaseModel/LUTSource.h"
#include "Dumping/Dump.h"

#include <cstdio>

namespace pelora {

// Only the last path component is used, so the folders stay out of the text.
std::string LUTSource::description() const {
  return quotedTextLiteral(localFile.bookmarkedUrl.currentUrl().lastPathComponent());
}

void Codable<LocalFileLUTSource>::encode(Encoder& e, const LocalFileLUTSource& v) {
  e.encodeEmptyObject();
  e.field("bookmarkedUrl", [&](Encoder& c) { encodeValue(c, v.bookmarkedUrl); });
}

LocalFileLUTSource Codable<LocalFileLUTSource>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  return LocalFileLUTSource(d.field("bookmarkedUrl", [](const Decoder& c) { return decodeValue<BookmarkedURL>(c); }));
}

void Codable<LUTSource>::encode(Encoder& e, const LUTSource& v) {
  e.encodeEmptyObject();
  e.field("localFile", [&](Encoder& c) {
    c.encodeEmptyObject();
    c.field("_0", [&](Encoder& payload) { encodeValue(payload, v.localFile); });
  });
}

LUTSource Codable<LUTSource>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  // A missing case key is reported as a type mismatch about the number of keys, before `field` is
  // asked for it. Other keys beside `localFile` are not looked at here.
  if (!d.contains("localFile")) d.fail(DecodingError::Kind::typeMismatch, std::string(kInvalidNumberOfKeys));
  return d.field("localFile", [](const Decoder& c) {
    if (c.kind() != Decoder::Kind::object) c.typeMismatch("a keyed object");
    return LUTSource{c.field("_0", [](const Decoder& payload) { return decodeValue<LocalFileLUTSource>(payload); })};
  });
}

}  // namespace pelora
