// The six tables of a Lightroom Classic catalog that the reader reads, as
// records with one field per column, and the two joined rows its photo and
// capture-day queries select. The catalog's own table and column names are
// kept exactly; a field bears its column's name, except that `id_local`
// fills `id` and `extension` fills `fileExtension`.
//
// The catalog is written by another program, so its rows are read the way
// SQLite itself would read them: a value in another storage class than the
// column's type (an integer in a real column, a number in a text column) is
// converted by SQLite's rules, and the mismatch is reported as a runtime
// issue once per column of a statement, never a failure. A NULL in a column
// that must hold a value fails the row with the query layer's
// missing-column error (RowDecodingError), after every column was read.
// Nothing here creates or checks the catalog's schema, and nothing is ever
// written to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Database/Row.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableColumns.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora {
namespace lrcat {

// A column value as SQLite converts it to `T` (std::int64_t, double or
// std::string), whatever its storage class.
template <class T>
struct Converted {
  T value;
};

// A record read through SQLite's conversions instead of the strict reading of
// the query layer (which fails text in a number field).
template <class T>
concept ConvertedRecord = ColumnRecord<T> && requires {
  { T::readsThroughSQLiteConversion } -> std::convertible_to<bool>;
};

// One photo (`Adobe_images`). Only rows whose `masterImage` is NULL are
// photos of their own; the others are never listed or counted.
struct AdobeImage {
  std::int64_t id = 0;
  std::int64_t rootFile = 0;  // `AgLibraryFile`.`id_local` of the master file
  std::optional<std::int64_t> masterImage;
  // "2021-06-12T14:03:27.48": the first ten characters are the capture day.
  std::optional<std::string> captureTime;
  // NULL and 0 mean unrated; compared with NULL as 0.
  std::optional<double> rating;
  // 1 picked, -1 rejected, anything else unflagged.
  double pick = 0;
  // The empty text means no label.
  std::string colorLabels;

  static constexpr std::string_view tableName = "Adobe_images";
  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = AdobeImage;
    return std::tuple{column("id", &R::id).named("id_local").primaryKey(),
                      column("rootFile", &R::rootFile),
                      column("masterImage", &R::masterImage),
                      column("captureTime", &R::captureTime),
                      column("rating", &R::rating),
                      column("pick", &R::pick),
                      column("colorLabels", &R::colorLabels)};
  }
  bool operator==(const AdobeImage&) const = default;
};

// The file of a photo (`AgLibraryFile`).
struct LibraryFile {
  std::int64_t id = 0;
  std::int64_t folder = 0;  // `AgLibraryFolder`.`id_local`
  std::string baseName;     // without extension and dot
  std::string fileExtension;  // column `extension`, without the dot
  // Companion extensions beside the file, separated by commas.
  std::optional<std::string> sidecarExtensions;

  static constexpr std::string_view tableName = "AgLibraryFile";
  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = LibraryFile;
    return std::tuple{column("id", &R::id).named("id_local").primaryKey(),
                      column("folder", &R::folder),
                      column("baseName", &R::baseName),
                      column("fileExtension", &R::fileExtension).named("extension"),
                      column("sidecarExtensions", &R::sidecarExtensions)};
  }
  bool operator==(const LibraryFile&) const = default;
};

// A folder below a root folder (`AgLibraryFolder`).
struct LibraryFolder {
  std::int64_t id = 0;
  std::int64_t rootFolder = 0;  // `AgLibraryRootFolder`.`id_local`
  // Empty for the root itself, else components each followed by "/"; a
  // file's path below its root is this, its base name, "." and extension.
  std::string pathFromRoot;

  static constexpr std::string_view tableName = "AgLibraryFolder";
  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = LibraryFolder;
    return std::tuple{column("id", &R::id).named("id_local").primaryKey(),
                      column("rootFolder", &R::rootFolder),
                      column("pathFromRoot", &R::pathFromRoot)};
  }
  bool operator==(const LibraryFolder&) const = default;
};

// A root folder of the catalog (`AgLibraryRootFolder`).
struct LibraryRootFolder {
  std::int64_t id = 0;
  std::string name;
  // On the machine where the catalog was made; a directory with or without
  // a trailing "/", and as exact text the key of a relocated root.
  std::string absolutePath;

  static constexpr std::string_view tableName = "AgLibraryRootFolder";
  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = LibraryRootFolder;
    return std::tuple{column("id", &R::id).named("id_local").primaryKey(), column("name", &R::name),
                      column("absolutePath", &R::absolutePath)};
  }
  bool operator==(const LibraryRootFolder&) const = default;
};

// A collection, a collection set or the quick collection
// (`AgLibraryCollection`).
struct LibraryCollection {
  std::int64_t id = 0;
  std::optional<std::int64_t> parent;  // the enclosing set; NULL at the top
  std::string name;
  // `collectionCreationId` or `collectionSetCreationId`; rows of any other
  // kind (smart collections, publish services) are never read.
  std::string creationId;
  // 1 marks the quick collection, unless the row is a set.
  double systemOnly = 0;

  static constexpr std::string_view tableName = "AgLibraryCollection";
  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = LibraryCollection;
    return std::tuple{column("id", &R::id).named("id_local").primaryKey(), column("parent", &R::parent),
                      column("name", &R::name), column("creationId", &R::creationId),
                      column("systemOnly", &R::systemOnly)};
  }
  bool operator==(const LibraryCollection&) const = default;
};

