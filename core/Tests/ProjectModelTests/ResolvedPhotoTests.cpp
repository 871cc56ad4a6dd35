/*
 * Checks how a ResolvedPhoto is read from the project database and when an observation of it
 * fetches again. Most tests insert rows through the fixture, alter them with plain SQL and read
 * the record back, so one expectation covers the joins, the decoding by column position and the
 * values derived from the record. The sample formation of an edit and that of a look differ, which
 * is how the look tests tell whose values were used. The observation test opens a database of its
 * own and runs the fetches by hand in order to count them.
 */
#include <gtest/gtest.h>

#include "BrowsingDatabase.h"
#include "Database/Observation.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ImportAvailability.h"
#include "ProjectModel/LooksList.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectLook.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

// Differs from warmLook in its type, and its formations are switched off, so a lost switch or a
// mix-up with the look's values shows in a comparison.
FormationComponent lutFormation() {
  FormationComponent formation;
  formation.formationType = PipelineFormationType::usingLUT();
  formation.formations.isEnabled = false;
  return formation;
}

// Every look that the fixture inserts carries these values; looks are told apart by id, name and
// version only.
ResolvedLook warmLook() {
  ResolvedLook look;
  look.formationType = PipelineFormationType::using2499();
  return look;
}

// Each test starts with one import folder, and filePhoto puts its photos under day1 in it. The
// helpers find the image and the import item from the photo's id, so tests need to keep only that
// id.
class ResolvedPhotoQuery : public BrowsingDatabase {
 protected:
  ResolvedPhotoQuery() { folder = addFolder("/photos/trip"); }

  // Needs a photo whose primaryImageId is set, so call it before a test clears that column.
  std::int64_t imageOf(std::int64_t photo) {
    return *connection->fetchOne<std::int64_t>("SELECT primaryImageId FROM projectItems WHERE id = ?", photo);
  }
  // Goes through the primary image as well: an item with two images gives the import item of the
  // primary one.
  std::int64_t importItemOf(std::int64_t photo) {
    return *connection->fetchOne<std::int64_t>(
        "SELECT importItemId FROM projectImages JOIN projectItems ON projectItems.primaryImageId = projectImages.id "
        "WHERE projectItems.id = ?",
        photo);
  }
  std::int64_t filePhoto(const std::string& name = "a.jpg") {
    return addPhoto({.fileName = name, .folder = folder, .relativeUrl = "day1/" + name});
  }
  // Overwrites the draft's projectImageId with the primary image. An edit without a status becomes
  // the current one, while an explicit status such as compare is kept. An edit for another image
  // has to be inserted directly.
  std::int64_t edit(std::int64_t photo, ProjectEdit::Draft draft) {
    draft.projectImageId = imageOf(photo);
    if (!draft.status) draft.status = AdjustmentVersionStatus::current;
    return insert(*connection, draft);
  }
  // An absent name makes an unnamed look. Tests give each look its own version where they check
  // which look's stamp was read.
  std::int64_t look(std::optional<std::string> name, std::uint64_t version = 0) {
    return insert(*connection, ProjectLook::Draft{.projectId = 1,
                                                  .name = std::move(name),
                                                  .editVersion = EditVersion{version},
                                                  .lookComponentFields = lookComponentFields(warmLook())});
  }
  ResolvedPhotoRequest::Value fetch(std::int64_t photo) { return ResolvedPhotoRequest{photo}.fetch(*connection); }

  std::int64_t folder = 0;
};

