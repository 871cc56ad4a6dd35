// The working set's primary photo, resolved: what the primary area and the
// photo editor panel observe of the photo in front of the photographer.
#pragma once

#include <optional>

#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {

class Connection;

// The photo of working-set scope `primary`; none when the working set has
// no primary photo (or it no longer resolves).
std::optional<ResolvedPhoto> fetchPrimaryPhoto(Connection& connection);

}  // namespace pelora
