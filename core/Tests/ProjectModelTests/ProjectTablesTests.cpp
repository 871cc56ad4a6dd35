/*
 * Checks the project's tables through their records: the defaults a minimal draft gets, how values
 * look in storage, and what the database enforces or does by itself when rows change. Most tests
 * follow one pattern: insert a draft, compare the raw row with a literal, then change the record,
 * update it and read it back as equal. Some statements write raw text to stand for values from
 * elsewhere, such as older JSON forms. The fixture inserts project 1, which the drafts refer to;
 * two tests delete that row themselves.
 */
#include <gtest/gtest.h>

#include "ProjectDatabaseTest.h"

namespace pelora {
namespace {

class ProjectTables : public ProjectDatabaseTest {
 protected:
  ProjectTables() { insertProject(); }

  // The quoted values of a row's columns, joined by ",".
  std::string storedRow(const std::string& table, const std::vector<std::string>& columns, std::int64_t rowid) {
    // Builds, for two columns, quote("a") || ',' || quote("b"). quote shows the storage type: text
    // in single quotes, numbers bare, NULL as the word. It is needed for NULL above all, because
    // joining a bare NULL with || would make the whole result NULL. The row is found by rowid, so
    // this also works for a table without an id column.
    std::string expression;
    for (const auto& column : columns) {
      if (!expression.empty()) expression += " || ',' || ";
      expression += "quote(\"" + column + "\")";
    }
    return *connection->fetchOne<std::string>("SELECT " + expression + " FROM \"" + table + "\" WHERE rowid = ?",
                                              rowid);
  }
};

TEST_F(ProjectTables, TheProjectRowIsTheOnlyRowStatementsReach) {
  auto project = *Select<Project>::all().fetchOne(*connection);
  EXPECT_EQ(project.id, 1);
  EXPECT_EQ(project.name, "Test");
  EXPECT_EQ(project.navConfig, NavConfig{});
  EXPECT_EQ(project.viewSettings, ViewSettings{});
  // The SQL defaults gave the row a lower-case UUID and a creation time.
  EXPECT_EQ(stored("projects", "uuid", 1), "text:'" + std::string(formatDatabaseUUID(project.uuid).data(), 36) + "'");

  project.name = "Renamed";
  project.navConfig.sidebarItemId = SidebarItemID::group(12);
  // The test inserts none of the groups 12, 3 and 4. The sidebar item and the filter are stored as
  // JSON, and the update succeeds with ids that match no row.
  project.navConfig.groupFilter = std::set<std::int64_t>{3, 4};
  project.navConfig.sortOrder = WorkingSetSort::rating;
  project.navConfig.sortInvert = true;
  project.viewSettings.zoomPixels = ZoomSettings::Pixels::pct150;
  project.viewSettings.gridColumnCount = 6;
  EXPECT_TRUE(update(*connection, project));
  EXPECT_EQ(Project::current().fetchOne(*connection), project);
  EXPECT_EQ(storedRow("projects", {"sidebarItemId", "groupFilter", "sortOrder", "sortInvert", "zoomPixels"}, 1),
            R"('{"group":{"_0":12}}','[3,4]','rating',1,'pct150')");

  // Selecting a member reads just the columns of that group and answers it as its own type.
  auto navigation = Project::current().selecting(&Project::navConfig).fetchOne(*connection);
  EXPECT_EQ(navigation, project.navConfig);

  // A record with another id reaches no row: the default scope keeps id 1.
  project.id = 2;
  // The update answers false and neither changes project 1 nor adds a second row.
  EXPECT_FALSE(update(*connection, project));
  EXPECT_EQ(Select<Project>::all().fetchCount(*connection), 1);
  EXPECT_FALSE(deleteByKey<Project>(*connection, 2));

  connection->execute("DELETE FROM projects");
  EXPECT_EQ(Project::current().fetchOne(*connection), std::nullopt);
}

TEST_F(ProjectTables, ANewProjectStoresNullInEveryOptionalGroupColumn) {
  // The fixture's row has to go first, because the new project takes the same id 1.
  connection->execute("DELETE FROM projects");
  insert(*connection, Project::Draft{.id = 1, .name = "New"});
  // The two zeros are sortInvert and isFilteringDisabled, plain flags that default to off; the
  // optional columns around them stay NULL.
  EXPECT_EQ(storedRow("projects",
                      {"coverItemId", "sidebarItemId", "ratingFilter", "captureDateFilter", "sortOrder", "sortInvert",
                       "isFilteringDisabled", "canvasColor", "gridColumnCount", "projectMode"},
                      1),
            "NULL,NULL,NULL,NULL,NULL,0,0,NULL,NULL,NULL");
}

TEST_F(ProjectTables, HistoryRows) {
  ProjectDatabaseHistory history{ReleaseChannel::release, {"2.1"},
                                 ProjectOpenPolicy::migrateWithBackup(ReleaseVersion{"2.0"}, {"2.1"}),
                                 Date(725857445.3)};
  insert(*connection, history);
  insert(*connection, ProjectDatabaseHistory{ReleaseChannel::beta, {"2.2b1"}, std::nullopt, Date(0)});
  // The history record has the later date, so it comes first. Its fraction of .3 must survive
  // storage for the comparison of the whole record to hold.
  auto rows = Select<ProjectDatabaseHistory>::all().orderBy("\"lastOpenedAt\" DESC").fetchAll(*connection);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], history);
  EXPECT_EQ(rows[1].openPolicy, std::nullopt);
  EXPECT_EQ(storedRow("projectDatabaseHistory", {"channel", "openPolicy"}, 1),
            R"('release','{"migrateWithBackup":{"from":"2.0","to":"2.1"}}')");
  // One row per channel and version.
  EXPECT_THROW(insert(*connection, history), DatabaseError);
}

