// Rules of a project database that no SQL constraint enforces, and the
// read-only checks that find the rows breaking them. A check only reports:
// it writes, logs and repairs nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "Coding/Coding.h"

namespace pelora {

class Connection;

enum class ProjectInvariant {
  // The group that the project's navigation selects exists.
  selectedGroupExists,
};
PELORA_ENUM_TEXTS(ProjectInvariant, {selectedGroupExists, "selectedGroupExists"})

struct ProjectInvariantViolation {
  ProjectInvariant invariant = ProjectInvariant::selectedGroupExists;
  std::vector<std::int64_t> ids;
  friend bool operator==(const ProjectInvariantViolation&, const ProjectInvariantViolation&) = default;
};

// The ids that break the rule; empty when it holds. Runs inside the caller's
// read or write and throws the database's error.
std::vector<std::int64_t> violatingIds(ProjectInvariant invariant, Connection& connection);

// The selected group's id when the project row's sidebar shows a group that
// `projectGroups` lacks; empty without a project row, without a sidebar
// item, or for any other item.
std::vector<std::int64_t> selectedGroupViolatingIds(Connection& connection);

}  // namespace pelora
