// The schema of FolderCatalog.sqlite: four STRICT tables and four indexes,
// built and upgraded by three named migrations that the reader registers in
// this order on every open. Their statement texts are stored in the file's
// schema and are kept exactly.
#pragma once

#include <cstddef>
#include <string_view>

#include "Database/Migrator.h"

namespace pelora::folderindex {

inline constexpr std::string_view createRootsAndFiles = "Create roots and files";
inline constexpr std::string_view createPhotos = "Create photos";
inline constexpr std::string_view storeRootsAsFileURLs = "Store roots as file URLs";

namespace schema {
extern const char* const createRootsTable;
extern const char* const createFilesTable;
extern const char* const createFilesRootIdCaptureDayIndex;
extern const char* const createPhotosTable;
extern const char* const createPhotosRootIdFolderIndex;
extern const char* const createPhotoFilesTable;
extern const char* const createPhotoFilesPhotoIdIndex;
extern const char* const createPhotoFilesFileIdIndex;
extern const char* const addFilesCaptureTimeColumn;
}  // namespace schema

// A migrator holding the first `count` migrations, in order (all three by
// default; fewer make files of earlier builds for tests).
DatabaseMigrator folderCatalogMigrator(std::size_t count = 3);

}  // namespace pelora::folderindex
