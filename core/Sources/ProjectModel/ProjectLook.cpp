#include "ProjectModel/ProjectLook.h"

#include "Database/Connection.h"

namespace pelora {

namespace {

struct Neighbours {
  std::optional<double> previous;
  std::optional<double> next;
};

// A neighbour without a row counts as no neighbour; one whose position is
// NULL fails the move before anything is written.
Neighbours neighbourPositions(Connection& connection, std::size_t index, const std::vector<std::int64_t>& ids) {
  auto positionOf = [&](std::int64_t id) {
    return connection.fetchOne<double>(R"(SELECT "position" FROM "projectLooks" WHERE "id" = ? LIMIT 1)", id);
  };
  Neighbours neighbours;
  if (index > 0 && index - 1 < ids.size()) neighbours.previous = positionOf(ids[index - 1]);
  if (index < ids.size()) neighbours.next = positionOf(ids[index]);
  return neighbours;
}

// The new position, or none when it would not lie strictly beyond each
// neighbour (the gap is too narrow for a double, or a sum overflows).
std::optional<double> positionBetween(const Neighbours& n) {
  double position = 1;
  if (n.previous && n.next)
    position = (*n.previous + *n.next) * 0.5;
  else if (n.previous)
    position = *n.previous + 1;
  else if (n.next)
    position = *n.next - 1;
  if ((n.previous && !(position > *n.previous)) || (n.next && !(position < *n.next))) return std::nullopt;
  return position;
}

}  // namespace

void repositionProjectLook(Connection& connection, std::int64_t lookId, std::size_t index,
                           const std::vector<std::int64_t>& orderedIds) {
  auto position = positionBetween(neighbourPositions(connection, index, orderedIds));
  if (!position) {
    double renumbered = 0;
    for (std::int64_t id : orderedIds)
      connection.execute(R"(UPDATE "projectLooks" SET "position" = ? WHERE "id" = ?)", ++renumbered, id);
    position = positionBetween(neighbourPositions(connection, index, orderedIds));
    // Neighbours at consecutive whole numbers always leave room; only a list
    // naming one look twice around the index could still fail.
    if (!position) position = 1;
  }
  connection.execute(R"(UPDATE "projectLooks" SET "position" = ?, "shortcut" = NULL WHERE "id" = ?)", *position,
                     lookId);
}

void setProjectLookShortcut(Connection& connection, std::int64_t lookId, std::optional<LookShortcut> shortcut) {
  if (!shortcut) {
    connection.execute(R"(UPDATE "projectLooks" SET "shortcut" = NULL WHERE "id" = ?)", lookId);
    return;
  }
  // Absent without a row and for NULL; a stored value outside 1 to 9 fails.
  std::optional<LookShortcut> old;
  if (auto stored = connection.fetchOne<std::optional<LookShortcut>>(
          R"(SELECT "shortcut" FROM "projectLooks" WHERE "id" = ? LIMIT 1)", lookId))
    old = *stored;
  connection.execute(R"(UPDATE "projectLooks" SET "shortcut" = NULL WHERE "id" = ?)", lookId);
  connection.execute(R"(UPDATE "projectLooks" SET "shortcut" = ? WHERE "shortcut" = ?)", old, *shortcut);
  connection.execute(R"(UPDATE "projectLooks" SET "shortcut" = ? WHERE "id" = ?)", *shortcut, lookId);
}

}  // namespace pelora
