// An edit as the earliest releases stored it, at data version 0: its
// settings as version-0 documents in stored roots (inputs, image graph,
// look), and its step to version 1, which converts them into the component
// columns that editors and renderers read. The legacy columns keep their
// text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectModel/ProjectEdit.h"

namespace pelora {

// The stored roots are read as text and decoded row by row by the step.
// `_pipelineLookFormationType` has no part in the step and is not read.
struct ProjectEdit_v0 {
  std::int64_t id = 0;
  ProjectEditDataVersion dataVersion = ProjectEditDataVersion::v0;
  std::optional<std::string> pipelineInputsDocument;
  std::optional<std::string> pipelineImageDocument;
  std::optional<std::string> pipelineLookDocument;

  static constexpr std::string_view tableName = "projectEdits";
  static constexpr std::string_view defaultScope = "\"dataVersion\" = 0";
  static constexpr auto tableColumns() {
    using R = ProjectEdit_v0;
    return std::tuple{column("id", &R::id).primaryKey(), column("dataVersion", &R::dataVersion),
                      column("pipelineInputsDocument", &R::pipelineInputsDocument).named("_pipelineInputsDocument"),
                      column("pipelineImageDocument", &R::pipelineImageDocument).named("_pipelineImageDocument"),
                      column("pipelineLookDocument", &R::pipelineLookDocument).named("_pipelineLookDocument")};
  }

  // Every row at version 0, in slices by ascending id: each converted (or,
  // when a document does not read, reported and left as it is) and reported
  // through `progress`. Runs inside the caller's write transaction; throws
  // database errors and the cancellation error.
  static void upgradeAll(Connection& connection, const DataMigrationProgress& progress);

  // The row step: `editsInputs` and `editsLensCorrections` from the inputs
  // document, `editsFormations` and `editsGraph1` from the look,
  // `editsGraph2` from the image graph, NULL for an absent document, and
  // version 1. Throws dataMigrations::UnreadableRow for a document that does
  // not read, before anything is written.
  void upgrade(Connection& connection) const;
};

}  // namespace pelora
