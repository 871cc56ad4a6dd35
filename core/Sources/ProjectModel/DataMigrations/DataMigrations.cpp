#include "ProjectModel/DataMigrations/DataMigrations.h"

#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {

DataMigrationUnavailable::DataMigrationUnavailable(std::int64_t pendingSteps)
    : pendingSteps(pendingSteps),
      description_("The project's data was written by an older version in a form this version cannot upgrade yet (" +
                   std::to_string(pendingSteps) + " pending steps).") {}

PendingDataMigrationsCount::Value PendingDataMigrationsCount::fetch(Connection& connection) const {
  return ImportItem::countPendingMigrations(connection) + ProjectEdit::countPendingMigrations(connection) +
         ProjectLook::countPendingMigrations(connection);
}

AsyncStream<SchemaDataMigrator::Update> runDataMigrations(const Database& writer) {
  auto pending = writer.read([](Connection& connection) { return PendingDataMigrationsCount{}.fetch(connection); });
  auto [stream, continuation] = AsyncStream<SchemaDataMigrator::Update>::makeStream();
  if (pending == 0)
    continuation.finish();
  else
    continuation.finish(std::make_exception_ptr(DataMigrationUnavailable(pending)));
  return std::move(stream);
}

}  // namespace pelora