TEST_F(ProjectTables, TheFirstGroupOfAProjectBecomesItsTarget) {
  auto first = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "A"});
  auto second = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "B"});
  EXPECT_TRUE(findByKey<ProjectGroup>(*connection, first)->isTargetGroup);
  EXPECT_FALSE(findByKey<ProjectGroup>(*connection, second)->isTargetGroup);
  // The project already has A as its target, and a second one is refused.
  EXPECT_THROW(insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "C", .isTargetGroup = true}),
               DatabaseError);
  // A NULL position is stored as 0 (then moved to the end by the connection).
  connection->execute("INSERT INTO projectGroups (projectId, name, position) VALUES (1, 'D', NULL)");
  // The refused group C took up no position: D is the third group that exists and gets 3.
  EXPECT_EQ(Select<ProjectGroup>::all().where("\"name\" = 'D'").fetchOne(*connection)->position, 3);
}

TEST_F(ProjectTables, DeletingTheTargetGroupHandsTheTargetToTheNearestGroupAfterIt) {
  struct Case {
    std::vector<std::int64_t> positions;
    std::int64_t deleted;
    std::optional<std::int64_t> newTarget;
  };
  // A group after the deleted one is preferred, and the nearest before it is taken only when none
  // follows. Of 1, 3, 4 and 7, deleting 3 picks 4, while deleting 7 falls back to 4 and not to 1.
  // The last group leaves no target.
  const Case cases[] = {
      {{1, 3, 4, 7}, 3, 4},
      {{1, 3}, 3, 1},
      {{1, 3, 4, 7}, 7, 4},
      {{5}, 5, std::nullopt},
  };
  for (const auto& c : cases) {
    connection->execute("DELETE FROM projectGroups");
    std::int64_t target = 0;
    for (auto position : c.positions) {
      auto id = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "G"});
      // The database marks the first group inserted as the target. The mark is cleared on each row
      // here so that the one to be deleted can be given it below without two targets meeting.
      connection->execute("UPDATE projectGroups SET position = ?, isTargetGroup = 0 WHERE id = ?", position, id);
      // Positions within a case are distinct, so exactly one id matches.
      if (position == c.deleted) target = id;
    }
    connection->execute("UPDATE projectGroups SET isTargetGroup = 1 WHERE id = ?", target);
    EXPECT_TRUE(deleteByKey<ProjectGroup>(*connection, target));
    auto newTarget = Select<ProjectGroup>::all().where("\"isTargetGroup\" = 1").fetchAll(*connection);
    if (c.newTarget) {
      ASSERT_EQ(newTarget.size(), 1u);
      EXPECT_EQ(newTarget[0].position, *c.newTarget);
    } else {
      EXPECT_TRUE(newTarget.empty());
    }
  }
}