TEST_F(ResolvedPhotoQuery, APhotoWithoutEditReadsItsImportAndTheComponentDefaults) {
  auto photo = filePhoto();
  // Fills two of the import's JSON columns and leaves the rendering metadata NULL, so one read
  // shows both a decoded value and an absent one.
  connection->execute(
      "UPDATE importItems SET status = 'processed', pipelineDocument = ?, availableColorMatrices = ? WHERE id = ?",
      encodeJSON(PipelineDocument::sampleOpenDomain()), encodeJSON(AvailableColorMatrices{}), importItemOf(photo));

  auto statement = ResolvedPhoto::query(SQLQuery::from("projectItems"));
  // The record is decoded by position, so a column added, dropped or moved in the statement must
  // be matched in the decoder and in the hand-made row further down.
  EXPECT_EQ(connection->cachedStatement(statement.text)->columnCount(), 26);

  auto resolved = fetch(photo);
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->id(), photo);
  EXPECT_EQ(resolved->importItemStatus, ImportItemStatus::processed);
  EXPECT_EQ(resolved->rootUrl, RootURL::fromFileSystemPath("/photos/trip"));
  EXPECT_EQ(resolved->location,
            ImportItemLocation(ImportItemFile{folder, *RelativeURL::fromRawValue("day1/a.jpg")}));
  EXPECT_EQ(resolved->url(), URL::fileURL("/photos/trip/day1/a.jpg", false));
  EXPECT_EQ(resolved->originalFileName, "a.jpg");
  EXPECT_EQ(resolved->contentType, ContentType("public.jpeg"));
  EXPECT_EQ(resolved->pipelineDocument, PipelineDocument::sampleOpenDomain());
  EXPECT_EQ(resolved->availableColorMatrices, AvailableColorMatrices{});
  EXPECT_EQ(resolved->pipelineImageMetadata, std::nullopt);

  // No current edit: the components at their defaults, the stamp 0.
  EXPECT_EQ(resolved->projectEditId, std::nullopt);
  // The stored version is absent, while resolvedEditVersion below turns that absence into version
  // 0.
  EXPECT_EQ(resolved->projectEditVersion, std::nullopt);
  // Input and formation stay absent without an edit, as there is nothing to say which was chosen.
  // Balance, geometry and intermediate always hold a value and start at their defaults.
  EXPECT_EQ(resolved->inputComponent, std::nullopt);
  EXPECT_EQ(resolved->formationComponent, std::nullopt);
  EXPECT_EQ(resolved->balanceComponent, BalanceComponent{});
  EXPECT_EQ(resolved->geometryComponent, GeometryComponent{});
  EXPECT_EQ(resolved->intermediateComponent, IntermediateComponent{});
  EXPECT_EQ(resolved->referencedLookComponent, std::nullopt);
  EXPECT_EQ(resolved->resolvedEditVersion(), (ResolvedEditVersion{EditVersion{0}, std::nullopt}));
  EXPECT_FALSE(resolved->isUnavailable());
  EXPECT_EQ(resolved->unavailability(), std::nullopt);
}

// The record needs the whole chain from item to primary image to import item. A break at either
// link removes the row instead of giving a record with holes, and an unknown id gives the same
// empty result.
TEST_F(ResolvedPhotoQuery, ItemsWithoutAPrimaryImageOrImportItemGiveNoRow) {
  auto kept = filePhoto("kept.jpg");
  auto noImage = filePhoto("noImage.jpg");
  auto noItem = filePhoto("noItem.jpg");
  // The item and its image row both remain; only the pointer from one to the other is cleared.
  connection->execute("UPDATE projectItems SET primaryImageId = NULL WHERE id = ?", noImage);
  connection->execute("DELETE FROM importItems WHERE id = ?", importItemOf(noItem));

  EXPECT_EQ(fetch(noImage), std::nullopt);
  EXPECT_EQ(fetch(noItem), std::nullopt);
  EXPECT_EQ(fetch(9999), std::nullopt);
  // A list statement leaves them out and keeps the caller's order.
  auto all = fetchAll<ResolvedPhoto>(
      *connection, ResolvedPhoto::query(SQLQuery::from("projectItems")
                                             .where(SQLFragment::column("projectItems", "id") + " >= 0")
                                             .orderBy({OrderingTerm::descendingBy(
                                                 SQLFragment::column("projectItems", "id"))})));
  // Asserted before indexing, so that an empty result ends the test here.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].projectItemId, kept);
}

