// One value for reading the opcode instructions a DNG file carries and
// drawing images with them.
#pragma once

#include <exception>
#include <vector>

#include "DNGOpcodeReader/DNGOpcodeReader.h"
#include "DNGOpcodeRenderer/DNGOpcodeRenderer.h"

namespace pelora {

class DNGOpcodes {
 public:
  // The file is no image the engine can read.
  struct FailedToReadImageError : std::exception {
    const char* what() const noexcept override { return "DNGOpcodes.FailedToReadImageError"; }
  };

  // The reader over the shared stay-open ExifTool, the renderer over the
  // engine's kernels (a missing kernel throws MissingFunctionError).
  DNGOpcodes();
  DNGOpcodes(DNGOpcodeReader reader, DNGOpcodeRenderer renderer)
      : reader_(std::move(reader)), renderer_(std::move(renderer)) {}

  const DNGOpcodeReader& reader() const { return reader_; }
  const DNGOpcodeRenderer& renderer() const { return renderer_; }

  // The instructions of the file's OpcodeList3; none when it has no list.
  // Throws what the read throws.
  std::vector<DNGOpcodeInstruction> instructions(const URL& url) const;
  ImagePtr render(const ImagePtr& image, const std::vector<DNGOpcodeInstruction>& instructions) const {
    return renderer_.render(image, instructions);
  }
  // The file's image drawn with the file's instructions. A file the engine
  // cannot read throws FailedToReadImageError before ExifTool is asked.
  ImagePtr render(const URL& contentsOf) const;

 private:
  DNGOpcodeReader reader_;
  DNGOpcodeRenderer renderer_;
};

}  // namespace pelora