TEST_F(ProjectTables, GroupMembership) {
  auto photo = insertPhoto();
  auto group = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "A"});
  insert(*connection, ProjectGroupItem{group, photo.projectItem});
  // A photo can be in a group only once; a plain insert of the same pair is an error.
  EXPECT_THROW(insert(*connection, ProjectGroupItem{group, photo.projectItem}), DatabaseError);
  EXPECT_EQ(Select<ProjectGroupItem>::all().fetchAll(*connection),
            (std::vector<ProjectGroupItem>{{group, photo.projectItem}}));
  connection->execute("DELETE FROM projectItems WHERE id = ?", photo.projectItem);
  // Deleting the photo took its membership along, without a statement for the membership table.
  EXPECT_EQ(Select<ProjectGroupItem>::all().fetchCount(*connection), 0);
}

TEST_F(ProjectTables, PhotosAndImages) {
  auto photo = insertPhoto();
  auto item = *findByKey<ProjectItem>(*connection, photo.projectItem);
  // The comparison covers the whole record, so the fields not named here must have their default
  // values.
  EXPECT_EQ(item, (ProjectItem{.id = photo.projectItem, .projectId = 1, .primaryImageId = photo.image}));
  // XMP marks a rejected photo with a rating of -1.
  connection->execute("UPDATE projectItems SET rating = -1");
  EXPECT_EQ(findByKey<ProjectItem>(*connection, photo.projectItem)->rating, XMPRating::rejected);

  // Two images without a role are accepted, two with the same role are not.
  auto secondItem = insert(*connection, ImportItem::Draft{.importBatchId = photo.batch,
                                                          .contentType = ContentType("public.tiff")});
  // The refused image gets an import item of its own, so that sharing one with another image
  // cannot be the cause of the error.
  auto thirdItem = insert(*connection, ImportItem::Draft{.importBatchId = photo.batch,
                                                         .contentType = ContentType("public.tiff")});
  auto second = insert(*connection, ProjectImage::Draft{.importItemId = secondItem,
                                                        .projectItemId = photo.projectItem,
                                                        .role = ProjectImageRole::raw});
  EXPECT_THROW(insert(*connection, ProjectImage::Draft{.importItemId = thirdItem, .projectItemId = photo.projectItem,
                                                       .role = ProjectImageRole::raw}),
               DatabaseError);
  EXPECT_EQ(findByKey<ProjectImage>(*connection, second)->role, ProjectImageRole::raw);

  // Deleting the primary image makes the other one primary.
  deleteByKey<ProjectImage>(*connection, photo.image);
  // The deletions cascade in both directions: the photo takes its remaining image as primary, and
  // the import item behind the deleted image goes too.
  EXPECT_EQ(findByKey<ProjectItem>(*connection, photo.projectItem)->primaryImageId, second);
  EXPECT_EQ(findByKey<ImportItem>(*connection, photo.item), std::nullopt);
  // Deleting the last image deletes the photo.
  deleteByKey<ProjectImage>(*connection, second);
  EXPECT_EQ(findByKey<ProjectItem>(*connection, photo.projectItem), std::nullopt);
}