// An offline mark belongs to the import folder and so covers the photos in it, while a missing
// mark belongs to a single import item. The asset is read in every round to show that marks on the
// folder do not reach it.
TEST_F(ResolvedPhotoQuery, AvailabilityComesFromTheTwoTables) {
  auto photo = filePhoto();
  auto asset = addPhoto({.contentType = "public.heic", .asset = "ASSET-1"});
  struct Case {
    const char* name;
    bool offline, missing;
    std::optional<ItemUnavailability> expected;
  };
  // When both marks are set, the offline volume is the reason given. The two flags themselves stay
  // independent: the second row expects both to be true.
  const Case cases[] = {
      {"reachable", false, false, std::nullopt},
      {"offline and missing", true, true, ItemUnavailability::volumeOffline("Archive")},
      {"missing only", false, true, ItemUnavailability::fileMissing()},
      {"offline only", true, false, ItemUnavailability::volumeOffline("Archive")},
  };
  for (const auto& c : cases) {
    // Both tables are emptied first, so that a mark from the previous case cannot leak into this
    // one.
    connection->execute("DELETE FROM offlineImportFolders");
    connection->execute("DELETE FROM missingImportItems");
    if (c.offline)
      insert(*connection, OfflineImportFolder{.importFolderId = folder, .volumeName = "Archive"});
    if (c.missing) insert(*connection, MissingImportItem{.importItemId = importItemOf(photo)});
    auto resolved = fetch(photo);
    ASSERT_TRUE(resolved) << c.name;
    EXPECT_EQ(resolved->isVolumeOffline, c.offline) << c.name;
    EXPECT_EQ(resolved->isFileMissing, c.missing) << c.name;
    EXPECT_EQ(resolved->offlineVolumeName, c.offline ? std::optional<std::string>("Archive") : std::nullopt)
        << c.name;
    EXPECT_EQ(resolved->isUnavailable(), c.offline || c.missing) << c.name;
    EXPECT_EQ(resolved->unavailability(), c.expected) << c.name;

    // An asset joins no folder: never offline, no root.
    auto fromPhotos = fetch(asset);
    ASSERT_TRUE(fromPhotos) << c.name;
    EXPECT_FALSE(fromPhotos->isVolumeOffline) << c.name;
    EXPECT_EQ(fromPhotos->offlineVolumeName, std::nullopt) << c.name;
    EXPECT_EQ(fromPhotos->rootUrl, std::nullopt) << c.name;
  }
  // Read once more after the loop, for the parts that do not depend on the marks. The last round
  // has already asserted that this row exists.
  auto fromPhotos = *fetch(asset);
  EXPECT_EQ(fromPhotos.location,
            ImportItemLocation(ImportItemPhotosAsset{PhotosAssetLocalIdentifier{"ASSET-1"}, std::nullopt}));
  EXPECT_EQ(fromPhotos.url(), std::nullopt);
  auto source = fromPhotos.imageSourceReference();
  ASSERT_TRUE(source && source->photosAsset());
  EXPECT_EQ(source->photosAsset()->localIdentifier.rawValue, "ASSET-1");
  EXPECT_EQ(source->photosAsset()->contentType, UTType::heic());
}

