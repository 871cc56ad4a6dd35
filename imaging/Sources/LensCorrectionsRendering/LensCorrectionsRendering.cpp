#include "LensCorrectionsRendering/LensCorrectionsRendering.h"

namespace pelora {

ImagePtr applyingLensCorrections(const ImagePtr& image, const LensCorrectionType&, const LensCorrectionsMetadata&,
                                 std::uint32_t, const EffectiveValue<EditLensCorrections>&) {
  return image;
}

}  // namespace pelora