inline constexpr std::string_view collectionCreationId = "com.adobe.ag.library.collection";
inline constexpr std::string_view collectionSetCreationId = "com.adobe.ag.library.group";

// A photo's membership in a collection (`AgLibraryCollectionImage`).
struct LibraryCollectionImage {
  std::int64_t id = 0;
  std::int64_t collection = 0;  // `AgLibraryCollection`.`id_local`
  std::int64_t image = 0;       // `Adobe_images`.`id_local`

  static constexpr std::string_view tableName = "AgLibraryCollectionImage";
  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = LibraryCollectionImage;
    return std::tuple{column("id", &R::id).named("id_local").primaryKey(),
                      column("collection", &R::collection), column("image", &R::image)};
  }
  bool operator==(const LibraryCollectionImage&) const = default;
};

// One row of the photos query: a photo joined to its master file and that
// file's folder, read by position in this order.
struct PhotoRow {
  std::int64_t id = 0;       // `Adobe_images`.`id_local`
  std::int64_t rootId = 0;   // `AgLibraryFolder`.`rootFolder`
  std::string folderPath;    // `AgLibraryFolder`.`pathFromRoot`
  std::string baseName;      // `AgLibraryFile`.`baseName`
  std::string fileExtension;  // `AgLibraryFile`.`extension`
  std::optional<std::string> sidecarExtensions;  // `AgLibraryFile`.`sidecarExtensions`
  std::optional<std::string> captureTime;        // `Adobe_images`.`captureTime`
  std::optional<double> rating;                  // `Adobe_images`.`rating`
  double pick = 0;                               // `Adobe_images`.`pick`
  std::string colorLabels;                       // `Adobe_images`.`colorLabels`

  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = PhotoRow;
    return std::tuple{column("id", &R::id),
                      column("rootId", &R::rootId),
                      column("folderPath", &R::folderPath),
                      column("baseName", &R::baseName),
                      column("fileExtension", &R::fileExtension),
                      column("sidecarExtensions", &R::sidecarExtensions),
                      column("captureTime", &R::captureTime),
                      column("rating", &R::rating),
                      column("pick", &R::pick),
                      column("colorLabels", &R::colorLabels)};
  }
  bool operator==(const PhotoRow&) const = default;
};

// One row of the capture-days query: the first ten characters of the
// capture times of a group and its number of photos.
struct CaptureDayRow {
  std::string day;
  std::int64_t photoCount = 0;

  static constexpr bool readsThroughSQLiteConversion = true;
  static constexpr auto tableColumns() {
    using R = CaptureDayRow;
    return std::tuple{column("day", &R::day), column("photoCount", &R::photoCount)};
  }
  bool operator==(const CaptureDayRow&) const = default;
};

// The column of a record's field, as written in SQL: "table"."column".
template <class Record, class Member>
SQLFragment sqlColumn(Member Record::*member) {
  std::string_view name;
  std::apply(
      [&](const auto&... descriptor) {
        (
            [&] {
              using D = std::decay_t<decltype(descriptor)>;
              if constexpr (std::is_same_v<typename D::MemberType, Member>) {
                if (descriptor.member == member) name = descriptor.columnName;
              }
            }(),
            ...);
      },
      Record::tableColumns());
  return SQLFragment::column(Record::tableName, name);
}

// The table, quoted.
template <class Record>
SQLFragment sqlTable() {
  return SQLFragment::table(Record::tableName);
}

// The whole-row column list of a table: every column in declared order, each
// as "table"."column", separated by ", ". A query that reads whole rows
// selects exactly this.
template <class Record>
SQLFragment wholeRow() {
  return SQLFragment(Selection<Record>::columnsOf(Record::tableName).sql());
}

namespace detail {

template <class D, class R>
void readConvertedField(RowReader& row, const D& descriptor, R& record, int& firstMissing) {
  using Value = typename D::ValueType;
  const int position = row.position();
  auto value = row.template readColumn<Converted<Value>>();
  if constexpr (D::isOptional) {
    if (value)
      record.*(descriptor.member) = std::move(value->value);
    else
      record.*(descriptor.member) = std::nullopt;
  } else {
    if (value)
      record.*(descriptor.member) = std::move(value->value);
    else if (firstMissing < 0)
      firstMissing = position;
  }
}

}  // namespace detail

}  // namespace lrcat

template <>
struct ColumnDecoder<lrcat::Converted<std::int64_t>> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::integer;
  static lrcat::Converted<std::int64_t> decode(const ColumnValue& column) { return {column.integer()}; }
};
template <>
struct ColumnDecoder<lrcat::Converted<double>> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::real;
  static lrcat::Converted<double> decode(const ColumnValue& column) { return {column.real()}; }
};
template <>
struct ColumnDecoder<lrcat::Converted<std::string>> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static lrcat::Converted<std::string> decode(const ColumnValue& column) {
    return {std::string(column.text())};
  }
};

// Catalog records read every column by position through SQLite's
// conversions; a NULL in a required field makes the row missing (the reader
// then throws the missing-column error naming its first such column).
template <class T>
  requires lrcat::ConvertedRecord<T>
struct RowDecoder<T> {
  static std::optional<T> decode(RowReader& row) {
    T record{};
    int firstMissing = -1;
    std::apply([&](const auto&... d) { (lrcat::detail::readConvertedField(row, d, record, firstMissing), ...); },
               T::tableColumns());
    if (firstMissing >= 0) {
      row.setMissingPosition(firstMissing);
      return std::nullopt;
    }
    return record;
  }
};

}  // namespace pelora
