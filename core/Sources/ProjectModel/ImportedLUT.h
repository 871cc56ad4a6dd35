// The colour lookup tables imported into a project (`importedLUTs`, created
// as "importedLuts": the database compares table names without case): the
// source file's bytes as read, its bookmark, and optionally the table
// already parsed into a colour cube.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BaseModel/ContentType.h"
#include "BookmarkedURL/BookmarkedURL.h"
#include "Coding/Coding.h"
#include "Coding/Data.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/StoredValues.h"

namespace pelora {

class Connection;
class URL;

// `key` is unique. JSON: one key per field, bytes as Base64, the five
// optionals left out when absent.
template <class Key>
struct ImportedLUTRow {
  Key id{};
  std::optional<std::string> cubeTitle;
  std::optional<std::int64_t> cubeDimension;
  std::optional<Data> cubeData;
  std::string key;
  std::string name;
  std::optional<ContentType> sourceContentType;
  Data sourceData;
  std::optional<BookmarkedURL> sourceURL;

  // The parsed cube the row holds: title, data and dimension when all three
  // are present, else nothing.
  std::optional<ParsedColorCube> parsedColorCube() const {
    if (!cubeTitle || !cubeData || !cubeDimension) return std::nullopt;
    return ParsedColorCube{*cubeTitle, *cubeData, *cubeDimension};
  }

  using Draft = ImportedLUTRow<DraftKey>;
  static constexpr std::string_view tableName = "importedLUTs";
  static constexpr auto tableColumns() {
    using R = ImportedLUTRow;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("cubeTitle", &R::cubeTitle),
                      column("cubeDimension", &R::cubeDimension),
                      column("cubeData", &R::cubeData),
                      column("key", &R::key),
                      column("name", &R::name),
                      column("sourceContentType", &R::sourceContentType),
                      column("sourceData", &R::sourceData),
                      column("sourceURL", &R::sourceURL).json()};
  }
  template <class Record = ImportedLUTRow>
  static constexpr auto codingFields() { return codingFieldsFromColumns<Record>(); }
  bool operator==(const ImportedLUTRow&) const = default;
};
using ImportedLUT = ImportedLUTRow<RowKey>;

// Stores the .cube file at `url` (with the table parsed from it, when there
// is one): bookmarks the file, reads its bytes while access is held, and
// writes the row keyed by the file's name, replacing the row of a file of the
// same name from any folder (which keeps its id). Bookmark and read failures
// (FileError) are thrown before anything is written. Runs inside the
// caller's write; answers the stored row.
ImportedLUT upsertImportedLUT(Connection& connection, const URL& url, const std::optional<ParsedColorCube>& cube);
// The stored table of the file's name, whatever its folder.
std::optional<ImportedLUT> findImportedLUT(Connection& connection, const URL& url);

}  // namespace pelora
