// What the sidebar's select commands act on.
#pragma once

#include <cstdint>
#include <optional>

#include "SidebarFeature/SidebarSections.h"

namespace pelora {

// The group the Group command selects: the target group, else the first
// group in display order; nothing without groups.
std::optional<std::int64_t> targetGroupId(const GroupsFeature::State& groups);

}  // namespace pelora