TEST_F(ProjectTables, APhotoAndItsFirstImageCommitTogetherInEitherOrder) {
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  auto importItem = insert(*connection, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("a")});
  // The photo names image 20 before that row exists, and the image names photo 10. Neither could
  // be inserted first if the reference were checked at once, so the check of primaryImageId waits
  // for the commit. The ids are given by hand because each row must know the other's.
  connection->inTransaction(TransactionKind::immediate, [&](Connection& c) {
    insert(c, ProjectItem::Draft{.id = 10, .projectId = 1, .primaryImageId = 20});
    insert(c, ProjectImage::Draft{.id = 20, .importItemId = importItem, .projectItemId = 10});
  });
  EXPECT_EQ(findByKey<ProjectItem>(*connection, 10)->primaryImageId, 20);
  EXPECT_THROW(connection->inTransaction(TransactionKind::immediate,
                                         [&](Connection& c) {
                                           // Image 99 never appears, so the transaction fails and
                                           // photo 11 is rolled back with it.
                                           insert(c, ProjectItem::Draft{.id = 11, .projectId = 1,
                                                                        .primaryImageId = 99});
                                         }),
               DatabaseError);
  EXPECT_EQ(findByKey<ProjectItem>(*connection, 11), std::nullopt);
}

TEST_F(ProjectTables, ADraftEditWithOnlyItsImageStoresTheDeclaredDefaults) {
  auto photo = insertPhoto();
  auto edit = insert(*connection, ProjectEdit::Draft{.projectImageId = photo.image});
  std::vector<std::string> groupColumns;
  const auto& all = TableColumns<ProjectEdit>::allColumns();
  // Leaves out the first six columns and balanceEnabled. The offset follows the order of the
  // columns in the record, so a column added or removed changes the count of 29 checked below.
  for (auto it = all.begin() + 6; it != all.end(); ++it)
    if (*it != "balanceEnabled") groupColumns.push_back(*it);
  // A new edit starts at data version 4, the version that the edit migrations end at.
  EXPECT_EQ(storedRow("projectEdits", {"dataVersion", "editVersion", "lookId", "balanceEnabled"}, edit), "4,0,NULL,1");
  std::string nulls = "NULL";
  // Starts at 1 because the string already holds the first NULL.
  for (std::size_t i = 1; i < groupColumns.size(); ++i) nulls += ",NULL";
  EXPECT_EQ(groupColumns.size(), 29u);
  EXPECT_EQ(storedRow("projectEdits", groupColumns, edit), nulls);
  // The connection made it the image's current edit; a second one has no status.
  EXPECT_EQ(findByKey<ProjectEdit>(*connection, edit)->status, AdjustmentVersionStatus::current);
  // The image already has a current edit, so a later one does not take its place.
  auto second = insert(*connection, ProjectEdit::Draft{.projectImageId = photo.image});
  EXPECT_EQ(findByKey<ProjectEdit>(*connection, second)->status, std::nullopt);

  auto record = *findByKey<ProjectEdit>(*connection, second);
  EXPECT_EQ(record.lookId, std::nullopt);
  EXPECT_EQ(record.balanceComponentFields, BalanceComponentFields{});
  record.status = AdjustmentVersionStatus::compare;
  record.balanceComponentFields.contextType = BalanceContextType::libRAW;
  record.balanceComponentFields.exposure = 0.5;
  record.geometryComponentFields.cropOrientation = CropOrientation::left;
  // False is a value of its own here and is stored as 0; an unset flag would be NULL.
  record.geometryComponentFields.cropIsAutoCrop = false;
  record.inputComponentFields.inputType = PipelineInputType::usingLibRAW();
  record.inputComponentFields.inputs = EditInputs::defaultValue();
  record.formationComponentFields.formations = EditFormations::defaultValue();
  record.intermediateComponentFields.postLookGraph = IntermediateGraph{};
  record.editVersion = EditVersion{42};
  update(*connection, record);
  // One field or more was set in each of several component groups. Equality of the whole record
  // shows that no group is lost or written to the columns of another.
  EXPECT_EQ(findByKey<ProjectEdit>(*connection, second), record);
  EXPECT_EQ(storedRow("projectEdits", {"status", "balanceContextType", "cropOrientation", "cropIsAutoCrop"}, second),
            "'compare','libRAW','left',0");
}

