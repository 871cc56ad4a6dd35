// Recent sound copies of a database, kept beside it, for a salvage to take
// back what a damaged page itself held: "<file name>.copy-<UTC
// yyyyMMdd-HHmmss>" in the database's folder, newest last. A copy is taken
// with SQLite's online backup, page by page in steps that can be stopped
// between any two, into a ".partial" name, checked (SQLite's quick check)
// and only then given its name: a copy under that name is whole and sound.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Date.h"
#include "Database/Connection.h"

namespace pelora {

struct RecentCopyPolicy {
  // How many are kept: the oldest beyond go when a new one is taken.
  int kept = 3;
  // A copy is taken at most once in this time.
  std::chrono::seconds interval{3600};
  // A copy may take at most this share of its disk's free room: a large
  // database on a nearly full disk goes without, rather than filling it.
  double shareOfFreeRoom = 0.25;
  // The pages copied in one step, between two looks at `stop`.
  int pagesPerStep = 256;
};

// The recent copies of the database at `path`, oldest first.
std::vector<std::string> recentCopiesOf(const std::string& path);

// The newest of them; none when there is none.
std::optional<std::string> latestRecentCopy(const std::string& path);

// When the copy was taken, from its name; none for another name.
std::optional<Date> recentCopyDate(const std::string& copy);

enum class RecentCopyOutcome {
  taken,
  // One was taken less than the policy's interval ago.
  notDue,
  // Its disk has no room for it under the policy.
  noRoom,
  // The copy read back is not sound: it was not kept.
  unsound,
  // `stop` answered true: what was copied was removed.
  stopped,
};

// Copies the schema `schema` of `source` (the database file at `path`, as
// `source` reads it) to a recent copy of `path` taken `now`, as the policy
// allows, and removes the copies beyond the policy's count and the
// ".partial" ones a stopped process left. `stop` is asked between steps.
// Throws DatabaseError or FileError when the copy cannot be made (what was
// copied removed).
RecentCopyOutcome keepRecentCopy(Connection& source, const std::string& schema, const std::string& path, Date now,
                                 const std::function<bool()>& stop, const RecentCopyPolicy& policy = {});

}  // namespace pelora
