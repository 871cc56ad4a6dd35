/*
 * Seeds a project with the looks bundled as resources and finds bundled lookup tables by file
 * name. Seeding first counts the project's looks; if there are none, it reads the documents, turns
 * them into drafts and inserts them with one statement. The order of the entries carries meaning,
 * as it sets positions and shortcuts.
 */
#include "ProjectStorageFeature/DefaultLooks.h"

#include <filesystem>

#include "ColorCubeSource/ColorCubeSource.h"
#include "DatabaseTables/TableStatements.h"
#include "Logging/Logger.h"
#include "ApplicationResources/ApplicationResources.h"

namespace pelora {

namespace {

const Logger& defaultLooksLogger() {
  static const Logger instance("ProjectStorage");
  return instance;
}

std::filesystem::path resourcesFolder() { return ApplicationResources::moduleResources("ProjectStorageFeature") / "Resources"; }

URL resourceURL(std::string_view fileName) {
  return URL::fileURL((resourcesFolder() / std::string(fileName)).string(), false);
}

// Shared by the entries below, which pick tables by index, and by bundledLUTURL, so a reordering
// here must be followed there.
constexpr std::string_view kLookupTables[] = {"Vududoz_LogC3.cube", "Vivu_DWG.cube"};

}  // namespace

const std::vector<DefaultLookEntry>& defaultLookEntries() {
  // Only the first nine get a shortcut: Avila is at position 0 with the first one, while Vududoz,
  // at position 11, has none. The name is also the document's file name.
  static const std::vector<DefaultLookEntry> entries{
      {"Avila", std::nullopt},   {"Chronostasis", std::nullopt}, {"Lila", std::nullopt},
      {"Gambar", std::nullopt},  {"Solaris", std::nullopt},      {"Pelora Standard", std::nullopt},
      {"Theia", std::nullopt},   {"Sero", std::nullopt},         {"Verra", std::nullopt},
      {"Forma", std::nullopt},   {"Lucera", std::nullopt},       {"Vududoz", kLookupTables[0]},
      {"Vivu", kLookupTables[1]}, {"Ringan", std::nullopt},
  };
  return entries;
}

LookDocument bundledLookDocument(std::string_view name) {
  return LookDocument::read(resourceURL(std::string(name) + ".peloralook"));
}

ProjectLook::Draft makeDefaultLook(std::string_view name, std::optional<std::string_view> lookupTable,
                                   std::int64_t projectId) {
  defaultLooksLogger().info("Creating default look from file: %s", std::string(name).c_str());
  LookDocument document = bundledLookDocument(name);
  if (lookupTable) {
    defaultLooksLogger().info("Setting up LUT: %s", std::string(*lookupTable).c_str());
    // Must come before resolvedLook, so that the resolved fields point at the bundled table. A
    // document without formations is left as it is.
    if (document.formations)
      document.formations->usingLUT.colorCube.value.source = ColorCubeSource::sourceURL(resourceURL(*lookupTable));
  }
  ResolvedLook look = document.resolvedLook();
  ProjectLook::Draft draft;
  draft.projectId = projectId;
  draft.dataVersion = ProjectLook::DataVersion::v1;
  draft.name = std::string(name);
  // Provisional: insertDefaultLooks replaces it with the look's index.
  draft.position = 0;
  draft.editVersion = EditVersion{};
  draft.lookComponentFields = LookComponentFields{look.formationType, look.formations, look.graph};
  return draft;
}

void insertDefaultLooks(Connection& connection, std::int64_t projectId) {
  static constexpr LookShortcut shortcuts[] = {LookShortcut::one,  LookShortcut::two,   LookShortcut::three,
                                               LookShortcut::four, LookShortcut::five,  LookShortcut::six,
                                               LookShortcut::seven, LookShortcut::eight, LookShortcut::nine};
  std::vector<ProjectLook::Draft> drafts;
  for (const auto& entry : defaultLookEntries()) drafts.push_back(makeDefaultLook(entry.name, entry.lookupTable, projectId));
  for (std::size_t index = 0; index < drafts.size(); ++index) {
    if (index < std::size(shortcuts)) drafts[index].shortcut = shortcuts[index];
    drafts[index].position = static_cast<double>(index);
  }

  const auto& columns = TableColumns<ProjectLook::Draft>::allColumns();
  // One placeholder per column: three columns give "(?, ?, ?)".
  std::string row = "(";
  for (std::size_t i = 0; i < columns.size(); ++i) row += i ? ", ?" : "?";
  row += ")";
  std::string sql = "INSERT INTO \"projectLooks\" (" + detail::quotedColumnList(columns) + ") VALUES ";
  // All looks go into one statement, so they are inserted together or not at all.
  for (std::size_t i = 0; i < drafts.size(); ++i) sql += (i ? ", " : "") + row;
  auto statement = connection.cachedStatement(sql);
  // SQL parameters count from 1, and bindColumns returns the next free index: with three columns
  // the first look takes 1 to 3 and the second starts at 4. Values must be bound in the column
  // order used above.
  int index = 1;
  for (const auto& draft : drafts) index = bindColumns(*statement, index, draft);
  statement->execute();
}

void seedDefaultLooksIfNeeded(Connection& connection, std::int64_t projectId) {
  auto count = connection.fetchOne<std::int64_t>("SELECT count(*) FROM \"projectLooks\" WHERE \"projectId\" = ?",
                                                 projectId);
  // A single remaining look is enough to leave the project alone; one whose looks were all removed
  // is seeded again when this runs.
  if (!count || *count == 0) insertDefaultLooks(connection, projectId);
}

std::optional<URL> bundledLUTURL(const URL& location) {
  // Only the last path component counts, so a table's name matches whatever folder the location
  // gives. The comparison is exact, including case.
  const std::string name = location.lastPathComponent();
  for (auto table : kLookupTables) {
    if (name != table) continue;
    auto path = resourcesFolder() / std::string(table);
    // A known name whose file is absent gives none, just like an unknown name.
    if (!std::filesystem::exists(path)) return std::nullopt;
    return URL::fileURL(path.string(), false);
  }
  return std::nullopt;
}

}  // namespace pelora
