#include "DNGOpcodeReader/DNGOpcodeReader.h"

#include <mutex>

#include "ExifToolMetadataBackend/ExifToolMetadataBackend.h"

namespace pelora {

std::string describeOpcodeListBytes(const Data& bytes) { return std::to_string(bytes.size()) + " bytes"; }

const ExifToolTypedRequest<Data> OpcodeList3Request{
    {"OpcodeList3Request", {"OpcodeList3#"}},
    [](const ExifToolDictionary& values) -> std::optional<Data> {
      const auto found = values.find("OpcodeList3");
      if (found == values.end()) return std::nullopt;
      return found->second.data;
    }};

DNGOpcodeReader::DNGOpcodeReader(std::shared_ptr<ExifToolBackend> exiftool)
    : metadataReader_(std::make_shared<ExifToolMetadataBackend>(std::move(exiftool))) {
  static std::once_flag linked;
  std::call_once(linked, [] { makeExifToolReadable(OpcodeList3, OpcodeList3Request); });
}

std::optional<DNGOpcodeList> DNGOpcodeReader::readOpcodeList(const URL& url) const {
  const MetadataValues values = metadataReader_.read({OpcodeList3}, url);
  std::optional<Data> bytes;
  try {
    bytes = values.value(OpcodeList3);
  } catch (const MissingField&) {
    return std::nullopt;  // the backend does not serve the field
  }
  if (!bytes) return std::nullopt;
  return DNGOpcodeList(std::span<const std::uint8_t>(bytes->data(), bytes->size()));
}

}  // namespace pelora
