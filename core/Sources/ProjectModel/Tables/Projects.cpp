/*
 * Writes the project's own row and the record of which app versions opened its database. Both are
 * upserts whose column lists come from the table descriptions, so a new column needs no change to
 * the SQL here. Each text is built once per process and its statement is cached by the connection.
 * Names, placeholders and bound values must follow the same column order.
 */
#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ProjectModel/Project.h"

namespace pelora {

namespace {

std::string joinedColumns(const std::vector<std::string>& columns, std::string_view prefix = {}) {
  std::string out;
  for (const auto& column : columns) {
    if (!out.empty()) out += ", ";
    out += std::string(prefix) + quoteIdentifier(column);
  }
  return out;
}

// For 3 this gives "?, ?, ?", one placeholder for each column that joinedColumns lists.
std::string parameters(std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

Project newProjectRow(const std::string& name, const std::optional<ProjectTemplate>& projectTemplate) {
  Project row;
  // The fixed id makes the table hold a single project: a second insert conflicts with the first
  // and turns into an update.
  row.id = 1;
  row.uuid = dependency<UUIDGenerator>()();
  row.name = name;
  row.createdAt = Date::now();
  if (!projectTemplate) return row;
  const ProjectTemplate& t = *projectTemplate;
  // False for every field when the template lists no default filter fields.
  auto names = [&](FilterField field) { return t.defaultFilterFields && t.defaultFilterFields->contains(field); };
  NavConfig& nav = row.navConfig;
  // A default-constructed value is enough to make the filter present; a field the template does
  // not name leaves its filter unset.
  if (names(FilterField::captureDate)) nav.captureDateFilter.emplace();
  if (names(FilterField::fileType)) nav.fileTypeFilter.emplace();
  if (names(FilterField::camera)) nav.cameraFilter.emplace();
  if (names(FilterField::lens)) nav.lensFilter.emplace();
  if (names(FilterField::group)) nav.groupFilter.emplace();
  nav.sortOrder = t.defaultSortOrder;
  nav.sortInvert = t.defaultSortInvert.value_or(false);
  row.viewSettings.canvasColor = t.defaultCanvasColor;
  row.viewSettings.gridColumnCount = t.defaultGridColumns;
  return row;
}

}  // namespace

// The template, the new UUID and the creation date count only when the row is first inserted. On a
// later call the stored ones stay and only the name changes, which is why the row is read back
// instead of returning the one built here.
Project upsertProject(Connection& connection, const std::string& name,
                      const std::optional<ProjectTemplate>& projectTemplate) {
  static const std::string sql = [] {
    const auto& columns = TableColumns<Project>::allColumns();
    return R"(INSERT INTO "projects" ()" + joinedColumns(columns) + ") VALUES (" + parameters(columns.size()) +
           R"() ON CONFLICT ("id") DO UPDATE SET "name" = excluded."name" WHERE "id" = 1 RETURNING )" +
           joinedColumns(columns);
  }();
  Project row = newProjectRow(name, projectTemplate);
  auto statement = connection.cachedStatement(sql);
  bindColumns(*statement, 1, row);
  statement->step();
  RowReader reader(*statement);
  // The row must be decoded before the next step, which moves the statement off it.
  Project stored = reader.decodeRow<Project>();
  // Runs the statement to its end, so that it is not left pending on the connection.
  while (statement->step()) {
  }
  return stored;
}

// There is one row per pair of channel and version. Opening again with the same pair replaces the
// policy and the time, and an absent policy overwrites a stored one.
void ProjectDatabaseHistory::record(Connection& connection, ReleaseChannel channel, const ReleaseVersion& version,
                                    const std::optional<ProjectOpenPolicy>& openPolicy, Date openedAt) {
  static const std::string sql = [] {
    const auto& columns = TableColumns<ProjectDatabaseHistory>::allColumns();
    return R"(INSERT INTO "projectDatabaseHistory" ()" + joinedColumns(columns) + ") VALUES (" +
           parameters(columns.size()) +
           R"() ON CONFLICT ("channel", "version") DO UPDATE SET "openPolicy" = excluded."openPolicy", )"
           R"("lastOpenedAt" = excluded."lastOpenedAt")";
  }();
  auto statement = connection.cachedStatement(sql);
  bindColumns(*statement, 1,
              ProjectDatabaseHistory{.channel = channel, .version = version, .openPolicy = openPolicy,
                                     .lastOpenedAt = openedAt});
  statement->execute();
}

}  // namespace pelora
