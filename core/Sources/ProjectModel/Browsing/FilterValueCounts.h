// How many photos carry each value of the five filter dimensions (capture
// day, file type, camera, lens, group), counted in SQLite as distinct
// project items per value. A value that no counted photo carries has no
// entry.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "BaseModel/ContentType.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/FacetValues.h"

namespace pelora {

class Connection;

struct FilterValueCounts {
  std::map<ImportItemFactsCaptureDay, std::int64_t> captureDays;
  std::map<ContentType, std::int64_t> fileTypes;
  // A camera without a model is a key of its own.
  std::map<ImportItemFactsCamera, std::int64_t> cameras;
  std::map<std::string, std::int64_t> lenses;
  std::map<std::int64_t, std::int64_t> groups;

  bool operator==(const FilterValueCounts&) const = default;
};

// The photos of the query's sidebar item, without the working-set filter,
// per capture day, file type, camera and lens, in one statement; groups are
// not counted. Throws the database's error.
FilterValueCounts fetchValueCounts(const ProjectFilterQuery& query, Connection& connection);

// The count beside each filter chip's value: each dimension counted under
// the sidebar item, the rating filter and the other four value filters, but
// not its own selection. One statement per dimension; the first error ends
// the fetch and is thrown.
FilterValueCounts fetchFilterCounts(const ProjectFilterQuery& query, Connection& connection);

}  // namespace pelora
