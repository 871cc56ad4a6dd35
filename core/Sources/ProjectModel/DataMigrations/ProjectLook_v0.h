// A look as earlier releases stored it, at data version 0: the whole look
// as one version-0 look document in a stored root (`_document`); and its
// step to version 1, which converts it into the look's formation and graph
// columns. `_document` keeps its text, `editsFormationType` its value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {

struct ProjectLook_v0 {
  std::int64_t id = 0;
  ProjectLookDataVersion dataVersion = ProjectLookDataVersion::v0;
  // The stored root's text, decoded row by row by the step.
  std::optional<std::string> document;

  static constexpr std::string_view tableName = "projectLooks";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 0";
  static constexpr auto tableColumns() {
    using R = ProjectLook_v0;
    return std::tuple{column("id", &R::id).primaryKey(), column("dataVersion", &R::dataVersion),
                      column("document", &R::document).named("_document")};
  }

  // Every row at version 0, in slices by ascending id, inside the caller's
  // write transaction; a document that does not read is reported and its
  // row left as it is.
  static void upgradeAll(Connection& connection, const DataMigrationProgress& progress);

  // `editsFormations` and `editsLookGraph` from the converted look (NULL
  // without a document), and version 1. Throws dataMigrations::UnreadableRow
  // before writing anything.
  void upgrade(Connection& connection) const;
};

}  // namespace pelora
