/*
 * Compares the schema's record declarations with literal expectations, without opening a database.
 * The first tests read what the column descriptions yield: table names, widths, column order, keys
 * and defaults. The later ones build records and insert forms in memory and check their defaults,
 * copies, derived values and hashes. A changed column therefore has to be changed in the literals
 * here too, often both in a width and in a list of names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectModel/Schema.h"

namespace pelora {
namespace {

// Gathers a declaration's table name, width and column names behind one spelling. It takes a
// record or its insert form, as both carry the same static declarations.
template <class T>
struct Shape {
  static std::string table() { return std::string(T::tableName); }
  static int width() { return TableColumns<T>::width; }
  static std::vector<std::string> columns() { return TableColumns<T>::allColumns(); }
};

// The width and the number of column names come from separate members, so both are held against
// the same expected number. A group that counted as one column in the width but gave several names
// would fail here.
TEST(TableDeclarations, RowWidthsAndTableNames) {
  struct Case {
    std::string table;
    int width;
    std::size_t columnCount;
    std::string expectedTable;
    int expectedWidth;
  };
  const Case cases[] = {
      {Shape<Project>::table(), Shape<Project>::width(), Shape<Project>::columns().size(), "projects", 22},
      {Shape<ProjectEdit>::table(), Shape<ProjectEdit>::width(), Shape<ProjectEdit>::columns().size(),
       "projectEdits", 36},
      {Shape<ImportItem>::table(), Shape<ImportItem>::width(), Shape<ImportItem>::columns().size(), "importItems",
       18},
      {Shape<ProjectLook>::table(), Shape<ProjectLook>::width(), Shape<ProjectLook>::columns().size(),
       "projectLooks", 10},
      {Shape<ImportBatch>::table(), Shape<ImportBatch>::width(), Shape<ImportBatch>::columns().size(), "imports",
       10},
      {Shape<ImportedLUT>::table(), Shape<ImportedLUT>::width(), Shape<ImportedLUT>::columns().size(),
       "importedLUTs", 9},
      {Shape<ProjectGroup>::table(), Shape<ProjectGroup>::width(), Shape<ProjectGroup>::columns().size(),
       "projectGroups", 6},
      {Shape<ImportItemFacts>::table(), Shape<ImportItemFacts>::width(), Shape<ImportItemFacts>::columns().size(),
       "importItemFacts", 6},
      {Shape<ImportFolder>::table(), Shape<ImportFolder>::width(), Shape<ImportFolder>::columns().size(),
       "importFolders", 5},
      {Shape<ProjectItem>::table(), Shape<ProjectItem>::width(), Shape<ProjectItem>::columns().size(),
       "projectItems", 4},
      {Shape<ProjectImage>::table(), Shape<ProjectImage>::width(), Shape<ProjectImage>::columns().size(),
       "projectImages", 4},
      {Shape<ProjectDatabaseHistory>::table(), Shape<ProjectDatabaseHistory>::width(),
       Shape<ProjectDatabaseHistory>::columns().size(), "projectDatabaseHistory", 4},
      {Shape<ProjectGroupItem>::table(), Shape<ProjectGroupItem>::width(),
       Shape<ProjectGroupItem>::columns().size(), "projectGroupsItems", 2},
      {Shape<LightroomCollection>::table(), Shape<LightroomCollection>::width(),
       Shape<LightroomCollection>::columns().size(), "lrcatCollections", 7},
      {Shape<LightroomCatalogItem>::table(), Shape<LightroomCatalogItem>::width(),
       Shape<LightroomCatalogItem>::columns().size(), "lrcatItems", 3},
      {Shape<LightroomCollectionItem>::table(), Shape<LightroomCollectionItem>::width(),
       Shape<LightroomCollectionItem>::columns().size(), "lrcatCollectionItems", 2},
  };
  // The table name is added to the failure text, because the loop would otherwise not show which
  // case failed.
  for (const auto& c : cases) {
    EXPECT_EQ(c.table, c.expectedTable);
    EXPECT_EQ(c.width, c.expectedWidth) << c.table;
    EXPECT_EQ(c.columnCount, static_cast<std::size_t>(c.expectedWidth)) << c.table;
  }
  // Insert forms report their record's table and shape.
  EXPECT_EQ(Shape<Project::Draft>::table(), "projects");
  // Comparing the whole lists also fixes the order, which a comparison of widths would miss.
  EXPECT_EQ(Shape<ProjectEdit::Draft>::columns(), Shape<ProjectEdit>::columns());
}

// A component with several columns is replaced by its own columns at the place where it is
// declared. Project has eight descriptors, six of them single columns, and the last two expand to
// 16 names, which gives the width of 22. The comparisons depend on order, so moving a property in
// the declaration fails the test even when no name changes.
TEST(TableDeclarations, ColumnsExpandGroupsInPlaceUnderTheirOwnNames) {
  EXPECT_EQ(TableColumns<Project>::allColumns(),
            (std::vector<std::string>{"id", "uuid", "name", "createdAt", "currentExportPresetId", "coverItemId",
                                      "sidebarItemId", "ratingFilter", "captureDateFilter", "fileTypeFilter",
                                      "cameraFilter", "lensFilter", "groupFilter", "sortOrder", "sortInvert",
                                      "isFilteringDisabled", "canvasColor", "zoomInset", "zoomPixels",
                                      "gridColumnCount", "gridMode", "projectMode"}));
  EXPECT_EQ(TableColumns<ProjectEdit>::allColumns(),
            (std::vector<std::string>{
                "id", "dataVersion", "editVersion", "projectImageId", "status", "lookId", "balanceContextType",
                "balanceContrast", "balanceEnabled", "balanceExposure", "balanceHighlights", "balanceSaturation",
                "balanceShadows", "balanceTemperature", "balanceTint", "defaultTemperature", "defaultTint",
                "editsFormationType", "editsFormations", "cropCenter", "cropRatio", "cropIsAutoCrop",
                "cropIsRatioConstrained", "cropRotation", "cropScaleAfterFit", "cropOrientation",
                "perspectiveDesqueeze", "perspectiveLensShiftH", "perspectiveLensShiftV", "perspectiveShear",
                "editsInputType", "editsInputs", "editsLensCorrectionType", "editsLensCorrections", "editsGraph1",
                "editsGraph2"}));
  EXPECT_EQ(TableColumns<ImportItem>::allColumns(),
            (std::vector<std::string>{"id", "dataVersion", "importBatchId", "importFolderId", "relativeUrl",
                                      "assetLocalIdentifier", "assetCloudIdentifier", "contentType",
                                      "extractedMetadata", "status", "statusError", "originalFileName",
                                      "originalDateTime", "originalDateTimeOffset", "pipelineImageMetadata",
                                      "pipelineDocument", "lensCorrectionsSupport", "availableColorMatrices"}));
  // The database table also has a _document column, which the migration tests fill through plain
  // SQL. The record does not declare it, so it must not appear here or count towards the width of
  // 10.
  EXPECT_EQ(TableColumns<ProjectLook>::allColumns(),
            (std::vector<std::string>{"id", "projectId", "dataVersion", "name", "position", "shortcut",
                                      "editVersion", "editsFormationType", "editsFormations", "editsLookGraph"}));
  // No column of Project is held back from writing, not even the id.
  EXPECT_EQ(TableColumns<Project>::writableColumns(), TableColumns<Project>::allColumns());
}

// The key's name is taken from the declaration and not assumed to be id, as importItemId shows,
// and an insert form answers like its record. Records for which no key column is given yield
// nullopt instead of a guess.
TEST(TableDeclarations, PrimaryKeys) {
  EXPECT_EQ(TableColumns<Project>::primaryKey(), "id");
  EXPECT_EQ(TableColumns<ImportedLUT::Draft>::primaryKey(), "id");
  EXPECT_EQ(TableColumns<ImportItemFacts>::primaryKey(), "importItemId");
  EXPECT_EQ(TableColumns<ProjectDatabaseHistory>::primaryKey(), std::nullopt);
  EXPECT_EQ(TableColumns<ProjectGroupItem>::primaryKey(), std::nullopt);
  EXPECT_EQ(TableColumns<LightroomCatalogItem>::primaryKey(), std::nullopt);
}

TEST(TableDeclarations, DeclaredDefaultsAreMadeAfreshAndOnlyWhereDeclared) {
  // The binding needs exactly as many names as Project has descriptors, so adding or removing a
  // property stops this from compiling until the list is adjusted.
  auto [idColumn, uuidColumn, nameColumn, createdAtColumn, presetColumn, coverColumn, navColumn, viewColumn] =
      TableColumns<Project>::descriptors();
  auto first = uuidColumn.declaredDefault();
  auto second = uuidColumn.declaredDefault();
  // Has to be fatal, as the next line dereferences both values.
  ASSERT_TRUE(first && second);
  // Two calls give two different values, so the default is computed at each call. A value stored
  // once would hand the same uuid to every new project.
  EXPECT_NE(*first, *second);
  EXPECT_TRUE(createdAtColumn.declaredDefault());
  // Having no declared default is reported as empty, which differs from a default that is itself
  // an empty value.
  EXPECT_FALSE(idColumn.declaredDefault());
  EXPECT_FALSE(nameColumn.declaredDefault());
  EXPECT_FALSE(presetColumn.declaredDefault());
  EXPECT_FALSE(coverColumn.declaredDefault());
  // A group's default is one whole component value and not a value for each of its columns.
  EXPECT_EQ(navColumn.declaredDefault(), NavConfig{});
  EXPECT_EQ(viewColumn.declaredDefault(), ViewSettings{});

  // Six single columns, id to lookId, come before the balance component, so its descriptor has
  // index 6. Inserting a property ahead of it shifts this index.
  auto balance = std::get<6>(TableColumns<ProjectEdit>::descriptors()).declaredDefault();
  ASSERT_TRUE(balance);
  EXPECT_TRUE(balance->isEnabled);
  EXPECT_EQ(balance->exposure, std::nullopt);
}

// Only projectImageId is given, and the remaining fields must fill themselves. The id stays empty,
// while the data version starts at v4, so a new edit is not behind and needs no migration.
TEST(TableDeclarations, InsertFormsTakeTheDefaultsAndCopyFullRecords) {
  ProjectEdit::Draft draft{.projectImageId = 7};
  EXPECT_EQ(draft.id, std::nullopt);
  EXPECT_EQ(draft.dataVersion, ProjectEdit::DataVersion::v4);
  EXPECT_EQ(draft.editVersion, EditVersion{0});
  EXPECT_TRUE(draft.balanceComponentFields.isEnabled);

  ProjectGroup group{.id = 12, .projectId = 1, .name = "Picks", .position = 3, .origin = ProjectGroupOrigin::importBatch};
  // The copy keeps the id of the full record instead of clearing it, so a draft made this way
  // still names the same row.
  ProjectGroup::Draft copy = makeDraft(group);
  EXPECT_EQ(copy.id, 12);
  EXPECT_EQ(copy.name, "Picks");
  EXPECT_EQ(copy.position, 3);
  EXPECT_EQ(copy.origin, ProjectGroupOrigin::importBatch);
  // The comparison of the whole value also covers projectId, which the single checks above leave
  // out.
  EXPECT_EQ(copy, (ProjectGroup::Draft{.id = 12, .projectId = 1, .name = "Picks", .position = 3,
                                        .origin = ProjectGroupOrigin::importBatch}));
}

// Derived values are empty while their source is missing, and they follow the record's fields once
// these are set.
TEST(TableDeclarations, DerivedValuesOfRecords) {
  ImportItem item;
  EXPECT_EQ(item.orientedNativeSize(), std::nullopt);
  EXPECT_EQ(item.ratio(), std::nullopt);
  item.pipelineDocument = PipelineDocument({PipelineOption{PixelSize{6000, 4000}, PipelineInputType::usingLibRAW()}});
  ASSERT_TRUE(item.orientedNativeSize());
  EXPECT_EQ(*item.orientedNativeSize(), (OrientedNativeSize{6000.0, 4000.0}));
  // The ratio is width over height: 6000 / 4000 = 1.5.
  EXPECT_EQ(item.ratio(), 1.5);

  ImportedLUT lut{.cubeTitle = "Film", .cubeData = Data{1, 2, 3}};
  // Data alone is not enough: the cube stays empty until a dimension is set as well.
  EXPECT_EQ(lut.parsedColorCube(), std::nullopt);
  lut.cubeDimension = 2;
  ASSERT_TRUE(lut.parsedColorCube());
  EXPECT_EQ(lut.parsedColorCube()->title, "Film");
  EXPECT_EQ(lut.parsedColorCube()->cubeDimension, 2);
}

// Equal records must have equal hashes for use in hashed containers. The swapped pair shows that
// the order of the fields matters too: simply combining the two field hashes with XOR would give
// {4, 9} and {9, 4} the same result.
TEST(TableDeclarations, LightroomLinkRecordsHashByAllFields) {
  LightroomCollectionItem a{4, 9}, b{4, 9}, c{9, 4};
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<LightroomCollectionItem>{}(a), std::hash<LightroomCollectionItem>{}(b));
  EXPECT_NE(std::hash<LightroomCollectionItem>{}(a), std::hash<LightroomCollectionItem>{}(c));
}

}  // namespace
}  // namespace pelora
