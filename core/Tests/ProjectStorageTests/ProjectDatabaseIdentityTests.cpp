// One project, however its location is spelt: the identity of the database
// a location opens, and the registry of the databases open in this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "ProjectStorage/OpenProjectDatabases.h"
#include "ProjectStorage/ProjectDatabaseIdentity.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it closes at the end of the statement and the database file is on
// disk before the path is returned. The file is empty: these tests need it to exist, not to hold
// tables.
fs::path makePackage(const fs::path& package) {
  fs::create_directories(package);
  std::ofstream(package / "Project.sqlite") << "";
  return package;
}

// The flag decides whether the location is spelt as a directory, with a trailing slash, or as a
// file. The result is empty when the location names no single project.
std::optional<ProjectDatabaseIdentity> identity(const fs::path& path, bool asDirectory) {
  return ProjectDatabaseIdentity::ofLocation(URL::fileURL(path.string(), asDirectory));
}

TEST(ProjectDatabaseIdentity, TheFolderAndThePackageOfOneProjectAreOne) {
  testing::TemporaryDirectory temporary;
  const fs::path folder = temporary.path() / "Trip";
  fs::create_directories(folder / "Exports");
  const fs::path package = makePackage(folder / "Trip.peloraproject");
  const fs::path standalone = makePackage(temporary.path() / "Alone.peloraproject");
  fs::create_directory_symlink(folder, temporary.path() / "Link");

  // The reference that the other spellings are compared with. It must be present, because two
  // failed lookups are both empty optionals and would compare equal in the loop below.
  const auto trip = identity(package, true);
  ASSERT_TRUE(trip && trip->file);
  for (const auto& [path, asDirectory] : std::vector<std::pair<fs::path, bool>>{
           {folder, true}, {folder, false}, {package, false}, {temporary.path() / "Link", false},
           {temporary.path() / "Link" / "Trip.peloraproject", true}}) {
    EXPECT_EQ(identity(path, asDirectory), trip) << path << (asDirectory ? "/" : "");
  }
  EXPECT_NE(identity(standalone, false), trip);
  EXPECT_EQ(identity(standalone, false)->text(), identity(standalone, true)->text());

  // No project, or more than one: no identity.
  EXPECT_EQ(identity(temporary.path(), true), std::nullopt);
  EXPECT_EQ(identity(temporary.path() / "Absent", false), std::nullopt);
  // Until now the folder stood for its one package; a second one makes the folder ambiguous, while
  // each package path stays definite.
  makePackage(folder / "Second.peloraproject");
  EXPECT_EQ(identity(folder, false), std::nullopt);
  EXPECT_EQ(identity(package, false), trip) << "a package still names its own database";
}

TEST(OpenProjectDatabases, TellsAnOpenDatabaseAndItsCompanionsByTheFile) {
  testing::TemporaryDirectory temporary;
  const fs::path package = makePackage(temporary.path() / "Trip.peloraproject");
  const fs::path link = temporary.path() / "Link.peloraproject";
  fs::create_directory_symlink(package, link);
  OpenProjectDatabases open;
  EXPECT_FALSE(open.isOpenDatabaseFile((package / "Project.sqlite").string()));
  // Each token keeps the database noted as open. The second goes through the link, so two
  // spellings of one file are open at once.
  auto first = open.noteOpen(URL::fileURL((package / "Project.sqlite").string(), false));
  auto second = open.noteOpen(URL::fileURL((link / "Project.sqlite").string(), false));
  struct Case {
    fs::path path;
    bool isOpen;
  };
  // The -wal, -shm and -journal files are never created here, so the answer has to come from the
  // database each would belong to. The same file name in another folder does not count, nor does
  // an unknown suffix.
  for (const Case& c : {Case{package / "Project.sqlite", true}, Case{package / "Project.sqlite-wal", true},
                        Case{package / "Project.sqlite-shm", true}, Case{link / "Project.sqlite-journal", true},
                        Case{package / "Project.json", false}, Case{package / "Project.sqlite-x", false},
                        Case{temporary.path() / "Project.sqlite", false}}) {
    EXPECT_EQ(open.isOpenDatabaseFile(c.path.string()), c.isOpen) << c.path;
  }
  // Renamed while open: still the same file.
  const fs::path renamed = temporary.path() / "Renamed.peloraproject";
  // The rename also leaves the link dangling, so neither path given to noteOpen leads to the file
  // any more.
  fs::rename(package, renamed);
  EXPECT_TRUE(open.isOpenDatabaseFile((renamed / "Project.sqlite-wal").string()));
  // Open until the last token goes, from whichever thread.
  first.reset();
  EXPECT_TRUE(open.isOpenDatabaseFile((renamed / "Project.sqlite").string()));
  // The token is moved into the thread and released there; the join makes sure that has happened
  // before the last check.
  std::thread([token = std::move(second)]() mutable { token.reset(); }).join();
  EXPECT_FALSE(open.isOpenDatabaseFile((renamed / "Project.sqlite").string()));
}

}  // namespace
}  // namespace pelora
