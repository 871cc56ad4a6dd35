// Sample projects for the sidebar's previews and tests: a project "Folders"
// whose photos lie in a few folder roots, so that the Folders section has
// homes and volumes to show without a real import.
#pragma once

#include <string>
#include <vector>

#include "Database/Database.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

class Connection;

// One seed root with the files below it.
struct SeededImport {
  // A folder path; a leading "~" stands for the home folder ($HOME, else the
  // account's).
  std::string root;
  // Paths relative to `root`.
  std::vector<std::string> files;

  // Three roots in the home folder, 7 files.
  static const std::vector<SeededImport>& basic();
  // The basic roots followed by two on mounted volumes, "/media/<user>/SD
  // Card/DCIM" and "/media/<user>/Archive/2026/Japan" (the user from $USER,
  // else the account's name), 13 files; made on first use.
  static const std::vector<SeededImport>& extended();

  // Writes project 1 "Folders" and, per seed numbered from 1, its import
  // batch (a files request for the root) and import folder, then per file,
  // numbered from 1 across all seeds, an import item (a JPEG, whatever the
  // extension) and its photo and image, all three with the file's number.
  // Runs inside the caller's write; throws the first database error. A file
  // that does not lie below its root is skipped.
  static void seed(const std::vector<SeededImport>& seeds, Connection& connection);
  // The same in one write transaction of `database`, an empty migrated
  // project database: a failing insert rolls every row back.
  static void seed(const std::vector<SeededImport>& seeds, const Database& database);
};

// A prepared project database without a file, installed as the default
// project database of `values` with its undo engine, seeded with the basic
// or the extended list in one write. Throws the first error.
Database prepareSeededFoldersPreview(DependencyValues& values);
Database prepareSeededFoldersWithVolumesPreview(DependencyValues& values);

}  // namespace pelora
