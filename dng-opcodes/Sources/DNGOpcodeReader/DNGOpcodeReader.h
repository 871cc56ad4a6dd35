// Reads the third opcode list of a file (the tag OpcodeList3: the
// lens-correction warps, vignetting and gain maps applied after
// demosaicing) from the file's own directories where they alone decide
// what ExifTool would answer, else through ExifTool, and parses it.
#pragma once

#include <memory>
#include <optional>

#include "CameraMetadata/MetadataField.h"
#include "CameraMetadata/MetadataReader.h"
#include "Coding/Data.h"
#include "DNGOpcodeReader/DNGOpcodeList.h"
#include "ExifTool/ExifToolRequest.h"

namespace pelora {

// The raw bytes of the tag, asked for as "OpcodeList3#" and taken from the
// byte form of the answer's "OpcodeList3" (ExifTool reports it as base64).
std::string describeOpcodeListBytes(const Data& bytes);
inline constexpr MetadataField<Data> OpcodeList3{"OpcodeList3", &describeOpcodeListBytes};
extern const ExifToolTypedRequest<Data> OpcodeList3Request;

class DNGOpcodeReader {
 public:
  // A metadata reader whose one backend is ExifTool over `exiftool`.
  explicit DNGOpcodeReader(std::shared_ptr<ExifToolBackend> exiftool);

  const MetadataReader& metadataReader() const { return metadataReader_; }

  // The file's list; nothing when it has no OpcodeList3 or ExifTool gives no
  // bytes for it. Throws what the metadata read throws (an unknown content
  // type, an ExifTool failure).
  std::optional<DNGOpcodeList> readOpcodeList(const URL& url) const;

 private:
  MetadataReader metadataReader_;
};

}  // namespace pelora
