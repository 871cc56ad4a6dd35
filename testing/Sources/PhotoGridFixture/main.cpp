// generate-photo-grid-project <folder> <count>: writes the project of
// `count` photos that the photo grid is measured on as a project folder the
// application opens: <folder>/<name>.peloraproject/Project.sqlite, migrated,
// with the seeded photos (see PhotoGridFixture.h), for trying the program
// with many photos. The folder must not hold a project already.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "Database/Database.h"
#include "PhotoGridFixture/PhotoGridFixture.h"
#include "ProjectModel/Schema/ProjectDatabase.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: generate-photo-grid-project <folder> <count>\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path folder = fs::absolute(argv[1]);
  char* end = nullptr;
  const long long count = std::strtoll(argv[2], &end, 10);
  if (end == argv[2] || *end != '\0' || count < 1) {
    std::fprintf(stderr, "The count \"%s\" is no positive number of photos.\n", argv[2]);
    return 2;
  }
  const fs::path package = folder / (folder.filename().string() + ".peloraproject");
  try {
    if (fs::exists(package / "Project.sqlite")) {
      std::fprintf(stderr, "%s already holds a project.\n", package.c_str());
      return 1;
    }
    fs::create_directories(package);
    pelora::Database database =
        pelora::Database::openPool((package / "Project.sqlite").string(), pelora::projectDatabaseConfiguration());
    pelora::migrateProjectDatabase(database);
    database.write([&](pelora::Connection& c) { pelora::testing::seedPhotoGridProject(c, count); });
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  std::printf("%s\n", package.c_str());
  return 0;
}