TEST_F(ProjectTables, ADraftBatchWithOnlyItsProjectAndRequestStoresTheDefaults) {
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  // The row is compared in the order of the declared columns, so adding or moving one changes this
  // literal. The request is stored even when empty, as JSON with two empty lists.
  EXPECT_EQ(storedRow("imports", TableColumns<ImportBatch>::allColumns(), batch),
            std::to_string(batch) + R"(,1,NULL,'notStarted',NULL,NULL,'{"files":{"_0":{"urls":[],"contentTypes":[]}}}',NULL,NULL,0)");
  connection->execute("UPDATE imports SET status = 'failed', statusError = 'The disk is full.'");
  auto read = *findByKey<ImportBatch>(*connection, batch);
  EXPECT_EQ(read.status, ImportBatchStatus::failed);
  EXPECT_EQ(read.statusError, "The disk is full.");
}

TEST_F(ProjectTables, ADraftItemWithOnlyItsBatchAndContentTypeStoresTheDefaults) {
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  auto item = insert(*connection, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("public.jpeg")});
  std::string expected = std::to_string(item) + ",2," + std::to_string(batch) + ",NULL,NULL,NULL,NULL,'public.jpeg',NULL,'notStarted'";
  // The ten values above and these eight NULLs make up the row.
  for (int i = 0; i < 8; ++i) expected += ",NULL";
  EXPECT_EQ(storedRow("importItems", TableColumns<ImportItem>::allColumns(), item), expected);

  auto record = *findByKey<ImportItem>(*connection, item);
  record.location = ImportItemPhotosAsset{{"L1"}, std::nullopt};
  record.originalFileName = "IMG_0001.JPG";
  // The padded maker and the empty lens name are chosen to show that the facts are tidied: "Maker"
  // without its spaces and line break, and no lens at all. The item's own metadata keeps both
  // texts as they were given.
  record.extractedMetadata = ExtractedMetadata{ImageMetadata{.cameraMake = "  Maker\n", .lensModel = ""}};
  record.pipelineDocument = PipelineDocument({PipelineOption{PixelSize{6000, 4000}, PipelineInputType::usingLibRAW()}});
  update(*connection, record);
  EXPECT_EQ(findByKey<ImportItem>(*connection, item), record);
  // 6000 by 4000 pixels gives 1.5.
  EXPECT_EQ(findByKey<ImportItem>(*connection, item)->ratio(), 1.5);

  // The facts follow the item.
  auto facts = *findByKey<ImportItemFacts>(*connection, item);
  EXPECT_EQ(facts, (ImportItemFacts{item, std::nullopt, ContentType("public.jpeg"), "Maker", std::nullopt,
                                    std::nullopt}));
  EXPECT_EQ(stored("importItems", "extractedMetadata", item),
            R"(text:'{"imageMetadata":{"cameraMake":"  Maker\n","lensModel":""}}')");
  connection->execute("DELETE FROM importItems WHERE id = ?", item);
  EXPECT_EQ(findByKey<ImportItemFacts>(*connection, item), std::nullopt);
}

TEST_F(ProjectTables, OlderExtractedMetadataReadsIntoTheRecord) {
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  auto item = insert(*connection, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("public.jpeg")});
  // The older form is flat, without the imageMetadata key, and holds the time in milliseconds
  // since 1970. 1710000000000 is 16:00:00 UTC on 9 March 2024.
  connection->execute(R"(UPDATE importItems SET extractedMetadata = '{"originalDateTime":1710000000000,"rating":2}')");
  auto read = findByKey<ImportItem>(*connection, item)->extractedMetadata;
  ASSERT_TRUE(read);
  EXPECT_EQ(read->imageMetadata, (ImageMetadata{.captureDateTime = CaptureDateTime{2024, 3, 9, 16, 0, 0}, .rating = 2}));

  // An explicit null under the newer key is an error. It is not read as empty metadata, nor as the
  // older form.
  connection->execute(R"(UPDATE importItems SET extractedMetadata = '{"imageMetadata":null}')");
  EXPECT_THROW(findByKey<ImportItem>(*connection, item), DecodingError);
}

