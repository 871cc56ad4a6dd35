// Applying a photo's chosen lens correction to its decoded image, in the
// image's own orientation: the image is turned back to its stored
// orientation (the inverse of `orientation`; a value outside 1...8 counts as
// up), corrected, and turned by `orientation` again, so the result has the
// input's size and orientation.
//
// What runs depends on the type and the edit's switches. A group is active
// when the effective value's base and parent are enabled and the group's
// control is enabled; a switch counts as on when its control is disabled
// (every default is on) or when its value is on.
//   dng       all stored instructions, unfiltered, when the group is active
//             and stage 2 is on ("dng opcodes").
//   embedded  the effective instructions fitted to the maker's spline; the
//             warp kept when distortion is on, the vignette when vignette is
//             on ("embedded lens corrections").
//   lensfun   the record with the type's id, with distortion and vignetting
//             as switched, lateral chromatic aberration and auto-scaling on.
// Nothing to do (no record, no or empty instructions, switches off) gives
// back the input itself. Renderer creation and render errors are thrown.
//
// The renderers are made once per process and device and kept in two kernel
// caches; each applied correction logs its time under "LensCorrections".
#pragma once

#include <cstdint>

#include "DNGOpcodeRenderer/DNGOpcodeRenderer.h"
#include "EditsModel/EditLensCorrections.h"
#include "EditsModel/EffectiveValue.h"
#include "ImageEngine/Image.h"
#include "KernelCaching/KernelCache.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "LensfunRenderer/LensfunRenderer.h"

namespace pelora {

struct CachedDNGOpcodeRenderer {
  using Arguments = KernelCacheableNoArguments;
  DNGOpcodeRenderer renderer;
  CachedDNGOpcodeRenderer(const KernelDevice&, const Arguments&) {}
  // The process's cache, made empty on first use and never emptied.
  static KernelCache<CachedDNGOpcodeRenderer>& kernelCache();
};

struct CachedLensfunRenderer {
  using Arguments = KernelCacheableNoArguments;
  LensfunRenderer renderer;
  CachedLensfunRenderer(const KernelDevice&, const Arguments&) {}
  static KernelCache<CachedLensfunRenderer>& kernelCache();
};

ImagePtr applyingLensCorrections(const ImagePtr& image, const LensCorrectionType& type,
                                 const LensCorrectionsMetadata& metadata, std::uint32_t orientation,
                                 const EffectiveValue<EditLensCorrections>& corrections);

}  // namespace pelora