// The reason a failed import stored is the photo's failure while its file
// can be reached; a photo of any other status, or whose file is missing or
// offline (the badge then says that), has none.
TEST_F(ResolvedPhotoQuery, AFailedImportGivesItsStoredReason) {
  auto photo = filePhoto();
  const std::string reason = "The file could not be read as an image: the file is a QOI image, a kind Pelora does not read.";
  const struct {
    const char* status;
    std::optional<std::string> error;
    bool missing;
    std::optional<std::string> failure;
  } cases[] = {
      {"processingFailed", reason, false, reason},
      {"processingFailed", reason, true, std::nullopt},
      {"processingFailed", std::nullopt, false, std::nullopt},
      {"processed", std::nullopt, false, std::nullopt},
      {"notStarted", reason, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.status) + (c.missing ? ", missing" : ""));
    connection->execute("DELETE FROM missingImportItems");
    if (c.missing) insert(*connection, MissingImportItem{.importItemId = importItemOf(photo)});
    connection->execute("UPDATE importItems SET status = ?, statusError = ? WHERE id = ?", std::string(c.status),
                        c.error, importItemOf(photo));
    auto resolved = fetch(photo);
    ASSERT_TRUE(resolved);
    // The stored column is read back unchanged in every case; importFailure alone applies the
    // rules about status and reachability.
    EXPECT_EQ(resolved->importItemStatusError, c.error);
    EXPECT_EQ(resolved->importFailure(), c.failure);
  }
}

TEST_F(ResolvedPhotoQuery, OnlyTheCurrentEditOfThePrimaryImageCounts) {
  auto photo = filePhoto();
  InputComponent input{PipelineInputType::usingLibRAW()};
  GeometryComponent turned;
  turned.orientation.settings.value = CropOrientation(CropOrientation::right);
  // The inserts rule out simpler ways to pick an edit: the first on the image has version 5, the
  // last has version 7, and the highest version overall, 99, sits on another image. Only status
  // and primary image together lead to version 42.
  edit(photo, {.editVersion = EditVersion{5},
               .status = AdjustmentVersionStatus::compare,
               .inputComponentFields = inputComponentFields(InputComponent{PipelineInputType::usingCIRAW()})});
  auto current = edit(photo, {.editVersion = EditVersion{42},
                              .geometryComponentFields = geometryComponentFields(turned),
                              .inputComponentFields = inputComponentFields(input)});
  edit(photo, {.editVersion = EditVersion{7}, .status = AdjustmentVersionStatus::compare});
  // A second image of the item, not its primary one, with an edit of its own.
  connection->execute(
      "INSERT INTO importItems (importBatchId, contentType) SELECT importBatchId, contentType FROM importItems "
      "WHERE id = ?",
      importItemOf(photo));
  // lastInsertedRowID refers to the import item just added, so no other insert may come between
  // the two statements.
  auto other = insert(*connection,
                      ProjectImage::Draft{.importItemId = connection->lastInsertedRowID(), .projectItemId = photo});
  // Inserted directly because the edit helper would attach it to the primary image. It is current
  // as well, so status alone would not exclude it.
  insert(*connection, ProjectEdit::Draft{.editVersion = EditVersion{99},
                                         .projectImageId = other,
                                         .status = AdjustmentVersionStatus::current});

  auto rows = fetchAll<ResolvedPhoto>(*connection, ResolvedPhoto::query(SQLQuery::from("projectItems")));
  // Four edits and two images still give one row: the joins must not multiply the item.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].projectEditId, current);
  EXPECT_EQ(rows[0].projectEditVersion, EditVersion{42});
  EXPECT_EQ(rows[0].inputComponent, input);
  EXPECT_EQ(rows[0].geometryComponent, turned);
  EXPECT_EQ(rows[0].resolvedEditVersion(), (ResolvedEditVersion{EditVersion{42}, std::nullopt}));
}