TEST_F(ProjectTables, AnImportItemKeepsItsRenderingMetadataAndColourMatrices) {
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  auto item = insert(*connection, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("com.adobe.raw-image")});
  auto record = *findByKey<ImportItem>(*connection, item);
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = PixelSize(6000, 4000);
  libRAW.d65WhiteBalanceGains = {2, 1, 1.5, 1};
  // Each row adds up to 1, as in 1.7 - 0.5 - 0.2, so equal channel values stay equal.
  libRAW.nativeToSRGBMatrix = ColorMatrix::rowMajor({1.7, -0.5, -0.2, -0.25, 1.45, -0.2, 0.03, -0.5, 1.47});
  record.pipelineImageMetadata = ImageRenderingMetadata{.ciImage = CIImageRenderingMetadata{PixelSize(6000, 4000)},
                                                        .libRAW = libRAW};
  // Derived from the same metadata, so one update covers both columns.
  record.availableColorMatrices = AvailableColorMatrices::fromLibRAWMetadata(libRAW);
  update(*connection, record);
  EXPECT_EQ(findByKey<ImportItem>(*connection, item), record);

  // A stored record of the older forms reads into the typed values.
  connection->execute(R"(UPDATE importItems SET pipelineImageMetadata = '{"libRAW": {
      "orientedNativeSize": {"width": 6000, "height": 4000}, "exposure": 0,
      "d65WhiteBalanceGains": {"red": 2, "green1": 1, "blue": 1.5, "green2": 1},
      "nativeToSRGBMatrix": {"x": {"x":1,"y":0,"z":0,"w":0}, "y": {"x":0,"y":1,"z":0,"w":0},
                             "z": {"x":0,"y":0,"z":1,"w":0}},
      "defaultTemperature": 0, "defaultTint": 0}}')");
  const auto read = findByKey<ImportItem>(*connection, item)->pipelineImageMetadata;
  ASSERT_TRUE(read && read->libRAW);
  // The older matrix is made of three vectors of four numbers; the w of each is dropped, which
  // leaves the 3 by 3 identity.
  EXPECT_EQ(read->libRAW->nativeToSRGBMatrix, ColorMatrix::identity());
  // The stored record has no as-shot gains. They are filled from its D65 gains with the last value
  // set to 0: 2, 1, 1.5, 1 becomes 2, 1, 1.5, 0.
  EXPECT_EQ(read->libRAW->asShotWhiteBalanceGains, (LibRAWRenderingMetadata::WhiteBalanceGains{2, 1, 1.5, 0}));
}

TEST_F(ProjectTables, ImportFolders) {
  auto root = RootURL::fromFileSystemPath("/Volumes/Card/DCIM");
  auto folder = insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = root});
  EXPECT_EQ(findByKey<ImportFolder>(*connection, folder),
            (ImportFolder{.id = folder, .projectId = 1, .rootUrl = root}));
  connection->execute("UPDATE importFolders SET watch = 'paused'");
  EXPECT_EQ(findByKey<ImportFolder>(*connection, folder)->watch, FolderWatch::paused);
  // The same root folder cannot be added to a project twice. The refused insert leaves the first
  // row alone, still paused and not active.
  EXPECT_THROW(insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = root, .watch = FolderWatch::active}),
               DatabaseError);
  EXPECT_EQ(Select<ImportFolder>::all().fetchAll(*connection).size(), 1u);
  EXPECT_EQ(findByKey<ImportFolder>(*connection, folder)->watch, FolderWatch::paused);
}

