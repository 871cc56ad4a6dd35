// Recognising project folders and packages on disk, the names and texts they
// give, and the discovery of every project under a projects folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "ProjectStorage/ProjectFilesystem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty directory of its own and a locator. Paths are relative to that
// directory, and the helpers make whatever parent folders a path needs.
class ProjectLayout : public ::testing::Test {
 protected:
  // Without an argument this is the test directory itself, which the discovery tests use as the
  // projects folder.
  RootURL root(const fs::path& relative = {}) const {
    return RootURL::fromFileSystemPath((directory.path() / relative).string());
  }
  // Without a database the result is only a directory with a package's name, which is how a broken
  // package is set up.
  void makePackage(const fs::path& relative, bool withDatabase = true) const {
    fs::create_directories(directory.path() / relative);
    if (withDatabase) std::ofstream(directory.path() / relative / "Project.sqlite") << "";
  }
  void makeDirectory(const fs::path& relative) const { fs::create_directories(directory.path() / relative); }

  testing::TemporaryDirectory directory;
  ProjectLocator locator;
};

// Runs the body and returns the ProjectStorageError it throws, so that a test can check several of
// its fields. Other exceptions pass through and fail the test. If nothing is thrown, the failure
// is recorded and a databaseNotFound error is returned, a code none of the callers expects, so
// their own checks fail as well.
template <class F>
ProjectStorageError storageErrorOf(F&& body) {
  try {
    body();
  } catch (const ProjectStorageError& error) {
    return error;
  }
  ADD_FAILURE() << "no ProjectStorageError was thrown";
  return ProjectStorageError(ProjectStorageError::Code::databaseNotFound, std::nullopt);
}

TEST_F(ProjectLayout, AFolderWithTwoPackagesIsLocatedPackageByPackage) {
  // The Exports directory is what makes Shoot a project folder; the Plain folder in a later test
  // has a package but no Exports, and is refused.
  makeDirectory("Shoot/Exports");
  makePackage("Shoot/Trip.peloraproject");
  makePackage("Shoot/Other.peloraproject");

  auto error = storageErrorOf([&] { locator.locateProjectFolder(root("Shoot")); });
  EXPECT_EQ(error.code, ProjectStorageError::Code::multipleProjectPackagesInFolder);
  EXPECT_EQ(error.errorDescription(), "“Shoot” contains more than one project.");

  // The folder alone cannot say which project is meant, so each package gets a PackageInFolder
  // location. It remembers the folder, but its URL is the package's.
  for (const char* name : {"Trip.peloraproject", "Other.peloraproject"}) {
    auto location = locator.locateProjectPackage(root(fs::path("Shoot") / name));
    ASSERT_TRUE(location) << name;
    auto* inFolder = std::get_if<ProjectLocation::PackageInFolder>(&location->value);
    ASSERT_TRUE(inFolder) << name;
    EXPECT_EQ(inFolder->folder.url, root("Shoot"));
    EXPECT_EQ(location->url(), root(fs::path("Shoot") / name));
  }
  auto locations = locator.locations(root("Shoot"));
  // The set drops equal locations, so a size of two shows that hashing and equality tell two
  // packages of one folder apart.
  EXPECT_EQ(std::unordered_set<ProjectLocation>(locations.begin(), locations.end()).size(), 2u);
  EXPECT_TRUE(locator.containsProjects(root("Shoot")));
}

TEST_F(ProjectLayout, AFolderWithOnePackageIsAddressedAsTheFolder) {
  // The dot in the name is deliberate: only the package extension may be dropped, so
  // Trip.2024.peloraproject gives “Trip.2024” and not “Trip”.
  makeDirectory("Trip.2024/Exports");
  makePackage("Trip.2024/Trip.2024.peloraproject");
  auto location = locator.locateProjectFolder(root("Trip.2024"));
  ASSERT_TRUE(std::get_if<ProjectLocation::Folder>(&location.value));
  EXPECT_EQ(location.displayName(), "Trip.2024");
  EXPECT_EQ(location.url(), root("Trip.2024"));
  EXPECT_EQ(location.packageReference(),
            ProjectPackageReference("Trip.2024", root("Trip.2024/Trip.2024.peloraproject").url()));
  EXPECT_EQ(location.exportsURL(), root("Trip.2024/Exports"));
  // Reaching the sole package directly gives the same location as reaching its folder, so one
  // project does not appear as two different values.
  EXPECT_EQ(locator.locateProjectPackage(root("Trip.2024/Trip.2024.peloraproject")), location);
  EXPECT_EQ(location.package().name(), "Trip.2024");
}

