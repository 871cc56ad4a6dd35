// From image rows to the photos they belong to, for writes that change the
// edits of many images at once and then name the photos they changed.
#pragma once

#include <cstdint>
#include <set>
#include <vector>

namespace pelora {

class Connection;

// The distinct `projectItemId` of the `projectImages` rows `imageIds`. Each
// id is a bound variable and a statement takes only so many (32766 in
// current SQLite, 999 in older builds, less where a connection lowers its
// limit), so the ids are read in slices of 500: a write over every photo of
// a large project still names them all. Runs on the caller's connection, so
// inside the caller's transaction.
std::set<std::int64_t> fetchProjectItemIds(Connection& connection, const std::vector<std::int64_t>& imageIds);

}  // namespace pelora
