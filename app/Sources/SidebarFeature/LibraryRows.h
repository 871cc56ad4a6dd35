// What the sidebar's library rows (All Photos, Starred and its rating rows,
// Rejected) are made of alike: the fields each row's state observes, the
// count of a project's photos by whether they are rejected, and the drop of
// photos on a row, which rates them as one named undo step.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <variant>
#include <vector>

#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectDragAndDrop/ProjectDragAndDrop.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

class Connection;

// Photos dropped on a library row (Starred, a rating, Rejected).
struct ProjectItemsDropDestination {
  struct projectItems {
    ProjectItemsDropAction action;
    bool operator==(const projectItems&) const = default;
  };
  std::variant<projectItems> value;
  bool operator==(const ProjectItemsDropDestination&) const = default;
};

// The fields of every library row's state: its project, the project's
// stored navigation and the window's announcement of what a hovering drop
// would do (read here, written only by a row's drop).
struct LibraryRowState {
  std::int64_t projectId = 0;
  SharedFetch<NavConfig> navConfig{NavConfig()};
  Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};

  LibraryRowState() = default;
  // Observes the navigation on the default database; it arrives after the
  // first fetch.
  LibraryRowState(std::int64_t projectId, Shared<std::optional<TargetedDropAction>> targetedDropAction);
  bool operator==(const LibraryRowState&) const = default;
};

// The project's photos that are rejected (`rejected`), or that are not
// (unrated and starred ones), in one statement; 0 without any.
template <bool rejected>
struct RejectionCount {
  using Value = std::int64_t;
  std::int64_t projectId = 0;
  std::int64_t fetch(Connection& connection) const;
  bool operator==(const RejectionCount&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(projectId);
  }
};
extern template struct RejectionCount<true>;
extern template struct RejectionCount<false>;

namespace ratingDrops {

// The ids of every dropped payload, one after another, repeats kept.
std::vector<std::int64_t> itemIds(const std::vector<DraggedProjectItems>& dropped);

// One statement each, run inside the caller's write; the ids are bound as
// one JSON array, so the number of ids is not limited. Ids of no photo are
// skipped.
// Unrated and rejected photos become one-star photos; starred ones keep
// their rating.
void addToStarred(Connection& connection, const std::vector<std::int64_t>& itemIds);
// Every listed photo gets `rating`, whatever it had.
void setRating(Connection& connection, const std::vector<std::int64_t>& itemIds, Rating rating);
// Every listed photo becomes rejected.
void reject(Connection& connection, const std::vector<std::int64_t>& itemIds);
// The listed photos that are rejected become unrated; the others keep their
// rating.
void keep(Connection& connection, const std::vector<std::int64_t>& itemIds);

// Photos over a row or dropped on it. Hovering announces `announced` on
// the window's shared value (a row without an announcement leaves it as it
// is); a drop queues `write` over the dropped photos' ids as the one undo
// step `stepName` (sidebarWrites::queueWrite): one the database refuses for
// the moment waits and is written later. `write` is kept until then, so it
// owns what it uses. A failed write is reported, at the row's reducer, and
// changes nothing.
void onRow(const ProjectItemsDropAction& drop, const Shared<std::optional<TargetedDropAction>>& targeted,
           const std::optional<TargetedDropAction>& announced, const std::string& stepName,
           std::function<void(Connection&, const std::vector<std::int64_t>&)> write,
           std::source_location location = std::source_location::current());

}  // namespace ratingDrops

}  // namespace pelora