// Two facts decide: whether the edit has a formation of its own, and whether its look can be
// found. Both give a modified look, a formation alone a custom look, a look alone a referenced
// look, and neither the default look. The one edit is taken through all four states in turn.
TEST_F(ResolvedPhotoQuery, TheLookOfTheEditDecidesTheLookValues) {
  auto photo = filePhoto();
  auto film = look("Film", 8);
  auto unnamed = look(std::nullopt, 9);
  auto editId = edit(photo, {.lookId = film, .formationComponentFields = formationComponentFields(lutFormation())});

  // Own formation from a look: modified.
  auto modified = *fetch(photo);
  ASSERT_TRUE(modified.formationComponent);
  EXPECT_EQ(modified.formationComponent->lookReference, LookReference::fromInt(film));
  ASSERT_TRUE(modified.referencedLookComponent);
  EXPECT_EQ(modified.referencedLookComponent->lookReference, LookReference::fromInt(film));
  EXPECT_EQ(modified.lookEditsType(), LookEditsType::modifiedLook);
  EXPECT_EQ(modified.selectedLook(), SelectedLook::fromLookId(film, true));
  EXPECT_EQ(modified.selectedLookId(), film);
  EXPECT_EQ(modified.lookName(), "Film");
  // The edit's own formation wins over the values of the look it started from, while the name and
  // the look's version still come from the look.
  EXPECT_EQ(modified.resolvedLook(), lutFormation().resolvedLook());
  EXPECT_EQ(modified.resolvedEditVersion().lookEditVersion, EditVersion{8});

  // The look deleted under the edit: a custom look of the photo's own.
  connection->execute("PRAGMA foreign_keys = OFF");
  connection->execute("DELETE FROM projectLooks WHERE id = ?", film);
  connection->execute("PRAGMA foreign_keys = ON");
  // Confirms that the dangling id is really there; otherwise the checks below would only test an
  // edit without a look.
  EXPECT_EQ(*connection->fetchOne<std::optional<std::int64_t>>("SELECT lookId FROM projectEdits WHERE id = ?", editId),
            film);
  auto custom = *fetch(photo);
  EXPECT_EQ(custom.referencedLookComponent, std::nullopt);
  ASSERT_TRUE(custom.formationComponent);
  // The record drops the id that leads nowhere, so no caller can select or name a look that does
  // not exist.
  EXPECT_EQ(custom.formationComponent->lookReference, std::nullopt);
  EXPECT_EQ(custom.lookEditsType(), LookEditsType::customLook);
  EXPECT_EQ(custom.selectedLook(), std::nullopt);
  EXPECT_EQ(custom.selectedLookId(), std::nullopt);
  EXPECT_EQ(custom.lookName(), "Untitled");
  EXPECT_EQ(custom.resolvedEditVersion().lookEditVersion, std::nullopt);

  // No formation of its own: the referenced look, named or not.
  auto warm = look("Warm", 3);
  struct Case {
    std::int64_t look;
    const char* name;
  };
  for (const Case& c : {Case{warm, "Warm"}, Case{unnamed, "Untitled"}}) {
    // Both formation columns are cleared together with the change of look, which makes the
    // formation component absent and lets the look's values through.
    connection->execute(
        "UPDATE projectEdits SET lookId = ?, editsFormationType = NULL, editsFormations = NULL WHERE id = ?", c.look,
        editId);
    auto referenced = *fetch(photo);
    EXPECT_EQ(referenced.formationComponent, std::nullopt) << c.name;
    EXPECT_EQ(referenced.lookEditsType(), LookEditsType::referencedLook) << c.name;
    EXPECT_EQ(referenced.selectedLook(), SelectedLook::fromLookId(c.look, false)) << c.name;
    EXPECT_EQ(referenced.lookName(), c.name);
    EXPECT_EQ(referenced.resolvedLook(), warmLook()) << c.name;
  }

  // Neither: the default look.
  connection->execute("UPDATE projectEdits SET lookId = NULL WHERE id = ?", editId);
  auto base = *fetch(photo);
  EXPECT_EQ(base.lookEditsType(), LookEditsType::defaultLook);
  EXPECT_EQ(base.selectedLook(), SelectedLook::defaultLook());
  EXPECT_EQ(base.selectedLookId(), std::nullopt);
  // The default look has a name of its own, different from the "Untitled" of unnamed and custom
  // looks.
  EXPECT_EQ(base.lookName(), "Base");
  EXPECT_EQ(base.resolvedLook(), ResolvedLook::defaultValue());
}

