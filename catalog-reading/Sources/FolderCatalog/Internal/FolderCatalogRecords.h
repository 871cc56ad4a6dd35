// The rows of FolderCatalog.sqlite as typed records: one per table, an
// insert form (`Draft`, its `id` left to SQLite) for the three keyed tables,
// and the rows of the photo-file query. Every field is bound to the column of
// its name; a record's columns are its fields in declaration order, which is
// the order every statement selects them in.
//
// Reading fails the row for a NULL in a required column (missing-column
// error), a `url` that is no RootURL text or a `role` that is none of the
// three (data corrupted), and `metadata` that is not JSON of ImageMetadata
// (the JSON decoder's error).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "Database/JSONColumn.h"
#include "DatabaseTables/TableStatements.h"
#include "ImageMetadata/ImageMetadata.h"
#include "RootedPaths/RootedPaths.h"
#include "RootedPaths/RootedPathsDatabase.h"

namespace pelora::folderindex {

// One registered root folder (`roots`).
template <class Key>
struct RootRowOf {
  Key id{};
  RootURL url;

  using Draft = RootRowOf<DraftKey>;
  using Record = RootRowOf<RowKey>;
  static constexpr std::string_view tableName = "roots";
  static constexpr auto tableColumns() {
    using R = RootRowOf;
    return std::tuple{column("id", &R::id).primaryKey(), column("url", &R::url)};
  }
  bool operator==(const RootRowOf&) const = default;
};
using RootRow = RootRowOf<RowKey>;

// One image or sidecar file below a root (`files`).
template <class Key>
struct FileRowOf {
  Key id{};
  std::int64_t rootId = 0;
  // The plain path below the root: percent-decoded, no leading or trailing
  // "/" (RelativeURL::path).
  std::string relativePath;
  std::string contentType;  // the uniform type identifier
  std::int64_t size = 0;
  // Seconds since 2001-01-01 00:00:00 UTC, fractions kept.
  double modificationTime = 0;
  std::optional<ImageMetadata> metadata;  // JSON text
  std::optional<std::string> error;
  std::optional<std::int64_t> scannerVersion;
  std::optional<std::string> captureDay;   // "%04d-%02d-%02d"
  std::optional<std::string> captureTime;  // "%04d-%02d-%02dT%02d:%02d:%02d"
  std::optional<std::int64_t> rating;

  using Draft = FileRowOf<DraftKey>;
  using Record = FileRowOf<RowKey>;
  static constexpr std::string_view tableName = "files";
  static constexpr auto tableColumns() {
    using R = FileRowOf;
    return std::tuple{column("id", &R::id).primaryKey(),
                      column("rootId", &R::rootId),
                      column("relativePath", &R::relativePath),
                      column("contentType", &R::contentType),
                      column("size", &R::size),
                      column("modificationTime", &R::modificationTime),
                      column("metadata", &R::metadata).json(),
                      column("error", &R::error),
                      column("scannerVersion", &R::scannerVersion),
                      column("captureDay", &R::captureDay),
                      column("captureTime", &R::captureTime),
                      column("rating", &R::rating)};
  }
  bool operator==(const FileRowOf&) const = default;
};
using FileRow = FileRowOf<RowKey>;

// One photo: a group of image files and sidecars (`photos`).
template <class Key>
struct PhotoRowOf {
  Key id{};
  std::int64_t rootId = 0;
  std::string folder;    // `path` less its last component; "" in the root
  std::string path;      // the relative path of the photo's first image
  std::string fileName;  // the last component of `path`
  std::optional<std::string> captureTime;

  using Draft = PhotoRowOf<DraftKey>;
  using Record = PhotoRowOf<RowKey>;
  static constexpr std::string_view tableName = "photos";
  static constexpr auto tableColumns() {
    using R = PhotoRowOf;
    return std::tuple{column("id", &R::id).primaryKey(), column("rootId", &R::rootId),
                      column("folder", &R::folder),      column("path", &R::path),
                      column("fileName", &R::fileName),  column("captureTime", &R::captureTime)};
  }
  bool operator==(const PhotoRowOf&) const = default;
};
using PhotoRow = PhotoRowOf<RowKey>;

// What a file is to its photo.
enum class PhotoFileRole { image, imageSidecar, photoSidecar };
PELORA_ENUM_TEXTS(PhotoFileRole, {image, "image"}, {imageSidecar, "imageSidecar"}, {photoSidecar, "photoSidecar"})

// Links a photo to one of its files (`photoFiles`); no key, inserted whole.
struct PhotoFileRow {
  using Role = PhotoFileRole;

  std::int64_t photoId = 0;
  std::int64_t fileId = 0;
  Role role = Role::image;
  // The image's position in its photo for `image` and `imageSidecar`.
  std::optional<std::int64_t> imageIndex;

  static constexpr std::string_view tableName = "photoFiles";
  static constexpr auto tableColumns() {
    using R = PhotoFileRow;
    return std::tuple{column("photoId", &R::photoId), column("fileId", &R::fileId), column("role", &R::role),
                      column("imageIndex", &R::imageIndex)};
  }
  bool operator==(const PhotoFileRow&) const = default;
};

// One row of the photo-file query: a `photoFiles` row joined with its file.
struct PhotoFileEntry {
  std::int64_t photoId = 0;
  PhotoFileRole role = PhotoFileRole::image;
  std::optional<std::int64_t> imageIndex;
  std::string relativePath;
  std::string contentType;
  std::int64_t size = 0;
  double modificationTime = 0;

  static constexpr auto tableColumns() {
    using R = PhotoFileEntry;
    return std::tuple{column("photoId", &R::photoId),
                      column("role", &R::role),
                      column("imageIndex", &R::imageIndex),
                      column("relativePath", &R::relativePath),
                      column("contentType", &R::contentType),
                      column("size", &R::size),
                      column("modificationTime", &R::modificationTime)};
  }
  bool operator==(const PhotoFileEntry&) const = default;
};

}  // namespace pelora::folderindex

PELORA_TEXT_ENUM_COLUMN(pelora::folderindex::PhotoFileRole);
