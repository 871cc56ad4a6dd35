/*
 * Converts version-0 edits to version 1 inside the caller's connection. `upgradeAll` walks the
 * rows in slices and hands each to `upgrade`, which decodes the three stored documents, converts
 * those present and writes every component column with the new version in one statement. A
 * document that does not read ends that row's step but not the walk.
 */
#include "ProjectModel/DataMigrations/ProjectEdit_v0.h"

#include "Concurrency/Cancellation.h"
#include "Database/JSONColumn.h"
#include "EditsModelV0/StoredRoot.h"
#include "EditsModelV0/UpgradeGraphs.h"
#include "EditsModelV0/UpgradeInputs.h"
#include "ProjectModel/DataMigrations/MigrationSupport.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {

namespace {

// An absent value becomes SQL NULL rather than the JSON text of an empty value.
template <class T>
std::optional<std::string> columnJSON(const std::optional<T>& value) {
  if (!value) return std::nullopt;
  return encodeColumnJSON(*value);
}

}  // namespace

void ProjectEdit_v0::upgrade(Connection& connection) const {
  if (dataVersion != ProjectEditDataVersion::v0) return;
  // All three documents are decoded before the UPDATE, so a damaged one leaves the row wholly at
  // version 0, never half converted.
  auto inputs = dataMigrations::readColumn("_pipelineInputsDocument", pipelineInputsDocument, [](std::string_view t) {
    return v0::decodeStoredRoot<v0::PipelineInputsDocument>(t).realValue;
  });
  auto image = dataMigrations::readColumn("_pipelineImageDocument", pipelineImageDocument, [](std::string_view t) {
    return v0::decodeStoredRoot<v0::IntermediateDocument::ImageGraph>(t).realValue;
  });
  auto look = dataMigrations::readColumn("_pipelineLookDocument", pipelineLookDocument, [](std::string_view t) {
    return v0::decodeStoredRoot<v0::LookDocumentV0>(t).realValue;
  });

  std::optional<EditInputs> editInputs;
  std::optional<EditLensCorrections> lensCorrections;
  if (inputs) {
    // No graph nodes: the stored image graph keeps its own denoise node out
    // of the inputs, which take the default denoise.
    editInputs = v0::upgradeEditInputs(*inputs, {});
    lensCorrections = v0::upgradeLensCorrections(inputs->lensCorrections);
  }
  std::optional<IntermediateGraph> postLookGraph;
  if (image) postLookGraph = v0::upgradeGraph(*image);
  std::optional<ResolvedLook> resolvedLook;
  // One look supplies two columns, its formations and `editsGraph1`; the image graph goes to
  // `editsGraph2`.
  if (look) resolvedLook = v0::upgradeLook(*look);

  connection.execute(
      "UPDATE \"projectEdits\" SET \"dataVersion\" = 1, \"editsInputs\" = ?, \"editsLensCorrections\" = ?,"
      " \"editsFormations\" = ?, \"editsGraph1\" = ?, \"editsGraph2\" = ? WHERE \"id\" = ?",
      columnJSON(editInputs), columnJSON(lensCorrections),
      resolvedLook ? std::optional(encodeColumnJSON(resolvedLook->formations)) : std::nullopt,
      resolvedLook ? std::optional(encodeColumnJSON(resolvedLook->graph)) : std::nullopt, columnJSON(postLookGraph),
      id);
}

// Only `UnreadableRow` is caught per row; a cancellation or database error leaves the loop and
// reaches the caller.
void ProjectEdit_v0::upgradeAll(Connection& connection, const DataMigrationProgress& progress) {
  std::int64_t after = 0;
  while (true) {
    auto rows = Select<ProjectEdit_v0>::all()
                    .where("\"id\" > ?", after)
                    .orderBy("\"id\"")
                    .limit(dataMigrations::kSliceSize)
                    .fetchAll(connection);
    if (rows.empty()) return;
    for (const auto& row : rows) {
      // The cursor moves before the row is tried. A damaged row keeps version 0 and would
      // otherwise be fetched again without end.
      after = row.id;
      checkCancellation();
      try {
        row.upgrade(connection);
        progress(1);
      } catch (const dataMigrations::UnreadableRow& error) {
        // Left at version 0; its four steps count as done for this run.
        dataMigrations::reportMigrationError("ProjectEdit_v0", row.id, error.description);
        progress(4);
      }
    }
  }
}

}  // namespace pelora