TEST_F(ProjectLayout, FoldersThatHoldNoValidPackageNameWhatIsMissing) {
  makeDirectory("Lone/Exports");
  makePackage("Lone/Trip.peloraproject", false);
  auto missing = storageErrorOf([&] { locator.locateProjectFolder(root("Lone")); });
  EXPECT_EQ(missing.code, ProjectStorageError::Code::missingProjectDatabase);
  // The error carries the path of the absent database file, yet its text names the package around
  // it: Lone/Trip.peloraproject/Project.sqlite is reported as “Trip”.
  EXPECT_EQ(missing.url, root("Lone/Trip.peloraproject").url().appending("Project.sqlite"));
  EXPECT_EQ(missing.errorDescription(), "“Trip” is missing its database.");

  // Neither a different case of the extension nor a hidden package counts.
  makeDirectory("Odd/Exports");
  makePackage("Odd/TRIP.PELORAPROJECT");
  makePackage("Odd/.Hidden.peloraproject");
  EXPECT_TRUE(locator.candidatePackages(root("Odd")).empty());
  EXPECT_EQ(storageErrorOf([&] { locator.locateProjectFolder(root("Odd")); }).code,
            ProjectStorageError::Code::noProjectPackageInFolder);

  // The package itself is valid, but without Exports beside it the folder is not a project folder.
  makePackage("Plain/Trip.peloraproject");
  EXPECT_EQ(storageErrorOf([&] { locator.locateProjectFolder(root("Plain")); }).code,
            ProjectStorageError::Code::notAProjectFolder);
  EXPECT_FALSE(locator.containsProjects(root("Plain")));
}

TEST_F(ProjectLayout, AStandalonePackageExportsBesideItself) {
  makePackage("Plain/Trip.peloraproject");
  auto location = locator.locateProjectPackage(root("Plain/Trip.peloraproject"));
  ASSERT_TRUE(location);
  EXPECT_TRUE(std::get_if<ProjectLocation::Standalone>(&location->value));
  // With no project folder around it, the package has no Exports directory to use, so its exports
  // go to a sibling directory named after the package: Trip.peloraproject gives “Trip Exports”.
  EXPECT_FALSE(location->folder());
  EXPECT_EQ(location->exportsURL(), root("Plain/Trip Exports"));
  EXPECT_EQ(location->displayName(), "Trip");

  // Any directory holding a database is a package when addressed directly.
  makePackage("Plain/NoExtension");
  EXPECT_TRUE(locator.locateProjectPackage(root("Plain/NoExtension")));
  // Plain holds packages but no database directly inside it, so it is not a package. That, like a
  // path that does not exist, gives an empty result and not an exception.
  EXPECT_FALSE(locator.locateProjectPackage(root("Plain")));
  EXPECT_FALSE(locator.locateProjectPackage(root("Nothing/Here.peloraproject")));
}

