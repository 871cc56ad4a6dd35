/*
 * Takes edits from version 2 to 3 by rewriting LibRaw balances in kelvin. An edit with another
 * context, or without the data the conversion needs, gets the new version number and keeps its
 * balance. `upgradeAll` feeds the rows to `upgrade` in slices by ascending id, and
 * `kelvinFromLibRAW` does the arithmetic with the camera data of the photo's import item.
 */
#include "ProjectModel/DataMigrations/ProjectEdit_v2.h"

#include "Concurrency/Cancellation.h"
#include "Database/JSONColumn.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "ProjectModel/DataMigrations/LibRAWWhiteBalance.h"
#include "ProjectModel/DataMigrations/MigrationSupport.h"

namespace pelora {

namespace {

constexpr std::string_view kRecordV2 = "ProjectEdit_v2";

const Logger& logger() {
  static const Logger instance("ProjectEdit_v2");
  return instance;
}

// Ends the step for an edit whose balance stays as it is; such a row counts as one step, like a
// converted one.
void raiseVersionOnly(Connection& connection, std::int64_t id) {
  connection.execute("UPDATE \"projectEdits\" SET \"dataVersion\" = 3 WHERE \"id\" = ?", id);
}

}  // namespace

void ProjectEdit_v2::upgrade(Connection& connection) const {
  if (dataVersion != ProjectEditDataVersion::v2) return;
  if (contextType != "libRAW") return raiseVersionOnly(connection, id);
  auto importItemId = connection.fetchOne<std::int64_t>(
      "SELECT \"importItemId\" FROM \"projectImages\" WHERE \"id\" = ?", projectImageId);
  if (!importItemId) return raiseVersionOnly(connection, id);
  // An item with available colour matrices had its balance kept in kelvin
  // already.
  auto metadataText = connection.fetchOne<std::optional<std::string>>(
      "SELECT \"pipelineImageMetadata\" FROM \"importItems\" WHERE \"id\" = ? AND \"availableColorMatrices\" IS NULL"
      " LIMIT 1",
      *importItemId);
  // Stays empty in two cases: the query found no row, or it found one whose column is NULL, which
  // `readColumn` turns into none.
  std::optional<ImageRenderingMetadata> metadata;
  if (metadataText)
    metadata = dataMigrations::readColumn("importItems.pipelineImageMetadata", *metadataText,
                                          [](std::string_view text) { return decodeColumnJSON<ImageRenderingMetadata>(text); });
  if (!metadata || !metadata->libRAW || !defaultTemperature || !defaultTint) return raiseVersionOnly(connection, id);

  const LibRAWRenderingMetadata& camera = *metadata->libRAW;
  const double oldDefaultTemperature = *defaultTemperature, oldDefaultTint = *defaultTint;
  // A missing current value stands for the default, so after the conversion the edit stores that
  // value explicitly.
  const double oldTemperature = temperature.value_or(oldDefaultTemperature);
  const double oldTint = tint.value_or(oldDefaultTint);
  auto defaults = kelvinFromLibRAW(oldDefaultTemperature, oldDefaultTint, camera);
  auto current = kelvinFromLibRAW(oldTemperature, oldTint, camera);
  // Defaults and current values are converted together or not at all; otherwise one row would mix
  // LibRaw units with kelvin.
  if (!defaults || !current) {
    dataMigrations::reportMigrationError(
        kRecordV2, id,
        "the LibRaw balance has no kelvin equivalent for this camera (its matrix cannot be inverted or a D65 gain "
        "is zero); it is kept as it is");
    return raiseVersionOnly(connection, id);
  }
  logger().info("ProjectEdit(%ld) convert LibRAW to kelvin default:\n  Old %f %f\n  New %f %f", static_cast<long>(id),
                oldDefaultTemperature, oldDefaultTint, defaults->temperature, defaults->tint);
  logger().info("ProjectEdit(%ld) convert LibRAW to kelvin current:\n  Old %f %f\n  New %f %f", static_cast<long>(id),
                oldTemperature, oldTint, current->temperature, current->tint);
  // The version rises in the same statement as the values. Kelvin numbers left at version 2 would
  // be taken for LibRaw units and converted again by the next run.
  connection.execute(
      "UPDATE \"projectEdits\" SET \"dataVersion\" = 3, \"defaultTemperature\" = ?, \"defaultTint\" = ?,"
      " \"balanceTemperature\" = ?, \"balanceTint\" = ? WHERE \"id\" = ?",
      defaults->temperature, defaults->tint, current->temperature, current->tint, id);
}

void ProjectEdit_v2::upgradeAll(Connection& connection, const DataMigrationProgress& progress) {
  std::int64_t after = 0;
  while (true) {
    auto rows = Select<ProjectEdit_v2>::all()
                    .where("\"id\" > ?", after)
                    .orderBy("\"id\"")
                    .limit(dataMigrations::kSliceSize)
                    .fetchAll(connection);
    if (rows.empty()) return;
    for (const auto& row : rows) {
      // Set before the row is tried, so that a damaged row, which stays at version 2, is not
      // fetched again in this walk.
      after = row.id;
      checkCancellation();
      try {
        row.upgrade(connection);
        progress(1);
      } catch (const dataMigrations::UnreadableRow& error) {
        dataMigrations::reportMigrationError(kRecordV2, row.id, error.description);
        // Two steps, against three in `ProjectEdit_v1` and four in `ProjectEdit_v0`: one fewer for
        // each version the row has already passed.
        progress(2);
      }
    }
  }
}

}  // namespace pelora
