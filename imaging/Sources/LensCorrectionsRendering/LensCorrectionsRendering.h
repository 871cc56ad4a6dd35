// Applying a photo's lens corrections to its decoded image, in the image's
// own orientation. The correction renderers (Lensfun, DNG opcodes, embedded
// splines) are not built yet: until they are, the image comes back as it is.
#pragma once

#include <cstdint>

#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/EffectiveValue.h"
#include "ImageEngine/Image.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"

namespace pelora {

ImagePtr applyingLensCorrections(const ImagePtr& image, const LensCorrectionType& type,
                                 const LensCorrectionsMetadata& metadata, std::uint32_t orientation,
                                 const EffectiveValue<EditLensCorrections>& corrections);

}  // namespace pelora
