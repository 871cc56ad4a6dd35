/*
 * Writes and looks up lookup-table files in a project under their file name. upsertImportedLUT
 * gathers the bookmark and bytes first and only then runs a single upsert, whose column list,
 * parameters and RETURNING list all come from the same table description. findImportedLUT matches
 * on the same key, the last path component, so both must derive it alike.
 */
#include "ProjectModel/ImportedLUT.h"

#include "FileEnumeration/FileOperations.h"
#include "URL/URL.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

std::string returningColumns() {
  std::string out;
  for (const auto& column : TableColumns<ImportedLUT>::allColumns()) {
    if (!out.empty()) out += ", ";
    out += quoteIdentifier(column);
  }
  return out;
}

}  // namespace

ImportedLUT upsertImportedLUT(Connection& connection, const URL& url, const std::optional<ParsedColorCube>& cube) {
  BookmarkedURL bookmark(url);
  Data bytes = bookmark.withResolvedUrl([](const URL& resolved) { return readFileContents(resolved.path(), lookupTableByteLimit); });

  ImportedLUT::Draft row;
  // Without a cube these three fields stay empty, and the update then clears any cube an earlier
  // row held, so new bytes are not paired with an old cube.
  if (cube) {
    row.cubeTitle = cube->title;
    row.cubeDimension = cube->cubeDimension;
    row.cubeData = cube->cubeData;
  }
  // For ".../Film.cube" the key is "Film.cube" and the name "Film".
  row.key = url.lastPathComponent();
  row.name = url.deletingPathExtension().lastPathComponent();
  row.sourceContentType = ContentType(cubeContentType());
  row.sourceData = std::move(bytes);
  row.sourceURL = std::move(bookmark);

  static const std::string sql = [] {
    std::string columns;
    std::string parameters;
    std::string updates;
    for (const auto& column : TableColumns<ImportedLUT>::allColumns()) {
      if (!columns.empty()) {
        columns += ", ";
        parameters += ", ";
      }
      columns += quoteIdentifier(column);
      parameters += "?";
      if (column == "id" || column == "key") continue;
      if (!updates.empty()) updates += ", ";
      updates += quoteIdentifier(column) + " = excluded." + quoteIdentifier(column);
    }
    return "INSERT INTO \"importedLUTs\" (" + columns + ") VALUES (" + parameters + ") ON CONFLICT (\"key\") DO UPDATE SET " +
           updates + " RETURNING " + returningColumns();
  }();
  auto statement = connection.cachedStatement(sql);
  bindColumns(*statement, 1, row);
  statement->step();
  RowReader reader(*statement);
  // Decoded before the next step, since SQLite keeps a row's values readable only until then.
  ImportedLUT stored = reader.decodeRow<ImportedLUT>();
  // Run the statement to its end so that the write completes.
  while (statement->step()) {
  }
  return stored;
}

std::optional<ImportedLUT> findImportedLUT(Connection& connection, const URL& url) {
  return Select<ImportedLUT>::all().where("\"key\" = ?", url.lastPathComponent()).limit(1).fetchOne(connection);
}

}  // namespace pelora
