#include "SettingsModel/ExportConfiguration.h"

#include "DatabaseTables/TableStatements.h"
#include "Dependencies/Dependencies.h"
#include "ExportSettingsModel/ExportPathResolver.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

std::string idParameters(std::size_t count, int first) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) list += ", ";
    list += "?" + std::to_string(first + static_cast<int>(i));
  }
  return list;
}

}  // namespace

std::optional<RootURL> ExportConfiguration::rootURL() const {
  if (pathBinding) return pathBinding->currentUrl;
  if (pathRegistration) return pathRegistration->originalUrl;
  return std::nullopt;
}

std::optional<URL> ExportConfiguration::rootURL(const std::optional<RootURL>& defaultRoot) const {
  auto root = rootURL();
  if (!root) root = defaultRoot;
  if (!root) return std::nullopt;
  return root->url();
}

std::optional<URL> ExportConfiguration::exportFolderURL(const std::optional<RootURL>& defaultRoot,
                                                        const ExportBatchContext& batch) const {
  auto root = rootURL();
  if (!root) root = defaultRoot;
  if (!root) return std::nullopt;
  RootURL folder = *root;
  for (const auto& name :
       ExportPathResolver::fixedDirectoryComponents(exportSettings(exportPreset).pathTemplate.rawValue, batch))
    folder = folder.appendingDirectory(name);
  return folder.url();
}

std::vector<ExportConfiguration> ExportConfiguration::query(Connection& connection, const MachineID& machineId,
                                                            const std::optional<std::vector<ExportPreset::ID>>& ids) {
  // The machine condition belongs to the join: a preset whose folder is not
  // bound here still yields its row, and the binding's uniqueness per
  // registration and machine keeps it to one row per preset.
  std::string sql = "SELECT " + Selection<ExportPreset>::columnsOf("exportPresets").sql() + ", " +
                    Selection<PathRegistration>::columnsOf("pathRegistrations").sql() + ", " +
                    Selection<PathBinding>::columnsOf("pathBindings").sql() +
                    " FROM \"exportPresets\""
                    " LEFT JOIN \"pathRegistrations\""
                    " ON \"exportPresets\".\"rootPathRegistrationId\" = \"pathRegistrations\".\"id\""
                    " LEFT JOIN \"pathBindings\" ON \"pathRegistrations\".\"id\" = \"pathBindings\".\"pathRegistrationId\""
                    " AND \"pathBindings\".\"machineId\" = ?1";
  if (ids) sql += " WHERE \"exportPresets\".\"id\" IN (" + idParameters(ids->size(), 2) + ")";
  auto statement = connection.cachedStatement(sql);
  statement->bind(1, machineId);
  if (ids)
    for (std::size_t i = 0; i < ids->size(); ++i) statement->bind(static_cast<int>(i) + 2, (*ids)[i]);
  RowReader row(*statement);
  std::vector<ExportConfiguration> configurations;
  while (statement->step()) {
    auto [preset, registration, binding] =
        row.decodeRow<std::tuple<ExportPreset, std::optional<PathRegistration>, std::optional<PathBinding>>>();
    configurations.push_back({std::move(preset), std::move(registration), std::move(binding)});
  }
  return configurations;
}

std::vector<ExportConfiguration> ExportConfiguration::query(Connection& connection,
                                                            const std::optional<std::vector<ExportPreset::ID>>& ids) {
  return query(connection, dependency<DistibutionClient>().machineID(), ids);
}

ExportConfigurationRequest::ExportConfigurationRequest(ExportPreset::ID presetId)
    : presetId(std::move(presetId)), machineId(dependency<DistibutionClient>().machineID()) {}

ExportConfigurationRequest::Value ExportConfigurationRequest::fetch(Connection& connection) const {
  auto rows = ExportConfiguration::query(connection, machineId, std::vector<ExportPreset::ID>{presetId});
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

ExportConfigurations::ExportConfigurations() : machineId(dependency<DistibutionClient>().machineID()) {}

ExportSettings exportSettings(const ExportPreset& preset) {
  return {.format = preset.formatSettings.value_or(ExportFormat::defaultValue()),
          .pathTemplate = preset.relativePathTemplate.value_or(ExportPathTemplate::defaultValue()),
          .collisionStrategy = preset.collisionStrategy.value_or(CollisionStrategy::autoSuffix),
          .presetName = preset.name};
}

std::string formatSummary(const ExportPreset& preset) { return exportSettings(preset).format.summary(); }

std::string uniquePresetName(std::string_view base, const std::set<std::string>& existing) {
  std::set<std::string> names;
  for (const auto& name : existing) names.insert(nfcNormalized(name));
  if (!names.contains(nfcNormalized(base))) return std::string(base);
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = std::string(base) + " " + std::to_string(n);
    if (!names.contains(nfcNormalized(candidate))) return candidate;
  }
}

