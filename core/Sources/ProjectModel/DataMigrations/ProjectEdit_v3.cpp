/*
 * Raises version-3 edits to version 4 in two passes. The first walks the edits without a look by
 * ascending id, slice by slice, and links those with an open-domain input to their project's
 * standard look. That look is inserted when the first such edit of a project turns up and reused
 * through a map that lives for one run. The second pass raises the edits that already had a look
 * in a single statement.
 */
#include "ProjectModel/DataMigrations/ProjectEdit_v3.h"

#include <map>

#include "Database/JSONColumn.h"
#include "ProjectModel/DataMigrations/MigrationSupport.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

namespace {
constexpr std::string_view kRecordV3 = "ProjectEdit_v3";
}

ResolvedLook ProjectEdit_v3::standardLook() {
  Contrast contrast = Contrast::defaultValue();
  contrast.contrastAmount.value.amount = 1.2;
  ResolvedLook look = ResolvedLook::defaultValue();
  look.formationType = std::nullopt;
  look.formations = EditFormations::defaultValue();
  look.graph = IntermediateGraph(std::vector<IntermediateNode>{IntermediateNode(UUID(), contrast, true)});
  return look;
}

ProjectLook::Draft ProjectEdit_v3::standardLookDraft(std::int64_t projectId) {
  ProjectLook::Draft draft;
  draft.projectId = projectId;
  draft.dataVersion = ProjectLookDataVersion::v1;
  draft.name = "Pelora Standard";
  draft.position = 0;
  draft.shortcut = std::nullopt;
  draft.editVersion = EditVersion{};
  draft.lookComponentFields = lookComponentFields(standardLook());
  return draft;
}

void ProjectEdit_v3::upgradeAll(Connection& connection, const DataMigrationProgress& progress) {
  std::map<std::int64_t, std::int64_t> lookOfProject;
  std::int64_t after = 0;
  while (true) {
    // The lower bound on the id is what ends the loop: an edit whose input type does not read
    // stays at version 3 without a look, so it would otherwise be fetched again in each slice.
    auto rows = Select<ProjectEdit_v3>::all()
                    .where("\"lookId\" IS NULL AND \"id\" > ?", after)
                    .orderBy("\"id\"")
                    .limit(dataMigrations::kSliceSize)
                    .fetchAll(connection);
    if (rows.empty()) break;
    for (const auto& row : rows) {
      after = row.id;
      std::optional<PipelineInputType> input;
      try {
        input = dataMigrations::readColumn("editsInputType", row.inputType, [](std::string_view text) {
          return decodeColumnJSON<PipelineInputType>(text);
        });
      } catch (const dataMigrations::UnreadableRow& error) {
        dataMigrations::reportMigrationError(kRecordV3, row.id, error.description);
        progress(1);
        continue;
      }
      // An edit with no stored input type takes the other branch, so it is raised without a look.
      if (input && input->isOpenDomain()) {
        auto projectId = connection.fetchOne<std::int64_t>(
            "SELECT pi.\"projectId\" FROM \"projectImages\" im JOIN \"projectItems\" pi ON pi.\"id\" = im.\"projectItemId\""
            " WHERE im.\"id\" = ?",
            row.projectImageId);
        // The foreign keys of projectEdits and projectImages keep both rows.
        if (!projectId) throw std::logic_error("an edit's image or photo is missing");
        auto look = lookOfProject.find(*projectId);
        if (look == lookOfProject.end()) {
          std::int64_t lookId = insert(connection, standardLookDraft(*projectId));
          // The draft carries no shortcut, so key five is assigned in a second step, once the look
          // has an id.
          ProjectLook::setShortcut(connection, lookId, LookShortcut::five);
          look = lookOfProject.emplace(*projectId, lookId).first;
        }
        // Look and version change together, so the closing statement, which picks version-3 rows
        // with a look, does not count this edit a second time.
        connection.execute("UPDATE \"projectEdits\" SET \"lookId\" = ?, \"dataVersion\" = 4 WHERE \"id\" = ?",
                           look->second, row.id);
      } else {
        connection.execute("UPDATE \"projectEdits\" SET \"dataVersion\" = 4 WHERE \"id\" = ?", row.id);
      }
      progress(1);
    }
  }
  // The edits that already had a look.
  auto raised = connection.fetchAll<std::int64_t>(
      "UPDATE \"projectEdits\" SET \"dataVersion\" = 4 WHERE \"dataVersion\" = 3 AND \"lookId\" IS NOT NULL"
      " RETURNING \"id\"");
  if (!raised.empty()) progress(static_cast<std::int64_t>(raised.size()));
}

}  // namespace pelora
