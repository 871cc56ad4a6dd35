/*
 * Checks how looks are written and read back: the stamp that goes with each write, the text form
 * of the look type, and the two built-in sample looks. The write tests use a database with one
 * project, and the stamps are made predictable by a dependency override that holds only inside its
 * closure. The sample test needs no database and compares shared objects by address as well as by
 * content.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Dependencies/BuiltinDependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ProjectLook.h"
#include "ProjectModel/Tables/ProjectLooks.h"

namespace pelora {
namespace {

class ProjectLooks : public ProjectDatabaseTest {
 protected:
  ProjectLooks() { insertProject(); }
  // With this generator the writes in one scope are stamped 1, 2 and so on, so the expected
  // editVersion can be written as a number.
  static auto withPreviewStamps() {
    return [](DependencyValues& values) { values.set<EditVersionGenerator>(EditVersionGenerator::previewValue()); };
  }
};

TEST_F(ProjectLooks, LookWritesStampAndStoreTheirParts) {
  auto id = insert(*connection, ProjectLook::Draft{.projectId = 1});
  withDependencies(withPreviewStamps(), [&] {
    // Empty fields still count as a write: the three columns become NULL, yet the version moves to
    // 1.
    execute(*connection, updateStatement<ProjectLook>(ProjectLook::Updates::setLookComponentFields({})));
    for (const char* column : {"editsFormationType", "editsFormations", "editsLookGraph"})
      EXPECT_EQ(stored("projectLooks", column, id), "null:NULL") << column;
    EXPECT_EQ(stored("projectLooks", "editVersion", id), "integer:1");

    // A resolved look holds its formations and graph as plain values, so even a default one stores
    // both. Only its formation type is optional and can end up NULL.
    execute(*connection, updateStatement<ProjectLook>(ProjectLook::Updates::setResolvedLook(ResolvedLook{})));
    EXPECT_EQ(stored("projectLooks", "editsFormationType", id), "null:NULL");
    EXPECT_NE(stored("projectLooks", "editsFormations", id), "null:NULL");
    EXPECT_NE(stored("projectLooks", "editsLookGraph", id), "null:NULL");
    EXPECT_EQ(stored("projectLooks", "editVersion", id), "integer:2");
  });
}

TEST_F(ProjectLooks, LookTypeIsStoredAsItsText) {
  connection->execute("CREATE TABLE kinds (kind TEXT)");
  connection->execute("INSERT INTO kinds VALUES (?), (?)", LookType::builtin, LookType::userDefined);
  EXPECT_EQ(connection->fetchAll<std::string>("SELECT kind FROM kinds"),
            (std::vector<std::string>{"builtin", "userDefined"}));
  EXPECT_EQ(connection->fetchAll<LookType>("SELECT kind FROM kinds"),
            (std::vector<LookType>{LookType::builtin, LookType::userDefined}));
  EXPECT_EQ(encodeJSON(LookType::userDefined), "\"userDefined\"");
  EXPECT_EQ(decodeJSON<LookType>("\"builtin\""), LookType::builtin);
  // A text that names no look type makes the whole fetch fail, although the two rows before it can
  // be read.
  connection->execute("INSERT INTO kinds VALUES ('factory')");
  EXPECT_THROW(connection->fetchAll<LookType>("SELECT kind FROM kinds"), ColumnDecodingError);
}

// Answers a reference into the given look, which must outlive it. The checks are EXPECT because
// ASSERT can be used only in functions that return void. A node holding another tool makes
// std::get throw.
const FilmResponse& onlyFilmResponse(const ResolvedLook& look) {
  EXPECT_TRUE(look.graph.isEnabled);
  EXPECT_EQ(look.graph.nodes.size(), 1u);
  const IntermediateNode& node = look.graph.nodes[0];
  EXPECT_TRUE(node.isEnabled);
  EXPECT_EQ(node.name, "Film Response");
  return std::get<FilmResponse>(node.tool);
}

TEST(ResolvedLookSamples, HoldOneFilmResponseNodeWithTheirAmounts) {
  // Concurrent first use builds each sample once.
  std::vector<const ResolvedLook*> seen(8);
  {
    // The threads join at the end of this block, so the vector is complete before it is compared.
    // Each one writes its own element and needs no lock.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = &(i % 2 ? ResolvedLookSamples::sampleB() : ResolvedLookSamples::sampleA()); });
  }
  // Even places hold sample A and odd ones sample B: seen[6] must equal seen[0] and seen[7] must
  // equal seen[1].
  for (std::size_t i = 2; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i % 2]);

  const ResolvedLook& a = ResolvedLookSamples::sampleA();
  EXPECT_EQ(a.formationType, std::nullopt);
  EXPECT_EQ(a.formations, EditFormations::defaultValue());
  // Starting from the defaults and changing four amounts makes the comparison fail on a difference
  // in any other field too.
  FilmResponse expectedA = FilmResponse::defaultValue();
  expectedA.contrast.value.amount = 0.21;
  expectedA.displayBlackTarget.value.amount = 0.03;
  expectedA.temperature.value.amount = -0.31;
  expectedA.temperatureSkew.value.amount = 0.37;
  EXPECT_EQ(onlyFilmResponse(a), expectedA);

  FilmResponse expectedB = FilmResponse::defaultValue();
  expectedB.contrast.value.amount = 0.7;
  EXPECT_EQ(onlyFilmResponse(ResolvedLookSamples::sampleB()), expectedB);
  EXPECT_NE(a.graph.nodes[0].id, ResolvedLookSamples::sampleB().graph.nodes[0].id);
}

}  // namespace
}  // namespace pelora
