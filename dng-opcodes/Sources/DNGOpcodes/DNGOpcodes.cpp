/*
 * Joins the opcode reader and the renderer: rendering a file reads its image first, then its
 * opcode list, and draws the list's instructions onto that image in list order.
 */
#include "DNGOpcodes/DNGOpcodes.h"

#include "ExifTool/ExifToolStayOpen.h"
#include "ImageEngine/ImageFile.h"

namespace pelora {

DNGOpcodes::DNGOpcodes() : reader_(ExifToolStayOpen::shared()), renderer_() {}

std::vector<DNGOpcodeInstruction> DNGOpcodes::instructions(const URL& url) const {
  const auto list = reader_.readOpcodeList(url);
  return list ? list->instructions() : std::vector<DNGOpcodeInstruction>{};
}

ImagePtr DNGOpcodes::render(const URL& contentsOf) const {
  const ImagePtr image = readImageFile(contentsOf.path());
  if (!image) throw FailedToReadImageError();
  return renderer_.render(image, instructions(contentsOf));
}

}  // namespace pelora