TEST_F(ProjectLayout, ValuesAndTexts) {
  // These values are worked out from the URL text alone, so the paths need not exist. The default
  // package takes the folder's name: Trip gives Trip/Trip.peloraproject.
  auto folder = ProjectFolder{*RootURL::fromRawValue("file:///Shoots/Trip/")};
  EXPECT_EQ(folder.defaultPackage().url.rawValue(), "file:///Shoots/Trip/Trip.peloraproject/");
  EXPECT_EQ(folder.exportsURL().rawValue(), "file:///Shoots/Trip/Exports/");
  EXPECT_EQ(folder.originalsURL().rawValue(), "file:///Shoots/Trip/Originals/");
  ProjectPackage package{*RootURL::fromRawValue("file:///x/My%20Trip.peloraproject/")};
  EXPECT_EQ(package.databaseURL().absoluteString(), "file:///x/My%20Trip.peloraproject/Project.sqlite");
  EXPECT_EQ(package.coverURL().absoluteString(), "file:///x/My%20Trip.peloraproject/Project.jpg");
  EXPECT_EQ(package.sidecarURL().absoluteString(), "file:///x/My%20Trip.peloraproject/Project.json");
  // The sibling's name is the package's name, a space and the suffix, percent-encoded again in the
  // URL: “My Trip” with “Exports” becomes My%20Trip%20Exports.
  EXPECT_EQ(package.siblingURL("Exports")->rawValue(), "file:///x/My%20Trip%20Exports/");
  // A package directly under the file system root still has a sibling there.
  EXPECT_EQ(ProjectLocation::standalone({*RootURL::fromRawValue("file:///x.peloraproject/")}).exportsURL(),
            RootURL::fromRawValue("file:///x%20Exports/"));

  using Code = ProjectStorageError::Code;
  auto url = [](const char* text) { return *URL::fromString(text); };
  // The name in each text is the last path component without the package extension, whether or not
  // the URL ends in a slash. Other extensions stay, as in “Trip.final”, and a database URL is
  // named after its package. Without a URL the text names no project.
  const std::tuple<Code, std::optional<URL>, const char*> cases[] = {
      {Code::projectAlreadyExists, url("file:///x/Trip.peloraproject"), "A project named “Trip” already exists."},
      {Code::projectAlreadyExists, url("file:///x/Trip.final"), "A project named “Trip.final” already exists."},
      {Code::notAProjectFolder, url("file:///x/Shoot/"), "“Shoot” is not a project folder."},
      {Code::noParentDirectory, url("file:///Trip.peloraproject/"), "“Trip” is not inside a folder."},
      {Code::noProjectPackageInFolder, url("file:///x/Shoot/"), "“Shoot” contains no project."},
      {Code::failedToCreateProjectFiles, url("file:///x/Shoot/"), "The files for “Shoot” could not be created."},
      {Code::failedToCreateProjectDatabase, url("file:///x/Trip.peloraproject/Project.sqlite"),
       "The database for “Trip” could not be created."},
      {Code::databaseNotFound, std::nullopt, "The project database could not be found."},
  };
  for (const auto& [code, at, text] : cases) EXPECT_EQ(ProjectStorageError(code, at).errorDescription(), text);
  EXPECT_EQ(ProjectStorageError::invalidProjectName("../x").errorDescription(),
            "“../x” can’t be used as a project name.");

  // Refused are the names that could not be one new directory entry: the empty name, the two
  // special entries “.” and “..”, and names with a separator. Three dots, or a leading dot, make
  // an ordinary name.
  for (const char* name : {"", ".", "..", "a/b", "../x"}) EXPECT_FALSE(isValidProjectName(name)) << name;
  // The length is given because a view made from the literal alone would end at the NUL and test
  // just “a”.
  EXPECT_FALSE(isValidProjectName(std::string_view("a\0b", 3)));
  for (const char* name : {"Trip", "Trip.2024", "...", ".Trip", "Trip ’24"}) EXPECT_TRUE(isValidProjectName(name));
}

TEST_F(ProjectLayout, ContentTypes) {
  EXPECT_TRUE(ProjectContentTypes::projectPackage().conforms(UTType::package()));
  EXPECT_TRUE(ProjectContentTypes::legacyProjectPackage().conforms(UTType::package()));
  EXPECT_TRUE(ProjectContentTypes::projectFolder().conforms(UTType::folder()));
  EXPECT_TRUE(ProjectContentTypes::sqlite().conforms(UTType::data()));
  // The type lookup needs the item to be on disk: the package and its database have types, and the
  // missing path below has none.
  makePackage("Trip.peloraproject");
  EXPECT_EQ(ProjectContentTypes::contentType(root("Trip.peloraproject").url()), ProjectContentTypes::projectPackage());
  EXPECT_EQ(ProjectContentTypes::contentType(root("Trip.peloraproject").url().appending("Project.sqlite")),
            ProjectContentTypes::sqlite());
  EXPECT_FALSE(ProjectContentTypes::contentType(root("Missing").url()));
}

// Discovery -------------------------------------------------------------------