TEST_F(ProjectTables, LightroomCollections) {
  auto catalog = AbsoluteURL::fromFileSystemPath("/Pictures/Main.lrcat");
  // Three levels are needed: deleting the top one must reach the grandchild through the child, and
  // from there the photo listed in it.
  auto set = insert(*connection, LightroomCollection::Draft{.projectId = 1, .catalogUrl = catalog, .localId = 1,
                                                            .name = "Trips", .kind = LightroomCollectionKind::collectionSet});
  auto child = insert(*connection, LightroomCollection::Draft{.projectId = 1, .catalogUrl = catalog, .localId = 2,
                                                              .parentId = set, .name = "Rome"});
  auto grandchild = insert(*connection, LightroomCollection::Draft{.projectId = 1, .catalogUrl = catalog, .localId = 3,
                                                                   .parentId = child, .name = "Day 1"});
  EXPECT_EQ(findByKey<LightroomCollection>(*connection, set)->parentId, std::nullopt);
  EXPECT_EQ(findByKey<LightroomCollection>(*connection, set)->kind, LightroomCollectionKind::collectionSet);

  auto photo = insertPhoto();
  insert(*connection, LightroomCollectionItem{grandchild, photo.item});
  insert(*connection, LightroomCatalogItem{catalog, photo.item, 77});
  // An item has one entry per catalog, so a different local id does not help. The same item with
  // the same local id is accepted for another catalog.
  EXPECT_THROW(insert(*connection, LightroomCatalogItem{catalog, photo.item, 78}), DatabaseError);
  insert(*connection, LightroomCatalogItem{AbsoluteURL::fromFileSystemPath("/Other.lrcat"), photo.item, 77});
  EXPECT_EQ(Select<LightroomCatalogItem>::all().fetchCount(*connection), 2);

  // One deletion empties both tables.
  deleteByKey<LightroomCollection>(*connection, set);
  EXPECT_EQ(Select<LightroomCollection>::all().fetchCount(*connection), 0);
  EXPECT_EQ(Select<LightroomCollectionItem>::all().fetchCount(*connection), 0);
}

TEST_F(ProjectTables, ADraftLookWithOnlyItsProjectStoresTheDefaults) {
  auto look = insert(*connection, ProjectLook::Draft{.projectId = 1});
  EXPECT_EQ(storedRow("projectLooks", TableColumns<ProjectLook>::allColumns(), look),
            std::to_string(look) + ",1,1,NULL,0.0,NULL,0,NULL,NULL,NULL");
  connection->execute("UPDATE projectLooks SET dataVersion = 0");
  EXPECT_EQ(findByKey<ProjectLook>(*connection, look)->dataVersion, ProjectLook::DataVersion::v0);

  insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 1, .shortcut = LookShortcut::two});
  // A shortcut belongs to one look of a project at most. This look has a position of its own, so
  // the shortcut is what clashes.
  EXPECT_THROW(insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 2, .shortcut = LookShortcut::two}),
               DatabaseError);
  // Looks without a shortcut do not clash: this is the second one. The refused look left no row,
  // hence three in total.
  insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 3});
  EXPECT_EQ(Select<ProjectLook>::all().fetchCount(*connection), 3);

  ProjectLook stored = *findByKey<ProjectLook>(*connection, look);
  stored.lookComponentFields.formationType = PipelineFormationType::using2499();
  stored.lookComponentFields.graph = IntermediateGraph{};
  update(*connection, stored);
  EXPECT_EQ(findByKey<ProjectLook>(*connection, look), stored);
}

TEST_F(ProjectTables, ImportedLookupTables) {
  auto lut = insert(*connection, ImportedLUT::Draft{.key = "Film.cube", .name = "Film", .sourceData = Data{}});
  auto read = *findByKey<ImportedLUT>(*connection, lut);
  // An empty file is stored as an empty blob, which is distinct from NULL.
  EXPECT_EQ(read.sourceData, Data{});
  EXPECT_EQ(read.cubeTitle, std::nullopt);
  EXPECT_EQ(read.parsedColorCube(), std::nullopt);
  EXPECT_EQ(stored("importedLuts", "sourceData", lut), "blob:X''");
  // The key alone decides: another name and other data do not make the table a new one.
  EXPECT_THROW(insert(*connection, ImportedLUT::Draft{.key = "Film.cube", .name = "Other", .sourceData = Data("x")}),
               DatabaseError);

  connection->execute("UPDATE importedLuts SET cubeTitle = 'Film', cubeData = X'0102'");
  // The title and the data are there but the dimension is not, so there is still no cube. Setting
  // it to 2 completes the three parts, and the stored bytes come back unchanged.
  EXPECT_EQ(findByKey<ImportedLUT>(*connection, lut)->parsedColorCube(), std::nullopt);
  connection->execute("UPDATE importedLuts SET cubeDimension = 2");
  EXPECT_EQ(findByKey<ImportedLUT>(*connection, lut)->parsedColorCube(),
            (ParsedColorCube{"Film", Data{1, 2}, 2}));
}

}  // namespace
}  // namespace pelora
