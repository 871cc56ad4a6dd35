/*
 * Carries out the looks column's changes as SQL on a connection the caller has already put in a
 * transaction. New looks start as a draft from `draftOf`, go in through `insertLook`, and only
 * then are placed or given a shortcut, since `ProjectLook` does both by row id. Lists passed in
 * supply the order alone; the operations neither refresh nor change them.
 */
#include "DetailEditorFeature/LooksListOperations.h"

#include <algorithm>

#include "Coding/UUID.h"
#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora::looksListOperations {

namespace {

// What an insert hands back: the new row's id alone.
struct InsertedId {
  std::int64_t id = 0;
  static constexpr auto tableColumns() { return std::tuple{column("id", &InsertedId::id)}; }
};

std::int64_t insertLook(Connection& connection, const ProjectLook::Draft& draft) {
  return insertReturning<ProjectLook::Draft, InsertedId>(connection, draft).id;
}

// Leaves the shortcut unset. Position 0 is only a starting value: a look that belongs elsewhere is
// repositioned after its insert.
ProjectLook::Draft draftOf(std::int64_t projectId, std::optional<std::string> name, const ResolvedLook& look) {
  ProjectLook::Draft draft;
  draft.projectId = projectId;
  draft.dataVersion = ProjectLookDataVersion::v1;
  draft.name = std::move(name);
  draft.position = 0;
  draft.editVersion = EditVersion{};
  draft.lookComponentFields = lookComponentFields(look);
  return draft;
}

std::vector<std::int64_t> idsOf(const std::vector<LookListItem>& items) {
  std::vector<std::int64_t> ids;
  ids.reserve(items.size());
  for (const auto& item : items) ids.push_back(item.lookId);
  return ids;
}

}  // namespace

void deleteLook(Connection& connection, std::int64_t lookId) {
  connection.execute(R"(DELETE FROM "projectLooks" WHERE "id" = ?)", lookId);
}

void renameLook(Connection& connection, std::int64_t lookId, const std::optional<std::string>& name) {
  connection.execute(R"(UPDATE "projectLooks" SET "name" = ? WHERE "id" = ?)", name, lookId);
}

void applyLook(Connection& connection, std::int64_t editId, std::optional<std::int64_t> lookId) {
  // All three assignments go into one UPDATE, so the edit never points at the new look while
  // keeping its own formation or its old version stamp.
  SQLAssignments assignments{ProjectEdit::Updates::setLookId(lookId)};
  assignments += ProjectEdit::Updates::setFormationComponent(std::nullopt);
  assignments.push_back(ProjectEdit::stampNewEditVersion());
  execute(connection, updateStatement<ProjectEdit>(assignments, SQLFragment(R"("id" = ?)", {DatabaseValue(editId)})));
}

std::int64_t createLook(Connection& connection, std::int64_t projectId, std::optional<std::int64_t> editId) {
  // For example "3F2A9C1B-..." gives "3F2A9"; the first dash comes after eight characters, so the
  // name holds none.
  const std::string name = dependency<UUIDGenerator>()().uuidString().substr(0, 5);
  const std::int64_t id = insertLook(connection, draftOf(projectId, name, ResolvedLook::defaultValue()));
  if (editId) applyLook(connection, *editId, id);
  return id;
}

std::optional<std::int64_t> duplicateLook(Connection& connection, std::int64_t projectId, std::int64_t lookId,
                                          const LooksList::Value& looksList) {
  // The source is read from its row, not from `looksList`, so the copy takes what is stored even
  // when the list lags behind.
  auto source = Select<ProjectLook>::all().where(R"("id" = ?)", lookId).fetchOne(connection);
  if (!source) return std::nullopt;
  std::optional<std::string> name;
  if (source->name) name = *source->name + " Copy";
  ProjectLook::Draft copy = draftOf(projectId, std::move(name), ResolvedLook::defaultValue());
  // Replaces the default look's fields with the stored ones as they stand, so the source is not
  // turned into a `ResolvedLook` and back.
  copy.lookComponentFields = source->lookComponentFields;
  const std::int64_t id = insertLook(connection, copy);

  const std::vector<std::int64_t> all = idsOf(looksList.allItems());
  // `all` does not hold the new id. With ids {5, 8, 9} and source 8, the source is found at 1 and
  // the copy goes to 2, before 9. If the list does not know the source, the copy stays at position
  // 0.
  const auto found = std::find(all.begin(), all.end(), lookId);
  if (found != all.end())
    ProjectLook::reposition(connection, id, std::size_t(found - all.begin()) + 1, all);
  return id;
}

void moveLook(Connection& connection, std::int64_t lookId, std::size_t index, const std::vector<LookListItem>& items) {
  ProjectLook::reposition(connection, lookId, index, idsOf(items));
}

std::int64_t insertDroppedLook(Connection& connection, std::int64_t projectId, const LookDocument& document,
                               std::optional<std::size_t> index, std::optional<LookShortcut> shortcut,
                               const std::vector<LookListItem>& items) {
  const std::int64_t id = insertLook(connection, draftOf(projectId, document.name, document.resolvedLook()));
  // `items` predates the insert, so `index` counts places among the other looks; an index equal to
  // the size puts the new look last.
  if (index) moveLook(connection, id, *index, items);
  if (shortcut) ProjectLook::setShortcut(connection, id, shortcut);
  return id;
}

}  // namespace pelora::looksListOperations
