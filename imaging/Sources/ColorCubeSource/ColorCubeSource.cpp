/*
 * Gives typed access to the variant inside a colour-cube source, describes it for logs, codes its
 * URL case by hand and looks up the .cube content type.
 */
#include "ColorCubeSource/ColorCubeSource.h"
#include "Dumping/Dump.h"

#include "BaseModel/LUTSource.h"
#include "UniformTypes/UTType.h"

namespace pelora {

std::string ParsedColorCube::description() const {
  return quotedTextLiteral(title) + " (" + std::to_string(cubeDimension) + ")";
}

// Like the two accessors below, returns null for another case; the pointer refers into this object
// and lasts only while that alternative stays in place.
const ParsedColorCube* ColorCubeSource::asParsed() const {
  auto* c = std::get_if<Parsed>(&value);
  return c ? &c->cube : nullptr;
}
const Data* ColorCubeSource::asSourceData() const {
  auto* c = std::get_if<SourceData>(&value);
  return c ? &c->data : nullptr;
}
const URL* ColorCubeSource::asSourceURL() const {
  auto* c = std::get_if<SourceURL>(&value);
  return c ? &c->url : nullptr;
}

std::string ColorCubeSource::description() const {
  if (auto* cube = asParsed()) return cube->description();
  if (auto* data = asSourceData()) return "(" + std::to_string(data->size()) + " bytes)";
  // Both other cases have returned by now, so the dereference is valid.
  return quotedTextLiteral(asSourceURL()->lastPathComponent());
}

void Codable<ColorCubeSource::SourceURL>::encode(Encoder& e, const ColorCubeSource::SourceURL& v) {
  e.encodeEmptyObject();
  e.field("_0", [&](Encoder& c) { encodeValue(c, v.url); });
}

ColorCubeSource::SourceURL Codable<ColorCubeSource::SourceURL>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::object) d.typeMismatch("a keyed object");
  return {d.field("_0", [](const Decoder& c) { return decodeValue<URL>(c); })};
}

const UTType& cubeContentType() {
  static const UTType type = [] {
    // Runs once, on the first call; the fixed identifier serves when the extension yields no type.
    auto found = UTType::fromFilenameExtension("cube", UTType::data());
    return found ? *found : UTType("org.quorvane.PhotoEditor.cube");
  }();
  return type;
}

}  // namespace pelora
