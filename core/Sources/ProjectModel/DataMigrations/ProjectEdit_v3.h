// Edits at data version 3, and their step to version 4: a RAW edit without a
// look gets the project's "Pelora Standard" look, made once per project by
// the step (number key five, one contrast node), and every other edit at
// version 3 only has its version raised.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "DatabaseTables/TableStatements.h"
#include "EditingComponents/ResolvedLook.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {

struct ProjectEdit_v3 {
  std::int64_t id = 0;
  std::int64_t projectImageId = 0;
  ProjectEditDataVersion dataVersion = ProjectEditDataVersion::v3;
  std::optional<std::int64_t> lookId;
  // The JSON text of a PipelineInputType, read by the step.
  std::optional<std::string> inputType;

  static constexpr std::string_view tableName = "projectEdits";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 3";
  static constexpr auto tableColumns() {
    using R = ProjectEdit_v3;
    return std::tuple{column("id", &R::id).primaryKey(), column("projectImageId", &R::projectImageId),
                      column("dataVersion", &R::dataVersion), column("lookId", &R::lookId),
                      column("inputType", &R::inputType).named("editsInputType")};
  }

  // The whole version, inside the caller's write transaction: the edits
  // without a look one by one (progress 1 each), then those with one in a
  // single statement (progress once with their number, when there are any).
  // No cancellation check. An edit whose input type does not read is
  // reported and left at version 3. Throws database errors.
  static void upgradeAll(Connection& connection, const DataMigrationProgress& progress);

  // No formation type, the default formations, and an enabled graph of one
  // enabled contrast node (the all-zero id, contrast amount 1.2) named after
  // its tool.
  static ResolvedLook standardLook();
  // The standard look's row for a project: "Pelora Standard", position 0,
  // edit version 0, data version v1, no shortcut.
  static ProjectLook::Draft standardLookDraft(std::int64_t projectId);
};

}  // namespace pelora
