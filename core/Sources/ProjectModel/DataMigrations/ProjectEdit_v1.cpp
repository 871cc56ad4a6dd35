#include "ProjectModel/DataMigrations/ProjectEdit_v1.h"

#include "BalanceModel/BalanceContext.h"
#include "BalanceModel/BalanceValues.h"
#include "Concurrency/Cancellation.h"
#include "Database/DatabaseError.h"
#include "Database/JSONColumn.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/DataMigrations/MigrationSupport.h"
#include "ProjectModel/Editing/ComponentColumns.h"

namespace pelora {

namespace {

constexpr std::string_view kRecordV1 = "ProjectEdit_v1";

// The resolved photo of a project item. Its stored data is read in the
// statement (the edit components by SQL functions, whose failures come back
// as SQLite's generic error) and in the row decoding; either failing means
// the photo's data does not read.
std::optional<ResolvedPhoto> resolvedPhoto(Connection& connection, std::int64_t projectItemId) {
  try {
    return ResolvedPhotoRequest{projectItemId}.fetch(connection);
  } catch (const DecodingError& error) {
    throw dataMigrations::UnreadableRow(dataMigrations::describeUnreadable("the photo", error));
  } catch (const RowDecodingError& error) {
    throw dataMigrations::UnreadableRow(std::string("the photo does not read: ") + error.what());
  } catch (const ColumnDecodingError& error) {
    throw dataMigrations::UnreadableRow(std::string("the photo does not read: ") + error.what());
  } catch (const DatabaseError& error) {
    if (error.resultCode() != 1 /* SQLITE_ERROR */) throw;
    throw dataMigrations::UnreadableRow("the photo's edit does not read: " + error.message());
  }
}

}  // namespace

ProjectEdit_v1::Outcome ProjectEdit_v1::upgrade(Connection& connection) const {
  if (dataVersion != ProjectEditDataVersion::v1) return Outcome::upgraded;
  auto input = dataMigrations::readColumn("editsInputType", inputType, [](std::string_view text) {
    return decodeColumnJSON<PipelineInputType>(text);
  });

  auto image = connection.fetchOne<std::tuple<std::int64_t, std::optional<std::int64_t>>>(
      "SELECT pi.\"projectItemId\", ii.\"dataVersion\" FROM \"projectImages\" pi"
      " LEFT JOIN \"importItems\" ii ON ii.\"id\" = pi.\"importItemId\" WHERE pi.\"id\" = ?",
      projectImageId);
  // The import-item step gives the edits of its photo their input type; an
  // edit raised before that would never receive its balance.
  if (image && std::get<1>(*image) == *enumRawValue(ImportItemDataVersion::v0)) return Outcome::waiting;

  std::optional<ResolvedPhoto> photo;
  if (image) photo = resolvedPhoto(connection, std::get<0>(*image));
  if (photo && photo->pipelineImageMetadata && input) {
    auto descriptor = PipelineDescriptor::make(*input, std::nullopt);
    auto config = photo->pipelineImageMetadata->renderingConfig(std::nullopt);
    std::optional<BalanceContext> context;
    try {
      context = BalanceContext::make(descriptor->inputType(), config);
    } catch (const MissingImageRenderingConfigForInputType& error) {
      // One photo without its decoder's part keeps its balance as it is
      // rather than failing every other edit's upgrade.
      dataMigrations::reportMigrationError(kRecordV1, id, error.what());
    }
    if (context) {
      BalanceValues values = BalanceValues::read(photo->edits(), *context);
      const bool kelvinAlready = context->type() == BalanceContextType::libRAW;
      SQLAssignments assignments{
          assign("dataVersion", SQLFragment::value(DatabaseValue(std::int64_t{kelvinAlready ? 3 : 2})))};
      assignments += ProjectEdit::Updates::setBalanceContext(context);
      assignments += ProjectEdit::Updates::setBalanceValues(values);
      execute(connection, updateStatement("projectEdits", assignments,
                                          "\"id\" = " + SQLFragment::value(DatabaseValue(id))));
      return kelvinAlready ? Outcome::upgradedToVersion3 : Outcome::upgraded;
    }
  }
  connection.execute("UPDATE \"projectEdits\" SET \"dataVersion\" = 2 WHERE \"id\" = ?", id);
  return Outcome::upgraded;
}

void ProjectEdit_v1::upgradeAll(Connection& connection, const DataMigrationProgress& progress) {
  std::int64_t after = 0;
  while (true) {
    auto rows = Select<ProjectEdit_v1>::all()
                    .where("\"id\" > ?", after)
                    .orderBy("\"id\"")
                    .limit(dataMigrations::kSliceSize)
                    .fetchAll(connection);
    if (rows.empty()) return;
    for (const auto& row : rows) {
      after = row.id;
      checkCancellation();
      try {
        switch (row.upgrade(connection)) {
          case Outcome::upgraded: progress(1); break;
          case Outcome::upgradedToVersion3:
            progress(1);
            progress(1);
            break;
          case Outcome::waiting: break;
        }
      } catch (const dataMigrations::UnreadableRow& error) {
        dataMigrations::reportMigrationError(kRecordV1, row.id, error.description);
        progress(3);
      }
    }
  }
}

}  // namespace pelora
