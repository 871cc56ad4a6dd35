#include "ProjectModel/ImportedLUT.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "URL/FileError.h"
#include "URL/URL.h"

namespace pelora {

namespace {

Data readWholeFile(const URL& url) {
  std::string path = url.path();
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw FileError::fromErrno(errno, path);
  Data bytes;
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(descriptor);
      throw FileError::fromErrno(error, path);
    }
    if (count == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + count);
  }
  ::close(descriptor);
  return bytes;
}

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
  Data bytes = bookmark.withResolvedUrl([](const URL& resolved) { return readWholeFile(resolved); });

  ImportedLUT::Draft row;
  if (cube) {
    row.cubeTitle = cube->title;
    row.cubeDimension = cube->cubeDimension;
    row.cubeData = cube->cubeData;
  }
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
