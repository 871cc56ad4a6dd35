// An edit at data version 1, and its step to version 2: the balance (a
// context and the seven values) derived from the photo's current edit, the
// edit's own input type and the photo's rendering metadata, written into the
// balance columns. An edit for which no balance can be derived reaches
// version 2 with its balance columns as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {

struct ProjectEdit_v1 {
  std::int64_t id = 0;
  std::int64_t projectImageId = 0;
  ProjectEditDataVersion dataVersion = ProjectEditDataVersion::v1;
  // The JSON text of a PipelineInputType, read by the step.
  std::optional<std::string> inputType;

  static constexpr std::string_view tableName = "projectEdits";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 1";
  static constexpr auto tableColumns() {
    using R = ProjectEdit_v1;
    return std::tuple{column("id", &R::id).primaryKey(), column("projectImageId", &R::projectImageId),
                      column("dataVersion", &R::dataVersion), column("inputType", &R::inputType).named("editsInputType")};
  }

  // Every row at version 1, in slices by ascending id, inside the caller's
  // write transaction.
  static void upgradeAll(Connection& connection, const DataMigrationProgress& progress);

  enum class Outcome {
    upgraded,             // at version 2, with or without balance
    upgradedToVersion3,   // a LibRaw balance, already in kelvin: version 3
    waiting,              // left at version 1: the photo's import item is still at version 0
  };
  // The row step. An edit whose import item has not yet been refreshed
  // (version 0: no input type given yet) waits, unwritten, for a later run.
  // A LibRaw balance derived here is in kelvin, the unit this release
  // derives it in; the version-2 step would read it as LibRaw units, so the
  // row goes on to version 3 at once (two row steps).
  // A photo whose rendering metadata lacks the part of the edit's decoder
  // reaches version 2 with its balance unchanged and is reported. Throws
  // dataMigrations::UnreadableRow for stored data that does not read, and
  // database errors.
  Outcome upgrade(Connection& connection) const;
};

}  // namespace pelora