ExportPreset createExportPreset(Connection& connection, std::string_view baseName) {
  auto names = connection.fetchAll<std::string>("SELECT \"exportPresets\".\"name\" FROM \"exportPresets\"");
  std::string name = uniquePresetName(baseName, {names.begin(), names.end()});
  return insertReturning(connection, ExportPreset::Draft{.id = std::nullopt,
                                                         .name = std::move(name),
                                                         .relativePathTemplate = std::nullopt,
                                                         .rootPathRegistrationId = std::nullopt,
                                                         .collisionStrategy = std::nullopt,
                                                         .formatSettings = std::nullopt});
}

void setExportPresetRootFolder(Connection& connection, const std::optional<RootURL>& folder,
                               const ExportPreset& preset) {
  if (!folder) {
    connection.execute("UPDATE \"exportPresets\" SET \"rootPathRegistrationId\" = NULL WHERE \"id\" IN (?)",
                       preset.id);
  } else {
    if (preset.rootPathRegistrationId) {
      auto registration = Select<PathRegistration>::all()
                              .where("\"id\" IN (?)", *preset.rootPathRegistrationId)
                              .limit(1)
                              .fetchOne(connection);
      if (registration) {
        auto binding = localBinding(connection, registration->id);
        const RootURL& current = binding ? binding->currentUrl : registration->originalUrl;
        if (canonicallyEqual(current.path(), folder->path())) return;
      }
    }
    auto [registration, binding] = registerPath(connection, *folder);
    connection.execute("UPDATE \"exportPresets\" SET \"rootPathRegistrationId\" = ? WHERE \"id\" IN (?)",
                       registration.id, preset.id);
  }
  if (preset.rootPathRegistrationId) deleteIfUnreferenced(connection, *preset.rootPathRegistrationId);
}

void deleteExportPreset(Connection& connection, const ExportPreset& preset) {
  connection.execute("DELETE FROM \"exportPresets\" WHERE \"id\" IN (?)", preset.id);
  if (preset.rootPathRegistrationId) deleteIfUnreferenced(connection, *preset.rootPathRegistrationId);
}

void createDefaultExportPresetsIfNeeded(Connection& connection) {
  auto count = connection.fetchOne<std::int64_t>("SELECT count(*) FROM \"exportPresets\"");
  if (count && *count != 0) return;
  using F = ExportFormat;
  auto preset = [](std::string name, std::string pathTemplate, F format) {
    return ExportPreset::Draft{.id = std::nullopt,
                               .name = std::move(name),
                               .relativePathTemplate = ExportPathTemplate{std::move(pathTemplate)},
                               .rootPathRegistrationId = std::nullopt,
                               .collisionStrategy = CollisionStrategy::autoSuffix,
                               .formatSettings = std::move(format)};
  };
  const ExportPreset::Draft rows[] = {
      preset("Archival", "{preset}/{filename}.{ext}", {F::ColorSpace::sRGB, F::JPGFormat{1.0}, F::FullSize{}}),
      preset("Social", "{preset}/{filename}-{seq}.{ext}",
             {F::ColorSpace::sRGB, F::PNGFormat{ExportPixelFormat::rgba8, PNGCompressionFilter::adaptive},
              F::ShortEdge{1080}}),
      preset("Web", "{preset}/{filename}-{seq}.{ext}", {F::ColorSpace::sRGB, F::JPGFormat{0.95}, F::LongEdge{3000}}),
  };
  const auto& columns = TableColumns<ExportPreset::Draft>::allColumns();
  std::string sql = "INSERT INTO \"exportPresets\" (";
  for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + quoteIdentifier(columns[i]);
  sql += ") VALUES ";
  for (std::size_t r = 0; r < std::size(rows); ++r) {
    if (r) sql += ", ";
    sql += "(" + idParameters(columns.size(), static_cast<int>(1 + r * columns.size())) + ")";
  }
  auto statement = connection.cachedStatement(sql);
  int index = 1;
  for (const auto& draft : rows) index = bindColumns(*statement, index, draft);
  statement->execute();
}

}  // namespace pelora
