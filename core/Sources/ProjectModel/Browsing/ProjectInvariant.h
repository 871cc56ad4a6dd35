// Rules of a project database that no SQL constraint enforces, and the
// read-only checks that find the rows breaking them. A check only reports:
// it writes, logs and repairs nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "Coding/Coding.h"

namespace pelora {

class Connection;

// In the order the full check visits them.
enum class ProjectInvariant {
  // Every import item has a facts row.
  importItemHasFacts,
  // Every import item is an image of some photo.
  importItemHasImage,
  // Every photo has an image.
  projectItemHasImage,
  // A photo's primary image is one of its own images (NULL breaks it).
  primaryImageIsOwnImage,
  // An import item is a file under an import folder or a Photos asset.
  importItemHasLocation,
  // ... and not both.
  importItemHasOneLocation,
  // A group made for an import folder or batch holds photos or is some
  // import's default group.
  importerGroupIsUsed,
  // The group that the project's navigation selects exists.
  selectedGroupExists,
};
PELORA_ENUM_TEXTS(ProjectInvariant, {importItemHasFacts, "importItemHasFacts"},
                  {importItemHasImage, "importItemHasImage"}, {projectItemHasImage, "projectItemHasImage"},
                  {primaryImageIsOwnImage, "primaryImageIsOwnImage"},
                  {importItemHasLocation, "importItemHasLocation"},
                  {importItemHasOneLocation, "importItemHasOneLocation"},
                  {importerGroupIsUsed, "importerGroupIsUsed"}, {selectedGroupExists, "selectedGroupExists"})

// A broken rule and the ids of the rows that break it, ascending (for the
// selected group, the one missing group id); never empty.
struct ProjectInvariantViolation {
  ProjectInvariant invariant = ProjectInvariant::importItemHasFacts;
  std::vector<std::int64_t> ids;
  bool operator==(const ProjectInvariantViolation&) const = default;
};

// The ids that break the rule; empty when it holds. Runs inside the caller's
// read or write and throws the database's error.
std::vector<std::int64_t> violatingIds(ProjectInvariant invariant, Connection& connection);

// Every broken rule, in case order; empty when all hold. The first error
// ends the check and is thrown.
std::vector<ProjectInvariantViolation> violations(Connection& connection);

// The selected group's id when the project row's sidebar shows a group that
// `projectGroups` lacks; empty without a project row, without a sidebar
// item, or for any other item.
std::vector<std::int64_t> selectedGroupViolatingIds(Connection& connection);

}  // namespace pelora