class ProjectDiscovery : public ProjectLayout {
 protected:
  // Uses the live client, so the search runs over the real directories made by the fixture.
  std::vector<ProjectLocation> discover(const RootURL& at) {
    return ProjectFilesystemClient::liveValue().discoverProjects(at);
  }
};

TEST_F(ProjectDiscovery, FindsStandalonePackagesAndFoldersButNothingInsideFolders) {
  makePackage("A/X.peloraproject");
  // Broken has the package extension but no database, so it is not a project. Inner does have one,
  // yet must not be found, because the search does not go into a directory named as a package.
  makeDirectory("A/Broken.peloraproject/Inner.peloraproject");
  std::ofstream(directory.path() / "A/Broken.peloraproject/Inner.peloraproject/Project.sqlite") << "";
  // Exports makes B a project folder: its two direct packages are found, and the one under Sub is
  // not. With A/X that makes three; the package under .hidden is skipped.
  makeDirectory("B/Exports");
  makePackage("B/One.peloraproject");
  makePackage("B/Two.peloraproject");
  makePackage("B/Sub/Nested.peloraproject");
  makePackage(".hidden/H.peloraproject");

  auto found = discover(root());
  ASSERT_EQ(found.size(), 3u);
  // Counting by kind keeps the test free of the order in which directories are listed.
  int standalone = 0, inFolder = 0;
  for (const auto& location : found) {
    if (std::get_if<ProjectLocation::Standalone>(&location.value)) {
      ++standalone;
      EXPECT_EQ(location.url(), root("A/X.peloraproject"));
    }
    if (auto* packageInFolder = std::get_if<ProjectLocation::PackageInFolder>(&location.value)) {
      ++inFolder;
      EXPECT_EQ(packageInFolder->folder.url, root("B"));
    }
  }
  EXPECT_EQ(standalone, 1);
  EXPECT_EQ(inFolder, 2);
}

TEST_F(ProjectDiscovery, AProjectsFolderThatIsItselfAProjectFolderGivesOneLocation) {
  // Exports makes the projects folder itself a project folder. Its one package is then given as
  // the folder, and Deeper is not searched.
  makeDirectory("Exports");
  makePackage("Only.peloraproject");
  makePackage("Deeper/Other.peloraproject");
  auto found = discover(root());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(std::get_if<ProjectLocation::Folder>(&found[0].value));
  // A readable folder without projects gives an empty list; only a root that cannot be read
  // throws.
  EXPECT_TRUE(discover(root("Exports")).empty());
}

TEST_F(ProjectDiscovery, AnUnreadableOrMissingRootThrows) {
  try {
    discover(root("Missing"));
    FAIL() << "no error";
  } catch (const ProjectScanError& error) {
    // The scan error names the root that was asked for and keeps the file error that caused it, so
    // a missing folder can be told from other failures.
    EXPECT_EQ(error.root, root("Missing"));
    EXPECT_EQ(error.underlying.code, FileError::Code::fileNoSuchFile);
  }
  // Permissions do not bind the superuser; a file in the folder's place does.
  std::ofstream(directory.path() / "File") << "x";
  EXPECT_THROW(discover(root("File")), ProjectScanError);
  if (::geteuid() != 0) {
    makeDirectory("Locked");
    fs::permissions(directory.path() / "Locked", fs::perms::none);
    EXPECT_THROW(discover(root("Locked")), ProjectScanError);
    // Gives the owner access again so that the folder can be listed and removed. The check above
    // is an EXPECT, so this runs even when it fails.
    fs::permissions(directory.path() / "Locked", fs::perms::owner_all);
  }
}

TEST_F(ProjectDiscovery, LinkCyclesEnd) {
  makePackage("Loop/P.peloraproject");
  // Again leads back to its own parent and Up to the root of the search, so following links
  // blindly would go on through Loop/Again/Again or Loop/Up/Loop. The package must be found once,
  // by its direct path and not by one through a link.
  fs::create_directory_symlink(directory.path() / "Loop", directory.path() / "Loop/Again");
  fs::create_directory_symlink(directory.path(), directory.path() / "Loop/Up");
  auto found = discover(root());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].url(), root("Loop/P.peloraproject"));
}

}  // namespace
}  // namespace pelora
