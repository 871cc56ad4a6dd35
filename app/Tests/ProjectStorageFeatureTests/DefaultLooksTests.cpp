/*
 * Seeds the default looks into a fixture project database and reads the rows back, checking their
 * order, shortcuts, lookup tables and log lines. Seeding needs the project's row first, because it
 * works on the project's id, and it does nothing while that project still has a look. The rows
 * hold the address of a lookup table, which the resolver maps by file name to the shipped copy.
 * The last test joins the two: the rows give the table names, and the project's resource provider,
 * given the resolver, has to find the files from an outdated address.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ColorCubeClient/AdobeLutParser.h"
#include "ColorCubeSource/ColorCubeSource.h"
#include "DatabaseTables/TableStatements.h"
#include "Logging/Logger.h"
#include "ProjectModel/PipelineResourcesProvider.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectLook.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "ProjectStorageFeature/DefaultLooks.h"

namespace pelora {
namespace {

// Sorted by position, so the index of a row in the result is its place in the look list.
std::vector<ProjectLook> looks(const Database& database) {
  return database.read([](Connection& c) { return Select<ProjectLook>::all().orderBy("\"position\"").fetchAll(c); });
}

// Empty when the look has no formations, when its colour cube has no source, and when the source
// is of a kind other than a URL.
std::optional<URL> lookupTableOf(const ProjectLook& look) {
  if (!look.lookComponentFields.formations) return std::nullopt;
  const auto& source = look.lookComponentFields.formations->usingLUT.colorCube.value.source;
  if (!source) return std::nullopt;
  const auto* url = std::get_if<ColorCubeSource::SourceURL>(&source->value);
  if (!url) return std::nullopt;
  return url->url;
}

TEST(DefaultLooks, ANewProjectGetsTheFourteenLooksInOrderWithShortcutsOnTheFirstNine) {
  Database database = testing::openProjectFixtureDatabase();
  // Has to exist before the seeding, whose messages are read at the end.
  LogCapture capture;
  database.write([](Connection& c) {
    auto project = Project::upsert(c, "Trip", std::nullopt);
    seedDefaultLooksIfNeeded(c, project.id);
  });
  auto rows = looks(database);
  const std::vector<std::string> names{"Avila", "Chronostasis", "Lila",  "Gambar",  "Solaris", "Pelora Standard", "Theia",
                                       "Sero",  "Verra",        "Forma", "Lucera", "Vududoz", "Vivu",            "Ringan"};
  ASSERT_EQ(rows.size(), names.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(rows[i].name, names[i]);
    // Positions count from 0 while shortcuts count from 1: Pelora Standard is at position 5 and
    // has shortcut 6.
    EXPECT_EQ(rows[i].position, static_cast<double>(i));
    EXPECT_EQ(rows[i].dataVersion, ProjectLook::DataVersion::v1);
    EXPECT_EQ(rows[i].editVersion.rawValue, 0u);
    if (i < 9)
      EXPECT_EQ(rows[i].shortcut, static_cast<LookShortcut>(i + 1));
    else
      EXPECT_EQ(rows[i].shortcut, std::nullopt);
    auto table = lookupTableOf(rows[i]);
    if (names[i] == "Vududoz" || names[i] == "Vivu") {
      ASSERT_TRUE(table.has_value());
      // The stored address is already the one the resolver gives, so resolving it again changes
      // nothing.
      EXPECT_EQ(table, bundledLUTURL(*table));
      EXPECT_EQ(table->lastPathComponent(), names[i] == "Vivu" ? "Vivu_DWG.cube" : "Vududoz_LogC3.cube");
    } else {
      EXPECT_EQ(table, std::nullopt);
    }
  }
  auto lines = capture.messages("PhotoEditor", "ProjectStorage");
  EXPECT_EQ(lines.front(), "Creating default look from file: Avila");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Setting up LUT: Vivu_DWG.cube"), lines.end());
}

TEST(DefaultLooks, SeedsOnlyAProjectWithoutLooks) {
  Database database = testing::openProjectFixtureDatabase();
  auto id = database.write([](Connection& c) { return Project::upsert(c, "Trip", std::nullopt).id; });
  database.write([&](Connection& c) { seedDefaultLooksIfNeeded(c, id); });
  // One look left is enough to hold back the seeding, so looks the user deleted do not return.
  // Only an emptied list is filled again, with all fourteen.
  database.write([&](Connection& c) { c.execute("DELETE FROM projectLooks WHERE name <> 'Lila'"); });
  database.write([&](Connection& c) { seedDefaultLooksIfNeeded(c, id); });
  EXPECT_EQ(looks(database).size(), 1u);
  database.write([&](Connection& c) { c.execute("DELETE FROM projectLooks"); });
  database.write([&](Connection& c) { seedDefaultLooksIfNeeded(c, id); });
  EXPECT_EQ(looks(database).size(), 14u);
}

TEST(DefaultLooks, TheResolverFindsOnlyTheShippedTablesByExactName) {
  // The folder in the address does not exist for the resolver; only the last path component
  // decides, and the result points to the shipped file.
  auto shipped = bundledLUTURL(URL::fileURL("/Applications/Old/Resources/Vivu_DWG.cube", false));
  ASSERT_TRUE(shipped.has_value());
  EXPECT_TRUE(std::filesystem::exists(shipped->fileSystemPath()));
  EXPECT_NE(shipped, URL::fileURL("/Applications/Old/Resources/Vivu_DWG.cube", false));
  EXPECT_TRUE(bundledLUTURL(URL::fileURL("/x/Vududoz_LogC3.cube", false)).has_value());
  // Different case, an unknown name and an added suffix each have to miss, which rules out a loose
  // or partial match.
  for (const char* path : {"/x/vivu_dwg.cube", "/x/Other.cube", "/x/Vivu_DWG.cube.bak"})
    EXPECT_EQ(bundledLUTURL(URL::fileURL(path, false)), std::nullopt) << path;
}

// A project seeded by an application that has since moved: its looks still
// name the tables where that application kept them. The project's provider
// finds the running application's copy, and the copy is the 33-point table.
TEST(DefaultLooks, ATableSeededBeforeTheApplicationMovedIsFoundInItsNewPlace) {
  Database database = testing::openProjectFixtureDatabase();
  database.write([](Connection& c) { seedDefaultLooksIfNeeded(c, Project::upsert(c, "Trip", std::nullopt).id); });
  const PipelineResourcesProviderClient provider = projectPipelineResourcesProvider(database, bundledLUTURL);
  for (const auto& row : looks(database)) {
    const auto table = lookupTableOf(row);
    // Only the looks with a lookup table are of interest; the others are passed over.
    if (!table) continue;
    SCOPED_TRACE(row.name.value_or(""));
    const URL moved = URL::fileURL("/opt/Pelora-old/share/pelora/ProjectStorageFeature/Resources/" +
                                       table->lastPathComponent(),
                                   false);
    // The old address must lead nowhere, or the provider could answer with that file and the test
    // would prove nothing.
    ASSERT_FALSE(std::filesystem::exists(moved.fileSystemPath()));
    const ColorCubeSource found = provider.getColorCubeSource(ColorCubeSource::sourceURL(moved));
    // Fatal, because the source is dereferenced in the lines that follow.
    ASSERT_TRUE(found.asSourceURL());
    EXPECT_EQ(*found.asSourceURL(), *table);
    EXPECT_EQ(AdobeLutParser::parse(*found.asSourceURL()).size, 33);
  }
}

}  // namespace
}  // namespace pelora
