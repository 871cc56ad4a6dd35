#include "ProjectModel/ProjectLook.h"

namespace pelora {

void repositionProjectLook(Connection& connection, std::int64_t lookId, std::size_t index,
                           const std::vector<std::int64_t>& orderedIds) {
  // A neighbour without a row counts as no neighbour; one whose position is
  // NULL fails the move before anything is written.
  auto positionOf = [&](std::int64_t id, double& position) {
    auto stored = connection.fetchOne<double>(R"(SELECT "position" FROM "projectLooks" WHERE "id" = ? LIMIT 1)", id);
    if (stored) position = *stored;
    return stored.has_value();
  };
  double previous = 0;
  double next = 0;
  bool hasPrevious = index > 0 && index - 1 < orderedIds.size() && positionOf(orderedIds[index - 1], previous);
  bool hasNext = index < orderedIds.size() && positionOf(orderedIds[index], next);
  double position = 1;
  if (hasPrevious && hasNext)
    position = (previous + next) * 0.5;
  else if (hasPrevious)
    position = previous + 1;
  else if (hasNext)
    position = next - 1;
  connection.execute(R"(UPDATE "projectLooks" SET "position" = ?, "shortcut" = NULL WHERE "id" = ?)", position,
                     lookId);
}

}  // namespace pelora
