// The render request of a project photo as the displays ask for it: built
// from the resolved photo alone, with its geometry or its adjustments
// switched off on request. Pure: equal photos and arguments give equal
// requests, which is what lets a display skip a render.
#pragma once

#include <optional>

#include "PhotoRenderingClient/RenderConfig.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

// None without a pipeline descriptor, rendering metadata or image source.
//   includesGeometry false: the edit's geometry is switched off.
//   isAuditioning true: base grade, formations, inputs and intermediates are
//     switched off (geometry and lens corrections stay) and a LUT formation
//     becomes the 2499 transform of the same input, so the photo shows as it
//     looks before its adjustments.
// The effective edit is the changed edit under an enabled parent; the
// colour transform is the one the changed edit selects; `isUnavailable`
// says whether the photo's volume is offline or its file missing.
std::optional<RenderConfig> makeRenderConfig(RenderConfig::CachingMode caching, const ResolvedPhoto& photo,
                                             bool includesGeometry, bool isAuditioning);

}  // namespace pelora