// A look is shown before its write is stored from the record and the
// project's list of looks: what the record takes must be what the written
// row reads back, or the picture would change once more after the write.
TEST_F(ResolvedPhotoQuery, TakingALookGivesTheRecordThatTheWriteReadsBack) {
  auto photo = filePhoto();
  auto film = look("Film", 8);
  auto unnamed = look(std::nullopt, 9);
  const auto editId = edit(photo, {.lookId = film, .formationComponentFields = formationComponentFields(lutFormation())});
  // Fetched once, before the loop: the cases change only the edit, so the list stays valid
  // throughout. It has to outlive the item pointer taken from it.
  const std::vector<LookListItem> looks = LooksList{1}.fetch(*connection).allItems();
  struct Case {
    const char* name;
    // A null pointer stands for the starting state, in which the edit has both the film look and
    // its own formation.
    const char* before;  // the edit's look columns before the write
    std::optional<std::int64_t> look;
  };
  const Case cases[] = {
      {"own formation to its look", nullptr, film},
      {"own formation to the base look", nullptr, std::nullopt},
      {"referenced look to an unnamed one", "lookId = ?1, editsFormationType = NULL, editsFormations = NULL", unnamed},
      {"base look to a look", "lookId = NULL, editsFormationType = NULL, editsFormations = NULL", film},
  };
  // Writes through the typed assignments for this one edit, so the change under test takes the
  // same form as the set-up.
  const auto update = [&](const SQLAssignments& assignments) {
    execute(*connection, updateStatement<ProjectEdit>(assignments, SQLFragment("id = ") + SQLFragment::value(editId)));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case sets its own starting state, since the one before has left the edit changed. The
    // placeholders are numbered so that ?2 stays the edit's id even in a fragment that does not
    // use ?1.
    if (c.before)
      connection->execute(std::string("UPDATE projectEdits SET ") + c.before + " WHERE id = ?2", film, editId);
    else
      update(SQLAssignments{ProjectEdit::Updates::setLookId(film)} + ProjectEdit::Updates::setFormationComponent(lutFormation()));
    // Order matters here: read the record before the write, apply the look to it in memory, write
    // the same change, then read again. Reading after the write would compare the stored row with
    // itself.
    ResolvedPhoto ahead = *fetch(photo);
    // The qualifier is needed because the variable being declared is also called item and would
    // hide the function in its own initializer. Null asks for the base look.
    const LookListItem* item = c.look ? pelora::item(looks, *c.look) : nullptr;
    // Without this check, a look missing from the list would pass as a request for the base look.
    ASSERT_EQ(item != nullptr, c.look.has_value());
    ahead.takeLook(item);
    update(SQLAssignments{ProjectEdit::Updates::setLookId(c.look)} + ProjectEdit::Updates::setFormationComponent(std::nullopt));
    const ResolvedPhoto stored = *fetch(photo);
    EXPECT_EQ(ahead.formationComponent, stored.formationComponent);
    EXPECT_EQ(ahead.referencedLookComponent, stored.referencedLookComponent);
    EXPECT_EQ(ahead.referencedLookName, stored.referencedLookName);
    EXPECT_EQ(ahead.lookComponent(), stored.lookComponent());
    EXPECT_EQ(ahead.edits(), stored.edits());
  }
}

