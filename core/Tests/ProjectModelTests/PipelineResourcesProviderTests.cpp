/*
 * Tests the provider that answers requests for color lookup tables from the copies stored in the
 * project database. A file is recorded with `setColorCubeSource` and later found by its name,
 * whatever folder the request mentions. Only when no copy exists is the resolver function asked,
 * and if it knows nothing either, the requested URL is returned as it came. Database and file
 * errors reach the caller as exceptions.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Database/DatabaseError.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectModel/ImportedLUT.h"
#include "ProjectModel/PipelineResourcesProvider.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

class ProjectLUTProvider : public ::testing::Test {
 protected:
  ProjectLUTProvider() {
    // Assigned in the constructor's body, when `database` and `resolverCalls` are already
    // initialized. The resolver knows a single file name and counts its calls, so a test can prove
    // that it was not asked.
    provider = projectPipelineResourcesProvider(database, [this](const URL& url) -> std::optional<URL> {
      ++resolverCalls;
      if (url.lastPathComponent() == "Shipped.cube") return URL::fileURL("/app/resources/Shipped.cube", false);
      return std::nullopt;
    });
  }

  // The stream closes at the end of its statement, so the bytes are on disk before the provider
  // reads the file.
  URL writeFile(const std::string& relativePath, const std::string& contents) {
    auto path = folder.path() / relativePath;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
    return URL::fileURL(path.string(), false);
  }
  std::vector<ImportedLUT> rows() {
    return database.read([](Connection& c) { return Select<ImportedLUT>::all().fetchAll(c); });
  }

  testing::TemporaryDirectory folder;
  Database database = testing::openProjectFixtureDatabase();
  int resolverCalls = 0;
  PipelineResourcesProviderClient provider;
  const ParsedColorCube film{"Film", Data{1, 2, 3}, 2};
};

TEST_F(ProjectLUTProvider, AnswersFilesFromTheProjectsCopies) {
  auto url = writeFile("a/Film.cube", "TITLE \"Film\"");
  // The file holds just a title line, so a parsed answer for it can only come from the cube
  // recorded here.
  provider.setColorCubeSource(url, film);
  auto bare = writeFile("a/Bare.cube", "bare bytes");
  // Stored directly rather than through the provider, to get a row with the file's bytes but no
  // table.
  database.write([&](Connection& c) { upsertImportedLUT(c, bare, std::nullopt); });
  // With both files gone, nothing below can be answered from disk.
  std::filesystem::remove_all(folder.path() / "a");

  struct Case {
    const char* name;
    ColorCubeSource source;
    ColorCubeSource expected;
  };
  // Sources that already carry a table or bytes come back unchanged. For a URL the order is the
  // copy's table, then the copy's bytes, then the resolver, then the URL itself.
  const Case cases[] = {
      {"parsed", ColorCubeSource::parsed(film), ColorCubeSource::parsed(film)},
      {"bytes", ColorCubeSource::sourceData(Data{9}), ColorCubeSource::sourceData(Data{9})},
      {"a copy with its table, the file gone", ColorCubeSource::sourceURL(url), ColorCubeSource::parsed(film)},
      {"same name, any folder", ColorCubeSource::sourceURL(URL::fileURL("/elsewhere/Film.cube", false)),
       ColorCubeSource::parsed(film)},
      {"a copy without its table", ColorCubeSource::sourceURL(bare),
       ColorCubeSource::sourceData(Data("bare bytes"))},
      {"no copy, resolved", ColorCubeSource::sourceURL(URL::fileURL("/x/Shipped.cube", false)),
       ColorCubeSource::sourceURL(URL::fileURL("/app/resources/Shipped.cube", false))},
      {"no copy, not resolved", ColorCubeSource::sourceURL(URL::fileURL("/x/Other.cube", false)),
       ColorCubeSource::sourceURL(URL::fileURL("/x/Other.cube", false))},
  };
  for (const auto& c : cases) EXPECT_EQ(provider.getColorCubeSource(c.source), c.expected) << c.name;
  // Only the two lookups without a copy asked the resolver.
  EXPECT_EQ(resolverCalls, 2);
}

TEST_F(ProjectLUTProvider, RecordingAFileOfTheSameNameReplacesTheCopy) {
  auto first = writeFile("a/Film.cube", "first");
  provider.setColorCubeSource(first, film);
  const auto before = rows();
  ASSERT_EQ(before.size(), 1u);

  // Differs from `film` in title, data and size, so a value left over from the first file would
  // show.
  const ParsedColorCube other{"Other", Data{7, 7}, 3};
  auto second = writeFile("b/Film.cube", "second");
  provider.setColorCubeSource(second, other);
  const auto after = rows();
  ASSERT_EQ(after.size(), 1u);
  // The row is replaced in place: the id stays while the contents become those of the second file.
  EXPECT_EQ(after[0].id, before[0].id);
  EXPECT_EQ(after[0].key, "Film.cube");
  EXPECT_EQ(after[0].name, "Film");
  EXPECT_EQ(after[0].sourceData, Data("second"));
  EXPECT_EQ(after[0].parsedColorCube(), other);
  EXPECT_EQ(after[0].sourceContentType, ContentType(cubeContentType()));
  ASSERT_TRUE(after[0].sourceURL);
  EXPECT_EQ(after[0].sourceURL->currentUrl().path(), second.path());
}

TEST_F(ProjectLUTProvider, FailuresAreThrownAndChangeNothing) {
  auto kept = writeFile("a/Film.cube", "kept");
  provider.setColorCubeSource(kept, film);
  // Whole records are kept for the comparison, so a row that was only partly overwritten would be
  // noticed too.
  const auto before = rows();

  // A file that cannot be read writes nothing, not even over its name's copy.
  EXPECT_THROW(provider.setColorCubeSource(URL::fileURL((folder.path() / "b/Film.cube").string(), false), film),
               FileError);
  EXPECT_EQ(rows(), before);

  // A failed read is the caller's error; the resolver is not asked instead.
  database.write([](Connection& c) { c.execute("ALTER TABLE importedLuts RENAME TO importedLutsAside"); });
  // The resolver does know this name, so treating the failed read as "no copy" would return a URL
  // instead of throwing.
  EXPECT_THROW(provider.getColorCubeSource(ColorCubeSource::sourceURL(URL::fileURL("/x/Shipped.cube", false))),
               DatabaseError);
  EXPECT_EQ(resolverCalls, 0);
}

}  // namespace
}  // namespace pelora
