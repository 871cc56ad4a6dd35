// The metadata read-out of one photo as an observed request: the extracted
// metadata and pipeline document of the image the photo is shown from, and
// the photo's rating and why its import failed, read in one statement.
#pragma once

#include <cstdint>
#include <variant>

#include "PhotoInfoFeature/MetadataDetail.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {

class Connection;

struct PhotoMetadataRequest {
  struct ProjectItemId {
    std::int64_t id = 0;
    bool operator==(const ProjectItemId&) const = default;
  };
  struct Scope {
    WorkingSetScope scope = WorkingSetScope::all;
    bool operator==(const Scope&) const = default;
  };
  using Condition = std::variant<ProjectItemId, Scope>;
  using Value = MetadataDetail;

  Condition condition;

  static PhotoMetadataRequest projectItemId(std::int64_t id) { return {ProjectItemId{id}}; }
  static PhotoMetadataRequest scope(WorkingSetScope scope) { return {Scope{scope}}; }

  // The detail of the first matching row SQLite returns (no order imposed);
  // all loading when no photo matches, has no primary image, or that image's
  // import item is gone. Throws the database's errors and those of a row
  // that does not decode (JSON included), so an observer keeps its last
  // detail.
  Value fetch(Connection& connection) const;
  bool operator==(const PhotoMetadataRequest&) const = default;
};

}  // namespace pelora