// Rows are read by position; a hand-made row of 26 values shows the rules.
TEST_F(ResolvedPhotoQuery, RequiredColumnsAndJSONFailTheRow) {
  // Positions: 0 item, 1 status, 2 and 3 the flags, 4 volume, 5 root, 6 to 9
  // the location, 10 file name, 11 content type, 12 to 14 the import's JSON,
  // 15 and 16 the edit, 17 to 22 the components, 23 and 24 the look, 25
  // the import's failure.
  std::vector<std::string> valid(26, "NULL");
  // The values are pasted into the SQL text as literals, so strings carry their own single quotes
  // while numbers and NULL do not.
  valid[0] = "1";
  valid[1] = "'processed'";
  valid[2] = valid[3] = "0";
  valid[11] = "'public.jpeg'";
  // An empty object is enough for the balance and decodes to its defaults; the other two
  // components are given in full by their encoder.
  valid[19] = "'{}'";
  auto literal = [](std::string json) {
    // Doubles each single quote for SQL. The search goes on two characters later, past the pair
    // just made, or it would find the same quote forever: in "it's" the quote is at 2, the text
    // becomes "it''s", and the next search starts at 4.
    for (std::size_t at = json.find('\''); at != std::string::npos; at = json.find('\'', at + 2)) json.insert(at, "'");
    return "'" + json + "'";
  };
  valid[20] = literal(encodeJSON(GeometryComponent{}));
  valid[21] = literal(encodeJSON(IntermediateComponent{}));
  // Replaces one column of the valid row and decodes the result. A position beyond the last
  // column, such as 99, changes nothing and so reads the valid row itself.
  auto row = [&](std::size_t position, const std::string& value) {
    auto columns = valid;
    if (position < columns.size()) columns[position] = value;
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < columns.size(); ++i) sql += (i ? ", " : "") + columns[i];
    return fetchOne<ResolvedPhoto>(*connection, SQLFragment(sql));
  };
  auto read = row(99, "");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->contentType, ContentType("public.jpeg"));
  EXPECT_EQ(read->balanceComponent, BalanceComponent{});

  struct Missing {
    const char* field;
    std::size_t position;
  };
  // These fields have no absent form in the record, so NULL must fail the row and not turn into a
  // default. The other columns may be NULL, as the valid row shows.
  const Missing required[] = {{"projectItemId", 0},     {"importItemStatus", 1},     {"isVolumeOffline", 2},
                              {"isFileMissing", 3},     {"contentType", 11},         {"balanceComponent", 19},
                              {"geometryComponent", 20}, {"intermediateComponent", 21}};
  for (const auto& m : required) {
    try {
      // Expected to throw, so the next line is reached only when NULL was accepted.
      row(m.position, "NULL");
      ADD_FAILURE() << m.field << " read as absent";
    } catch (const RowDecodingError& error) {
      // The reported position ties the field to its column, so two swapped columns would show up
      // here.
      EXPECT_EQ(error.position(), static_cast<int>(m.position)) << m.field;
    }
  }
  // JSON of the wrong shape throws and is not read as an absent component. The status is plain
  // text, so an unknown word there raises a different exception type.
  EXPECT_THROW(row(12, "'{\"options\": 3}'"), DecodingError);  // pipelineDocument
  EXPECT_THROW(row(17, "'[]'"), DecodingError);                  // inputComponent
  EXPECT_THROW(row(1, "'unheard'"), ColumnDecodingError);     // status
}

// Fails at compile time if the request no longer meets what observation asks of it, apart from
// whether a test uses it.
static_assert(ObservableRequest<ResolvedPhotoRequest>);

TEST(ResolvedPhotoRequests, EqualRequestsAreOneKey) {
  EXPECT_EQ(ResolvedPhotoRequest{4}, ResolvedPhotoRequest{4});
  EXPECT_NE(ResolvedPhotoRequest{4}, ResolvedPhotoRequest{5});
  // Equal requests must hash alike, or a hashed container would keep two entries for the same
  // photo.
  EXPECT_EQ(std::hash<ResolvedPhotoRequest>{}({4}), std::hash<ResolvedPhotoRequest>{}({4}));
}

