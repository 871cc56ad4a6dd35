// An edit at data version 2, and its step to version 3. At version 2 the
// temperature and tint of a LibRaw balance (in force and the context's
// defaults) are in LibRaw units; where the import item records no available
// colour matrices they are converted to kelvin and tint with the camera
// matrix of the item's LibRaw metadata (LibRAWWhiteBalance.h). Every other
// edit at version 2, whatever its balance context, reaches version 3 with
// its balance columns as they were.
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

struct ProjectEdit_v2 {
  std::int64_t id = 0;
  std::int64_t projectImageId = 0;
  ProjectEditDataVersion dataVersion = ProjectEditDataVersion::v2;
  // The stored text of the balance context's kind ("ciRAW", "libRAW",
  // "display"), or NULL.
  std::optional<std::string> contextType;
  std::optional<double> temperature;
  std::optional<double> tint;
  std::optional<double> defaultTemperature;
  std::optional<double> defaultTint;

  // Every row at version 2, whatever its context: a version-2 edit of
  // another kind would otherwise never be raised.
  static constexpr std::string_view tableName = "projectEdits";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 2";
  static constexpr auto tableColumns() {
    using R = ProjectEdit_v2;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("projectImageId", &R::projectImageId),
                      column("dataVersion", &R::dataVersion),
                      column("contextType", &R::contextType).named("balanceContextType"),
                      column("temperature", &R::temperature).named("balanceTemperature"),
                      column("tint", &R::tint).named("balanceTint"),
                      column("defaultTemperature", &R::defaultTemperature),
                      column("defaultTint", &R::defaultTint)};
  }

  static void upgradeAll(Connection& connection, const DataMigrationProgress& progress);

  // The row step. A conversion without a finite answer (a singular camera
  // matrix, a zero D65 gain) leaves the balance as it is, reported; no
  // non-finite number is ever stored. Throws dataMigrations::UnreadableRow
  // for an import item whose rendering metadata does not read, and database
  // errors.
  void upgrade(Connection& connection) const;
};

}  // namespace pelora
