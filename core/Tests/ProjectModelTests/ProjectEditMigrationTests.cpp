// The version steps of project edits that move documents: v0 (the legacy
// documents into the component columns) and v3 (the standard look).
#include <cmath>

#include "Concurrency/Cancellation.h"
#include "Database/JSONColumn.h"
#include "DataMigrationTest.h"
#include "EditsModel/Edits.h"
#include "EditsModelV0/StoredRoot.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v0.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v3.h"

namespace pelora {
namespace {

using pelora::testing::LegacyDocumentKind;

// The seed defaults to 3, so calls that give none ask for the same one; a test that wants a
// different document passes its own, as the real-value test does with 11.
std::string editCorpusRoot(LegacyDocumentKind kind, std::uint64_t seed = 3) {
  return pelora::testing::randomLegacyStoredRoot(kind, seed).text;
}

class ProjectEditMigration : public DataMigrationTest {
 protected:
  // Runs the version-0 step alone and answers its progress reports.
  std::vector<std::int64_t> upgradeVersion0() {
    // upgradeAll runs inside a single database.write and appends to this vector through a
    // reference, so the vector has to be declared outside the write. One entry is kept per report,
    // which lets a test check how the work was split as well as its total.
    std::vector<std::int64_t> reports;
    database.write([&](Connection& c) {
      ProjectEdit_v0::upgradeAll(c, [&](std::int64_t n) { reports.push_back(n); });
    });
    return reports;
  }
  // A column name cannot be bound as an SQL parameter, so it is joined into the statement, while
  // the text and the id are bound. An empty optional stands for an edit without that document and
  // is stored as NULL.
  void setLegacy(std::int64_t edit, const std::string& column, const std::optional<std::string>& text) {
    execute("UPDATE projectEdits SET \"" + column + "\" = ? WHERE id = ?", text, edit);
  }
};

// --- v0

TEST_F(ProjectEditMigration, Version0WritesExactlyTheColumnsOfItsDocuments) {
  auto photo = insertPhoto();
  auto inputs = editCorpusRoot(LegacyDocumentKind::inputs);
  auto image = editCorpusRoot(LegacyDocumentKind::imageGraph);
  auto look = editCorpusRoot(LegacyDocumentKind::look);
  auto formationType = encodeColumnJSON(PipelineFormationType::usingLUT());
  struct Case {
    bool inputs, image, look;
  };
  // No document, each of the three alone, then all together. The single-document rows are what tie
  // a component column to its source: if a column were filled from the wrong document, one of them
  // would show it.
  const std::vector<Case> cases{{false, false, false}, {true, false, false}, {false, false, true},
                                {false, true, false},  {true, true, true}};
  std::vector<std::int64_t> edits;
  for (const auto& c : cases) {
    auto edit = insertEdit(photo.image, 0, false);
    edits.push_back(edit);
    // Values the step must overwrite, NULL included.
    execute("UPDATE projectEdits SET editsInputs = '{}', editsGraph1 = '{}', editsGraph2 = '{}',"
            " editsFormations = '{}', editsLensCorrections = '{}', editsFormationType = ?, editVersion = 77,"
            " _pipelineLookFormationType = ? WHERE id = ?",
            formationType, encodeColumnJSON(PipelineFormationType::using2499()), edit);
    setLegacy(edit, "_pipelineInputsDocument", c.inputs ? std::optional(inputs) : std::nullopt);
    setLegacy(edit, "_pipelineImageDocument", c.image ? std::optional(image) : std::nullopt);
    setLegacy(edit, "_pipelineLookDocument", c.look ? std::optional(look) : std::nullopt);
  }
  // Five edits give five reports of 1, not one report of 5: this step reports row by row.
  EXPECT_EQ(upgradeVersion0(), std::vector<std::int64_t>(cases.size(), 1));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    auto edit = edits[i];
    // An edit without documents moves to version 1 as well, so the first case is not left behind
    // at 0.
    EXPECT_EQ(dataVersion("projectEdits", edit), 1);
    // The columns held '{}' before the step, so a missing value here means that NULL was written
    // over it. The inputs document fills two columns, the look document two and the image document
    // one. In the second case, for example, editsInputs and editsLensCorrections are set and the
    // other three are NULL.
    EXPECT_EQ(text("projectEdits", "editsInputs", edit).has_value(), cases[i].inputs);
    EXPECT_EQ(text("projectEdits", "editsLensCorrections", edit).has_value(), cases[i].inputs);
    EXPECT_EQ(text("projectEdits", "editsFormations", edit).has_value(), cases[i].look);
    EXPECT_EQ(text("projectEdits", "editsGraph1", edit).has_value(), cases[i].look);
    EXPECT_EQ(text("projectEdits", "editsGraph2", edit).has_value(), cases[i].image);
    // This column was preset to the LUT type and _pipelineLookFormationType to the 2499 type.
    // Finding the LUT type still here shows that the step neither clears the column nor copies the
    // legacy one into it.
    EXPECT_EQ(text("projectEdits", "editsFormationType", edit), formationType);
    // The step does not count as an edit by the user: the stamp of 77 stays as it was.
    EXPECT_EQ(value<std::int64_t>("SELECT editVersion FROM projectEdits WHERE id = ?", edit), 77);
    // The legacy document is still in its own column after the step, which reads it without
    // clearing it.
    EXPECT_EQ(text("projectEdits", "_pipelineLookDocument", edit), cases[i].look ? std::optional(look) : std::nullopt);
  }
}

TEST_F(ProjectEditMigration, Version0ReadsOnlyTheRealValue) {
  auto photo = insertPhoto();
  auto root = v0::decodeStoredRoot<v0::PipelineInputsDocument>(editCorpusRoot(LegacyDocumentKind::inputs, 11));
  // Row a gets the root as decoded, row b one with the real value in both places. If anything were
  // taken from the other member, the columns of the two rows could differ.
  auto realTwice = v0::CodableStateRoot<v0::PipelineInputsDocument>{root.realValue, root.realValue};
  auto a = insertEdit(photo.image, 0, false);
  auto b = insertEdit(photo.image, 0, false);
  setLegacy(a, "_pipelineInputsDocument", v0::encodeStoredRoot(root));
  setLegacy(b, "_pipelineInputsDocument", v0::encodeStoredRoot(realTwice));
  upgradeVersion0();
  EXPECT_EQ(text("projectEdits", "editsInputs", a), text("projectEdits", "editsInputs", b));
  EXPECT_EQ(text("projectEdits", "editsLensCorrections", a), text("projectEdits", "editsLensCorrections", b));
}

// The first row climbs from 0 to 2 and the second from 1 to 2 before the exception. It is thrown
// inside the version 2 step, whose transaction is undone, while the steps before it stay
// committed. So the three rows all end at 2, and a later run can go on from there.
TEST_F(ProjectEditMigration, CancellingInTheVersion2TransactionKeepsTheEarlierVersions) {
  auto photo = insertPhoto();
  auto v0Row = insertEdit(photo.image, 0, false);
  auto v1Row = insertEdit(photo.image, 1, false);
  auto v2Row = insertEdit(photo.image, 2);
  // The fourth report is the first of version 2 (v0: one row; v1: two).
  DataMigratable edits = DataMigratable::projectEdit();
  // The original function is copied out before the member is replaced. The wrapper must call this
  // copy, since calling through edits.migrateData would lead back to itself.
  auto migrate = edits.migrateData;
  edits.migrateData = [migrate](const Database& database, const DataMigrationProgress& progress) {
    // The counter is shared through a pointer because a lambda's own captures are const unless it
    // is mutable, and because copies of the callback must go on with the same count.
    auto reports = std::make_shared<int>(0);
    migrate(database, [progress, reports](std::int64_t n) {
      // The report is passed on before the throw, so the fourth one still reaches the runner.
      progress(n);
      if (++*reports == 4) throw CancellationError();
    });
  };
  auto result = run({edits});
  // The cancellation comes back in the result of run and is not thrown to the caller.
  EXPECT_TRUE(result.failedWith<CancellationError>());
  EXPECT_EQ(dataVersion("projectEdits", v0Row), 2);
  EXPECT_EQ(dataVersion("projectEdits", v1Row), 2);
  EXPECT_EQ(dataVersion("projectEdits", v2Row), 2);
}

// --- v3

TEST_F(ProjectEditMigration, Version3GivesRAWEditsTheStandardLookOnce) {
  auto a = insertPhoto(), b = insertPhoto(), c = insertPhoto();
  // A look that already has the standard name and the shortcut 5. The step must not take it for
  // its own look, and must free the shortcut for the new one.
  auto existing = insertLook(1, std::nullopt);
  execute("UPDATE projectLooks SET name = 'Pelora Standard', shortcut = 5 WHERE id = ?", existing);
  const std::string libRAW = R"({"openDomain":"usingLibRAW"})";
  const std::string ciRAW = R"({"openDomain":"usingCIRAW"})";
  const std::string display = R"({"displayDomain":"usingCIImage"})";
  std::vector<std::int64_t> raw{insertEdit(a.image, 3), insertEdit(a.image, 3, false), insertEdit(b.image, 3)};
  auto ciRAWEdit = insertEdit(c.image, 3);
  for (auto edit : raw) execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?", libRAW, edit);
  execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?", ciRAW, ciRAWEdit);
  auto displayEdit = insertEdit(b.image, 3, false);
  execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?", display, displayEdit);
  auto noInput = insertEdit(b.image, 3, false);
  std::vector<std::int64_t> withLook;
  for (int i = 0; i < 5; ++i) {
    withLook.push_back(insertEdit(c.image, 3, false));
    execute("UPDATE projectEdits SET lookId = ?, editsInputType = ? WHERE id = ?", existing, display, withLook.back());
  }
  std::vector<std::int64_t> reports;
  database.write([&](Connection& conn) { ProjectEdit_v3::upgradeAll(conn, [&](std::int64_t n) { reports.push_back(n); }); });
  // The six edits without a look are reported one at a time: three LibRAW, one CIRAW, one display
  // and one without an input type. The five that already have a look are moved together and
  // reported as a single 5.
  EXPECT_EQ(reports, (std::vector<std::int64_t>{1, 1, 1, 1, 1, 1, 5}));

  // The outer optional tells whether a row was found, the inner one whether lookId is NULL. The
  // star removes the outer one.
  auto lookOf = [&](std::int64_t edit) { return *value<std::optional<std::int64_t>>("SELECT lookId FROM projectEdits WHERE id = ?", edit); };
  auto standard = lookOf(raw[0]);
  ASSERT_TRUE(standard);
  EXPECT_NE(*standard, existing);
  for (auto edit : raw) EXPECT_EQ(lookOf(edit), standard);
  EXPECT_EQ(lookOf(ciRAWEdit), standard);
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM projectLooks WHERE name = 'Pelora Standard'"), 2)
      << "one made, beside the one the project had";
  EXPECT_EQ(lookOf(displayEdit), std::nullopt);
  EXPECT_EQ(lookOf(noInput), std::nullopt);
  for (auto edit : withLook) EXPECT_EQ(lookOf(edit), existing);
  EXPECT_EQ(*value<std::int64_t>("SELECT count(*) FROM projectEdits WHERE dataVersion <> 4"), 0);

  auto look = [&](const std::string& expression) {
    // The cast to TEXT lets one helper compare numbers, strings and JSON values alike. It is why
    // the position reads "0.0" and a JSON true, which SQLite extracts as the integer 1, reads "1".
    return *value<std::optional<std::string>>("SELECT CAST(" + expression + " AS TEXT) FROM projectLooks WHERE id = ?",
                                              *standard);
  };
  EXPECT_EQ(look("name"), "Pelora Standard");
  EXPECT_EQ(look("shortcut"), "5");
  EXPECT_EQ(look("position"), "0.0");
  EXPECT_EQ(look("editVersion"), "0");
  EXPECT_EQ(look("dataVersion"), "1");
  EXPECT_EQ(look("editsFormationType"), std::nullopt);
  EXPECT_EQ(look("editsFormations"), encodeColumnJSON(EditFormations::defaultValue()));
  EXPECT_EQ(look("json_array_length(editsLookGraph, '$.nodes')"), "1");
  EXPECT_EQ(look("json_extract(editsLookGraph, '$.isEnabled')"), "1");
  EXPECT_EQ(look("json_extract(editsLookGraph, '$.nodes[0].id')"), "00000000-0000-0000-0000-000000000000");
  EXPECT_EQ(look("json_extract(editsLookGraph, '$.nodes[0].name')"), "Grading");
  EXPECT_EQ(look("json_extract(editsLookGraph, '$.nodes[0].isEnabled')"), "1");
  EXPECT_EQ(look("json_extract(editsLookGraph, '$.nodes[0].tool.contrast._0.contrastAmount.value.amount')"), "1.2");
  EXPECT_EQ(*value<std::optional<std::int64_t>>("SELECT shortcut FROM projectLooks WHERE id = ?", existing), std::nullopt)
      << "the existing look gave up the shortcut five";
}

}  // namespace
}  // namespace pelora
