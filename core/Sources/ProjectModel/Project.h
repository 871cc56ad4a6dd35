// The project's own row (`projects`, always id 1) and the history of the
// builds that opened the database (`projectDatabaseHistory`).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "Coding/Date.h"
#include "Coding/UUID.h"
#include "DatabaseTables/TableStatements.h"
#include "DistributionClient/ProjectOpenPolicy.h"
#include "DistributionClient/ReleaseChannel.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/StoredValues.h"
#include "SettingsModel/ProjectTemplate.h"

namespace pelora {

class Connection;
template <class Key>
struct ProjectRow;

// Creates the project row (id 1) of a new database from `projectTemplate`, or
// renames the existing row, which keeps everything else; one INSERT ... ON
// CONFLICT DO UPDATE ... RETURNING. Answers the row as stored. A new row
// takes its uuid from the registry's generator and the system clock's time;
// its filters hold an empty set exactly for the template's default filter
// fields (the rating filter is always absent).
ProjectRow<RowKey> upsertProject(Connection& connection, const std::string& name,
                                 const std::optional<ProjectTemplate>& projectTemplate);

// The table of 22 columns: six plain ones, the ten of `navConfig`, the six of
// `viewSettings`. Every statement built from it is confined to the row with
// id 1 (its default scope). JSON: one key per field, absent optionals left out.
template <class Key>
struct ProjectRow {
  Key id{};
  UUID uuid = UUID::random();
  std::string name;
  Date createdAt = Date::now();
  // The export preset last chosen, by its id in the settings database.
  std::optional<UUID> currentExportPresetId;
  // The projectItems row shown as the project's cover.
  std::optional<std::int64_t> coverItemId;
  NavConfig navConfig;
  ViewSettings viewSettings;

  using Draft = ProjectRow<DraftKey>;
  static constexpr std::string_view tableName = "projects";
  // The one-element list (1) the default scope keeps `id` in.
  static constexpr std::string_view defaultScope = "\"id\" IN (1)";
  static constexpr auto tableColumns() {
    using R = ProjectRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("uuid", &R::uuid).defaulted(),
                      column("name", &R::name),
                      column("createdAt", &R::createdAt).defaulted(),
                      column("currentExportPresetId", &R::currentExportPresetId),
                      column("coverItemId", &R::coverItemId),
                      columnGroup("navConfig", &R::navConfig).defaulted(),
                      columnGroup("viewSettings", &R::viewSettings).defaulted()};
  }
  template <class Record = ProjectRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ProjectRow&) const = default;

  // The statement through which features read the project row, often
  // narrowed to one group (`selecting(&Project::navConfig)`): the table
  // filtered to the rows whose id is in the list (1). Built once, on first
  // use; a database without a project row yields no row.
  static const auto& current() {
    static const Select<ProjectRow> statement = Select<ProjectRow>::all().where("\"id\" IN (1)");
    return statement;
  }

  static ProjectRow<RowKey> upsert(Connection& connection, const std::string& name,
                                   const std::optional<ProjectTemplate>& projectTemplate) {
    return upsertProject(connection, name, projectTemplate);
  }
};
using Project = ProjectRow<RowKey>;

// One row per release channel and version that ever opened the database.
struct ProjectDatabaseHistory {
  ReleaseChannel channel = ReleaseChannel::dev;
  ReleaseVersion version;
  // The policy that was applied on that opening.
  std::optional<ProjectOpenPolicy> openPolicy;
  Date lastOpenedAt;

  static constexpr std::string_view tableName = "projectDatabaseHistory";
  // The column list and the statement below are templates, so that only the
  // units that use them build them (as PELORA_FIELDS does for field lists).
  template <class R = ProjectDatabaseHistory>
  static constexpr auto tableColumns() {
    return std::tuple{column("channel", &R::channel), column("version", &R::version),
                      column("openPolicy", &R::openPolicy).json(), column("lastOpenedAt", &R::lastOpenedAt)};
  }
  bool operator==(const ProjectDatabaseHistory&) const = default;

  // The most recent opening (the greatest `lastOpenedAt`; of equal ones, the
  // row inserted last); no row on an empty table.
  template <class Record = ProjectDatabaseHistory>
  static const auto& latest() {
    static const Select<Record> statement =
        Select<Record>::all().orderBy(R"("lastOpenedAt" DESC, "rowid" DESC)").limit(1);
    return statement;
  }
  // Notes that the build (`channel`, `version`) opened the database: a new
  // row, or the build's row with the new policy (NULL when absent) and date.
  static void record(Connection& connection, ReleaseChannel channel, const ReleaseVersion& version,
                     const std::optional<ProjectOpenPolicy>& openPolicy, Date openedAt);
};

}  // namespace pelora
