// The observed fields that several sections hold alike: the project's
// navigation settings and its row, on the default database. Made in
// SectionFetches.cpp, so that their observation, its query and its row
// decoding compile in one unit instead of in each section's.
#pragma once

#include <cstdint>
#include <optional>

#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Project.h"
#include "SharedFetch/SharedFetch.h"

namespace pelora {

class Connection;

namespace sectionFetches {

// The stored navigation (the default when there is no project row) and the
// project row itself, read once.
NavConfig readNavConfig(Connection& connection);
std::optional<Project> readProject(Connection& connection, std::int64_t projectId);

// The stored navigation, the default when there is no project row; it
// arrives after the first fetch.
SharedFetch<NavConfig> navConfig();
// The row of the project `projectId`; nothing until the first fetch.
SharedFetch<std::optional<Project>> project(std::int64_t projectId);
// The row of the project of the database (Project::current()); nothing
// until the first fetch.
SharedFetch<std::optional<Project>> currentProject();

}  // namespace sectionFetches

}  // namespace pelora