TEST(ResolvedPhotoObservation, FetchesAgainAfterCommitsToTheEightTablesOnly) {
  // Fetches run only when the test runs them.
  testing::ManualQueue fetches;
  // The database hands its fetches to the queue, so none runs until runAll is called and the
  // counts below do not depend on timing.
  Database database = testing::openProjectFixtureDatabase(fetches.poster());
  std::int64_t photo = 0;
  database.write([&](Connection& c) {
    // Parents are inserted before the rows that refer to them. Item and image refer to each other,
    // so the item starts without a primary image and gets it by the final update.
    c.executeScript(
        "INSERT INTO projects (id, name) VALUES (1, 'Test');"
        "INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{}');"
        "INSERT INTO importFolders (id, projectId, rootUrl) VALUES (1, 1, 'file:///photos/');"
        "INSERT INTO importItems (id, importBatchId, contentType, importFolderId, relativeUrl) "
        "  VALUES (1, 1, 'public.jpeg', 1, 'a.jpg');"
        "INSERT INTO projectItems (id, projectId) VALUES (1, 1);"
        "INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (1, 1, 1);"
        "UPDATE projectItems SET primaryImageId = 1;");
    auto film = insert(c, ProjectLook::Draft{.projectId = 1, .name = "Film"});
    insert(c, ProjectEdit::Draft{.projectImageId = 1, .status = AdjustmentVersionStatus::current, .lookId = film});
    photo = 1;
  });
  const ResolvedPhotoRequest request{photo};
  // Counts the runs of the fetch itself, apart from the values delivered, because the question is
  // whether a commit leads to a new read.
  int fetched = 0;
  std::vector<ResolvedPhotoRequest::Value> values;
  auto token = ValueObservation<ResolvedPhotoRequest::Value>([&](Connection& c) {
                 ++fetched;
                 // Values are delivered at once on the thread that runs the fetch, so they are in
                 // the list when runAll returns.
                 return request.fetch(c);
               }).start(database, [](std::function<void()> deliver) { deliver(); },
                        [&](const ResolvedPhotoRequest::Value& value) { values.push_back(value); });
  fetches.runAll();
  ASSERT_EQ(fetched, 1);
  ASSERT_EQ(values.size(), 1u);
  ASSERT_TRUE(values[0]);
  EXPECT_EQ(values[0]->referencedLookName, "Film");

  struct Case {
    const char* table;
    const char* sql;
  };
  // One statement for each table that the record is read from. The changes build on one another,
  // and the last value is expected to show them together.
  const Case cases[] = {
      {"projectItems", "UPDATE projectItems SET rating = 3"},
      {"projectImages", "UPDATE projectImages SET role = 'primary'"},
      {"importItems", "UPDATE importItems SET originalFileName = 'b.jpg'"},
      {"missingImportItems", "INSERT INTO missingImportItems (importItemId) VALUES (1)"},
      {"importFolders", "UPDATE importFolders SET rootUrl = 'file:///other/'"},
      {"offlineImportFolders", "INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (1, 'V')"},
      {"projectEdits", "UPDATE projectEdits SET editVersion = 12"},
      {"projectLooks", "UPDATE projectLooks SET name = 'Grain'"},
  };
  for (const auto& c : cases) {
    int before = fetched;
    database.write([&](Connection& connection) { connection.execute(c.sql); });
    fetches.runAll();
    // Exactly one more: a fetch that is missing or repeated fails for the table named.
    EXPECT_EQ(fetched, before + 1) << c.table;
  }
  int before = fetched;
  // The imports table belongs to the same project, but the record takes nothing from it, so this
  // commit must not cause a fetch.
  database.write([](Connection& c) { c.execute("UPDATE imports SET status = 'failed'"); });
  fetches.runAll();
  EXPECT_EQ(fetched, before);

  ASSERT_FALSE(values.empty());
  const auto& last = values.back();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->originalFileName, "b.jpg");
  // The item is marked missing as well by now, and the offline volume still takes precedence.
  EXPECT_EQ(last->unavailability(), ItemUnavailability::volumeOffline("V"));
  EXPECT_EQ(last->rootUrl, RootURL::fromRawValue("file:///other/"));
  EXPECT_EQ(last->projectEditVersion, EditVersion{12});
  EXPECT_EQ(last->referencedLookName, "Grain");
  // The callbacks hold references to the locals of this test, so the observation is ended while
  // these are still alive.
  token.cancel();
}

}  // namespace
}  // namespace pelora
