/*
 * Checks how records are written to table rows and read back, and which stored values make reading
 * a row fail. Tests either write through insert and update and look at the raw column, or put a
 * raw value in with SQL and read it through Select, findByKey or a Selection. Bypassing the record
 * types in one direction keeps an encoding mistake from being hidden by a matching decoding
 * mistake. Failures are told apart by exception type and, for column errors, by kind, so a change
 * to what a decoder throws shows up here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <type_traits>

#include "IssueReporting/IssueReporting.h"
#include "ProjectDatabaseTest.h"

namespace pelora {
namespace {

// The constructor adds the project that the other rows refer to as projectId 1, so tests can
// insert looks, groups, folders and batches without creating a parent first.
class TableRows : public ProjectDatabaseTest {
 protected:
  TableRows() { insertProject(); }

  // Writes the texts as given, without going through ReleaseChannel or the date encoder.
  void insertHistory(const std::string& channel, const std::string& lastOpenedAt) {
    connection->execute("INSERT INTO projectDatabaseHistory (channel, version, lastOpenedAt) VALUES (?, '1.0', ?)",
                        channel, lastOpenedAt);
  }
};

TEST_F(TableRows, DatesAreUTCTextWithMilliseconds) {
  // Date counts seconds from the start of 2001 in UTC. 2 January 2024 is 8401 days later, which
  // makes 725846400 seconds, and 03:04:05 adds 11045, giving 725857445.
  insert(*connection, ProjectDatabaseHistory{ReleaseChannel::beta, {"1.0"}, std::nullopt, Date(725857445.3)});
  EXPECT_EQ(stored("projectDatabaseHistory", "lastOpenedAt", 1), "text:'2024-01-02 03:04:05.300'");
  auto read = Select<ProjectDatabaseHistory>::all().fetchOne(*connection);
  ASSERT_TRUE(read);
  EXPECT_EQ(formatDatabaseDate(read->lastOpenedAt), "2024-01-02 03:04:05.300");
  // The fraction .3 has no exact double form and passes through text with three decimals, so the
  // comparison allows a small difference. The whole second further down can be compared exactly.
  EXPECT_NEAR(read->lastOpenedAt.secondsSinceReferenceDate, 725857445.3, 1e-6);

  // A text without a fraction is accepted as well and reads as the full second.
  connection->execute("UPDATE projectDatabaseHistory SET lastOpenedAt = '2024-01-02 03:04:05'");
  EXPECT_EQ(Select<ProjectDatabaseHistory>::all().fetchOne(*connection)->lastOpenedAt, Date(725857445));

  // A T between date and time, a zone suffix and free text are all refused, even where the text is
  // a valid ISO 8601 date.
  for (const char* text : {"2024-01-02T03:04:05Z", "2024-01-02T03:04:05.300+01:00", "yesterday"}) {
    connection->execute("UPDATE projectDatabaseHistory SET lastOpenedAt = ?", text);
    try {
      Select<ProjectDatabaseHistory>::all().fetchAll(*connection);
      // Reached when no exception was thrown. ADD_FAILURE records the failure and lets the loop go
      // on to the remaining texts.
      ADD_FAILURE() << text;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::invalidDate) << text;
    }
  }
  // Only text is a date: neither a number nor a blob holding date text.
  for (const char* value : {"725857445", "CAST('2024-01-02 03:04:05' AS BLOB)"}) {
    // The value is spliced into the statement, not bound, because the CAST has to be evaluated by
    // SQLite to yield a blob.
    connection->execute(std::string("UPDATE projectDatabaseHistory SET lastOpenedAt = ") + value);
    try {
      Select<ProjectDatabaseHistory>::all().fetchAll(*connection);
      ADD_FAILURE() << value;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::invalidDate) << value;
    }
  }
}

TEST_F(TableRows, UUIDsAreWrittenLowerCaseAndReadInEitherCase) {
  // Parsed from upper case, while the stored text expected below is lower case, so the writer's
  // own spelling is what gets checked.
  auto uuid = *UUID::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8");
  Project project = *Select<Project>::all().fetchOne(*connection);
  project.currentExportPresetId = uuid;
  project.uuid = uuid;
  EXPECT_TRUE(update(*connection, project));
  EXPECT_EQ(stored("projects", "currentExportPresetId", 1), "text:'6ba7b810-9dad-11d1-80b4-00c04fd430c8'");

  // Changes just the letter case of the stored text; the value read must still equal the original.
  connection->execute("UPDATE projects SET currentExportPresetId = upper(currentExportPresetId)");
  EXPECT_EQ(Select<Project>::all().fetchOne(*connection)->currentExportPresetId, uuid);

  // A malformed text in this column fails the read instead of being taken for an absent preset.
  connection->execute("UPDATE projects SET currentExportPresetId = 'not-a-uuid'");
  try {
    Select<Project>::all().fetchAll(*connection);
    ADD_FAILURE();
  } catch (const ColumnDecodingError& error) {
    EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::invalidUUID);
  }
}

// Values that name no case, and texts a value type rejects, fail the row as
// corrupted data, also in optional fields.
TEST_F(TableRows, StoredValuesThatNameNoCaseFailTheRow) {
  // Each table that a case below damages gets a valid row first, so the damaged column is the one
  // thing that can make the read fail.
  auto photo = insertPhoto();
  auto look = insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 1});
  auto edit = insert(*connection, ProjectEdit::Draft{.projectImageId = photo.image});
  auto group = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "G"});
  auto folder = insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath("/p")});
  auto collection = insert(*connection, LightroomCollection::Draft{
                                            .projectId = 1, .catalogUrl = AbsoluteURL::fromFileSystemPath("/c.lrcat"),
                                            .localId = 5, .name = "All", .kind = LightroomCollectionKind::collection});
  insertHistory("dev", "2024-01-02 03:04:05.000");

  // One damaged column: where it is, what is stored there, and a read that decodes the table's
  // rows. Rows are addressed by rowid, which works without knowing the name of a table's key
  // column.
  struct Case {
    std::string table, column;
    std::int64_t rowid;
    DatabaseValue value;
    std::function<void()> read;
  };
  auto items = [&] { Select<ImportItem>::all().fetchAll(*connection); };
  auto edits = [&] { Select<ProjectEdit>::all().fetchAll(*connection); };
  auto looks = [&] { Select<ProjectLook>::all().fetchAll(*connection); };
  auto batches = [&] { Select<ImportBatch>::all().fetchAll(*connection); };
  // Names must match a case exactly: Beta fails although ReleaseChannel has a beta. Numbers are
  // tried beyond both ends, such as 6 and -2 for a rating and 10 and 0 for a shortcut. A malformed
  // originalDateTime counts as corrupted data, unlike a malformed lastOpenedAt, which reports
  // invalidDate.
  const Case cases[] = {
      {"projectDatabaseHistory", "channel", 1, "Beta", [&] { Select<ProjectDatabaseHistory>::all().fetchAll(*connection); }},
      {"projectItems", "rating", photo.projectItem, 6, [&] { Select<ProjectItem>::all().fetchAll(*connection); }},
      {"projectItems", "rating", photo.projectItem, -2, [&] { Select<ProjectItem>::all().fetchAll(*connection); }},
      {"projectImages", "role", photo.image, "RAW", [&] { Select<ProjectImage>::all().fetchAll(*connection); }},
      {"projectGroups", "origin", group, "folder", [&] { Select<ProjectGroup>::all().fetchAll(*connection); }},
      {"projectEdits", "status", edit, "Current", edits},
      {"projectEdits", "dataVersion", edit, 5, edits},
      {"projectEdits", "balanceContextType", edit, "CIRAW", edits},
      {"projectEdits", "cropOrientation", edit, "upsideDown", edits},
      {"importItems", "dataVersion", photo.item, 3, items},
      {"importItems", "status", photo.item, "done", items},
      {"importItems", "originalDateTime", photo.item, "2024-01-02", items},
      {"importItems", "originalDateTime", photo.item, "2024-01-02T03:04:05", items},
      {"imports", "status", photo.batch, "running", batches},
      {"importFolders", "watch", folder, "Active", [&] { Select<ImportFolder>::all().fetchAll(*connection); }},
      {"importFolders", "rootUrl", folder, "https://example.com/", [&] { Select<ImportFolder>::all().fetchAll(*connection); }},
      {"lrcatCollections", "kind", collection, "", [&] { Select<LightroomCollection>::all().fetchAll(*connection); }},
      {"projectLooks", "dataVersion", look, 2, looks},
      {"projectLooks", "shortcut", look, 10, looks},
      {"projectLooks", "shortcut", look, 0, looks},
      // Numbers of the wrong kind are corrupted, not 0 or truncated: a data
      // version read as 0 would run every upgrade step on the row again.
      {"importItems", "dataVersion", photo.item, "v2", items},
      {"importItems", "dataVersion", photo.item, 1.5, items},
      {"importItems", "originalDateTimeOffset", photo.item, "many", items},
      {"imports", "foundItemsCount", photo.batch, 2.75, batches},
      {"imports", "didCreateGroup", photo.batch, "yes", batches},
      {"projects", "gridColumnCount", 1, "many", [&] { Select<Project>::all().fetchAll(*connection); }},
      {"lrcatCollections", "localId", collection, "v2", [&] { Select<LightroomCollection>::all().fetchAll(*connection); }},
  };
  for (const auto& c : cases) {
    // Undoes each case before the next. Several cases damage the same row, and a leftover bad
    // column would make a later read fail for the wrong reason, hiding a value that is wrongly
    // accepted.
    connection->execute("SAVEPOINT corrupt");
    connection->execute("UPDATE \"" + c.table + "\" SET \"" + c.column + "\" = ? WHERE rowid = ?", c.value, c.rowid);
    try {
      c.read();
      // Does not leave the loop body, so the rollback below still runs when a value was accepted
      // by mistake.
      ADD_FAILURE() << c.table << "." << c.column;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted) << c.table << "." << c.column;
    }
    // ROLLBACK TO restores the row but leaves the savepoint open; RELEASE then closes it, so
    // savepoints do not pile up over the cases.
    connection->execute("ROLLBACK TO corrupt");
    connection->execute("RELEASE corrupt");
  }
}

// Strict texts inside column groups fail the row, and a stored JSON set that
// is empty reads as an empty set, not as an absent filter.
TEST_F(TableRows, GroupedAndJSONColumnsFollowTheirStoredForms) {
  auto folder = insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath("/p")});
  auto photo = insertPhoto();
  struct Case {
    std::string relativeUrl;
    bool corrupted;
  };
  // The relative URL is tested with a folder set, so the file location is complete and its text
  // has to be decoded. The leading slash in /x makes it unacceptable as a relative URL.
  const Case cases[] = {{"a/b.jpg", false}, {"/x", true}};
  for (const auto& c : cases) {
    connection->execute("UPDATE importItems SET importFolderId = ?, relativeUrl = ? WHERE id = ?", folder,
                        c.relativeUrl, photo.item);
    try {
      auto item = findByKey<ImportItem>(*connection, photo.item);
      // Reached only when the read succeeded, so a corrupted case that decodes fails here, and a
      // valid case that throws fails in the handler.
      EXPECT_FALSE(c.corrupted) << c.relativeUrl;
      EXPECT_EQ(std::get<ImportItemFile>(*item->location).relativeUrl.rawValue(), c.relativeUrl);
    } catch (const ColumnDecodingError& error) {
      EXPECT_TRUE(c.corrupted) << c.relativeUrl;
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted);
    }
  }

  struct FilterCase {
    DatabaseValue stored;
    std::optional<std::set<std::string>> expected;
  };
  // Three distinct states: the text [] is a filter with no values, SQL NULL is no filter, and an
  // array gives its strings. Reading [] as absent would lose the difference once the project is
  // read.
  const FilterCase filters[] = {
      {"[]", std::set<std::string>{}},
      {nullptr, std::nullopt},
      {R"(["35mm","50mm"])", std::set<std::string>{"35mm", "50mm"}},
  };
  for (const auto& f : filters) {
    connection->execute("UPDATE projects SET lensFilter = ?", f.stored);
    auto projects = Select<Project>::all().fetchAll(*connection);
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects[0].navConfig.lensFilter, f.expected);
  }
}

TEST_F(TableRows, CaptureDateTimesAreReadWithoutRangeChecks) {
  auto photo = insertPhoto();
  // Month 13 and hour 25 have the right number of digits, which is enough: the parts are kept as
  // stored and not normalised into a later date.
  connection->execute("UPDATE importItems SET originalDateTime = '2024-13-01 25:00:00.000'");
  auto item = *findByKey<ImportItem>(*connection, photo.item);
  EXPECT_EQ(item.originalDateTime, (CaptureDateTime{2024, 13, 1, 25, 0, 0}));

  // Small parts show the padding: year 7 is written as 0007, month 3 as 03, and the milliseconds
  // come out as .000.
  item.originalDateTime = CaptureDateTime{7, 3, 9, 4, 5, 6};
  update(*connection, item);
  EXPECT_EQ(stored("importItems", "originalDateTime", photo.item), "text:'0007-03-09 04:05:06.000'");
  // The facts take the first ten characters as the capture day.
  EXPECT_EQ(findByKey<ImportItemFacts>(*connection, photo.item)->captureDay, "0007-03-09");
}

TEST_F(TableRows, NullInARequiredFieldFailsTheRowEvenWithADeclaredDefault) {
  insert(*connection, ProjectLook::Draft{.projectId = 1, .position = 2});
  // NULL is put in by SQL because the record's position field has no way to hold it.
  connection->execute("UPDATE projectLooks SET position = NULL");
  try {
    Select<ProjectLook>::all().fetchAll(*connection);
    FAIL();
  } catch (const RowDecodingError& error) {
    EXPECT_EQ(error.columnName(), "position");
    // Positions count from 0: id, projectId, dataVersion and name come first, so position is
    // number 4.
    EXPECT_EQ(error.position(), 4);
  }

  // The same through a selection: a NULL createdAt of the project row.
  Selection<Project> selection = Selection<Project>::columnsOf("projects");
  // Index 3 is the createdAt expression of the project. The alias keeps the column name, which the
  // error is expected to report.
  selection.allColumns[3] = "NULL AS createdAt";
  try {
    connection->fetchAll<Project>("SELECT " + selection.sql() + " FROM projects");
    FAIL();
  } catch (const RowDecodingError& error) {
    EXPECT_EQ(error.columnName(), "createdAt");
  }
  // With the real column back the same statement reads one row, which shows that the NULL alone
  // caused the failure.
  selection.allColumns[3] = "\"createdAt\"";
  EXPECT_EQ(connection->fetchAll<Project>("SELECT " + selection.sql() + " FROM projects").size(), 1u);
}

TEST_F(TableRows, TheLocationGroupReadsTheFirstCompleteCase) {
  auto folder = insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath("/p")});
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1});
  auto item = insert(*connection, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("public.jpeg")});
  // The four raw columns of the location group beside the value they should be read as.
  struct Case {
    DatabaseValue folderId, relativeUrl, local, cloud;
    std::optional<ImportItemLocation> expected;
  };
  // A file needs both folder and relative URL and is tried first, so it wins even when asset
  // identifiers are present. A Photos asset needs the local identifier, while the cloud one is
  // optional. With a folder, no URL and L, the asset is read and the lone folder ignored. Columns
  // that complete neither case, such as a URL with C, read as no location and raise no error.
  const Case cases[] = {
      {folder, "a/b.jpg", nullptr, nullptr, ImportItemFile{folder, *RelativeURL::fromRawValue("a/b.jpg")}},
      {folder, "a/b.jpg", "L", "C", ImportItemFile{folder, *RelativeURL::fromRawValue("a/b.jpg")}},
      {folder, nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, "a/b.jpg", nullptr, "C", std::nullopt},
      {folder, nullptr, "L", nullptr, ImportItemPhotosAsset{{"L"}, std::nullopt}},
      {nullptr, nullptr, "L", "C", ImportItemPhotosAsset{{"L"}, PhotosAssetCloudIdentifier{"C"}}},
      {nullptr, nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const auto& c : cases) {
    // Sets all four columns every time, so nothing of the previous case remains in the shared row.
    connection->execute(
        "UPDATE importItems SET importFolderId = ?, relativeUrl = ?, assetLocalIdentifier = ?, "
        "assetCloudIdentifier = ? WHERE id = ?",
        c.folderId, c.relativeUrl, c.local, c.cloud, item);
    EXPECT_EQ(findByKey<ImportItem>(*connection, item)->location, c.expected);
  }

  // Writing a case fills its own columns and NULLs the other's.
  auto stored = [&] {
    // quote() turns NULL into the word NULL and puts texts in quotes. Without it one NULL would
    // make the whole concatenation NULL, and the empty columns could not be seen.
    return connection->fetchOne<std::string>(
        "SELECT quote(importFolderId) || ',' || quote(relativeUrl) || ',' || quote(assetLocalIdentifier) || ',' || "
        "quote(assetCloudIdentifier) FROM importItems WHERE id = ?",
        item);
  };
  auto record = *findByKey<ImportItem>(*connection, item);
  // fromPath takes a plain path and percent-encodes it, so the space is stored as %20;
  // fromRawValue above takes text that is already in the stored form.
  record.location = ImportItemFile{folder, *RelativeURL::fromPath("x y.jpg")};
  update(*connection, record);
  EXPECT_EQ(stored(), std::to_string(folder) + ",'x%20y.jpg',NULL,NULL");
  // The row holds a folder and URL at this point. If the update left them in place, the next read
  // would find the file first and the asset would never be seen.
  record.location = ImportItemPhotosAsset{{"L"}, std::nullopt};
  update(*connection, record);
  EXPECT_EQ(stored(), "NULL,NULL,'L',NULL");
  // An absent location clears all four columns and reads back as absent.
  record.location = std::nullopt;
  update(*connection, record);
  EXPECT_EQ(stored(), "NULL,NULL,NULL,NULL");
  EXPECT_EQ(findByKey<ImportItem>(*connection, item)->location, std::nullopt);
}

TEST_F(TableRows, InsertFormsWithoutAKeyGetANewRowIdAndFullRecordsKeepTheirs) {
  auto first = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "A"});
  auto second = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "B"});
  EXPECT_GT(second, first);
  auto stored = *findByKey<ProjectGroup>(*connection, second);
  // Deletes the row with the highest id. A plain rowid table would give that same number to the
  // next insert, which is the reuse the following check rules out.
  deleteByKey<ProjectGroup>(*connection, second);
  // AUTOINCREMENT: the deleted id is never handed out again.
  auto third = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = "C"});
  EXPECT_GT(third, second);
  // An insert form made from a stored record writes that record's key.
  EXPECT_EQ(insert(*connection, makeDraft(stored)), second);
  EXPECT_EQ(findByKey<ProjectGroup>(*connection, second)->name, "B");
}

TEST_F(TableRows, DocumentsThatDoNotDecodeFailTheRowAndValuesThatDoNotEncodeWriteNothing) {
  auto photo = insertPhoto();
  // Well-formed JSON whose content does not make a request. The failure is a DecodingError from
  // the document, not a ColumnDecodingError from the column.
  connection->execute("UPDATE imports SET request = '{\"files\":{},\"transfer\":{}}'");
  EXPECT_THROW(Select<ImportBatch>::all().fetchAll(*connection), DecodingError);
  // This stores the four-character JSON text null, not SQL NULL, and it must not pass for an
  // absent request.
  connection->execute("UPDATE imports SET request = 'null'");
  EXPECT_THROW(Select<ImportBatch>::all().fetchAll(*connection), DecodingError);

  auto edit = insert(*connection, ProjectEdit::Draft{.projectImageId = photo.image});
  auto record = *findByKey<ProjectEdit>(*connection, edit);
  // JSON has no number for NaN, so encoding throws. The column must still be NULL afterwards,
  // which means the failure comes before anything reaches the row.
  record.geometryComponentFields.cropCenter = CropCenter{std::numeric_limits<double>::quiet_NaN(), 0.5};
  EXPECT_THROW(update(*connection, record), EncodingError);
  EXPECT_EQ(stored("projectEdits", "cropCenter", edit), "null:NULL");
}

TEST_F(TableRows, SelectionsReadRecordsComputedFromOtherExpressions) {
  auto photo = insertPhoto();
  // Expressions are matched to the fields of ImportItemFacts by position, not by name. The second
  // one fills captureDay, so the first four characters of the file name land there, and the ? in
  // the fourth takes the bound value Fuji. A changed field order in the record would have to be
  // followed here.
  Selection<ImportItemFacts> selection({{"i.\"id\""},
                                        {"substr(i.\"originalFileName\", 1, 4)"},
                                        {"i.\"contentType\""},
                                        {"?"},
                                        {"NULL"},
                                        {"NULL"}});
  connection->execute("UPDATE importItems SET originalFileName = 'IMG_0001.JPG'");
  auto facts = connection->fetchAll<ImportItemFacts>("SELECT " + selection.sql() + " FROM importItems AS i", "Fuji");
  EXPECT_EQ(facts, (std::vector<ImportItemFacts>{{photo.item, "IMG_", ContentType("public.jpeg"), "Fuji",
                                                   std::nullopt, std::nullopt}}));
  EXPECT_EQ(Selection<ImportItem>::columnsOf("i").allColumns.size(), 18u);
  // columnsOf qualifies each column with the given alias, quoting both names, so the selection can
  // be used in a join.
  EXPECT_EQ(Selection<ImportItem>::columnsOf("i").allColumns[3], "\"i\".\"importFolderId\"");

  ExpectedIssues issues("expression");
  // A group field needs one expression per column.
  EXPECT_THROW((Selection<ProjectLook>({{"id"}, {"projectId"}, {"dataVersion"}, {"name"}, {"position"},
                                        {"shortcut"}, {"editVersion"}, {"NULL"}})),
               std::invalid_argument);
  // A single expression does not cover the fields of this record either, and the mismatch is
  // refused on construction, before any SQL runs.
  EXPECT_THROW((Selection<ProjectGroupItem>({{"a"}})), std::invalid_argument);
}

// Holds for records on which codingFields() can be called. The round trip below uses it to leave
// out the JSON comparison for records without a JSON form, where that code would not compile.
template <class Record>
concept JSONCoded = requires { Record::codingFields(); };

// File names on Linux are bytes: one written by another system in Latin-1 is
// not UTF-8. Every table that stores a name gives it back byte for byte, a
// record read and written back leaves the row as it was, and the record's
// JSON keeps the name.
TEST_F(TableRows, NamesThatAreNotUTF8RoundTripThroughEveryTableThatStoresThem) {
  // None of this is valid UTF-8: \xE0 and \xEE announce longer sequences that do not follow, and
  // \xFF occurs in no UTF-8 text. A decoder that replaced or dropped bytes would change the name.
  const std::string name = "Vacances \xE0 l'\xEE" "le \xFF.NEF";
  const std::string path = "/media/card/DCIM/\xC9t\xE9";
  auto photo = insertPhoto();
  auto folder = insert(*connection, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath(path)});

  // Reads the record, writes it back, and compares the row's bytes.
  auto roundTrip = [&]<class Record>(std::type_identity<Record>, std::int64_t key, const std::string& table,
                                     auto&& check) {
    // Builds one expression that joins the hex form of every column, so the row is compared as
    // bytes and no text conversion in the test can hide a change. hex() gives an empty string for
    // NULL, which keeps one NULL from wiping out the whole result; NULL and an empty text
    // therefore look alike here.
    std::string columns;
    for (const auto& column : TableColumns<Record>::allColumns()) {
      columns += (columns.empty() ? "" : " || ',' || ") + std::string("hex(\"") + column + "\")";
    }
    auto storedRow = [&] {
      return *connection->fetchOne<std::string>("SELECT " + columns + " FROM \"" + table + "\" WHERE rowid = ?", key);
    };
    // Has to be taken before the update, as it is the reference the rewritten row is held against.
    std::string before = storedRow();
    auto record = findByKey<Record>(*connection, key);
    // ASSERT_TRUE returns from the lambda only, so the test goes on with the next table.
    ASSERT_TRUE(record) << table;
    check(*record);
    update(*connection, *record);
    EXPECT_EQ(storedRow(), before) << table;
    EXPECT_EQ(findByKey<Record>(*connection, key), record) << table;
    if constexpr (JSONCoded<Record>) {
      EXPECT_EQ(decodeJSON<Record>(encodeJSON(*record)), *record) << table;
    }
  };

  Project project = *Select<Project>::all().fetchOne(*connection);
  // The name goes in through a normal update; the round trip then checks that reading and
  // rewriting it changes nothing further.
  project.name = name;
  update(*connection, project);
  roundTrip(std::type_identity<Project>(), 1, "projects", [&](const Project& read) { EXPECT_EQ(read.name, name); });

  auto group = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = name});
  roundTrip(std::type_identity<ProjectGroup>(), group, "projectGroups",
            [&](const ProjectGroup& read) { EXPECT_EQ(read.name, name); });

  // Error texts can contain paths, so statusError gets the same treatment as the name.
  auto batch = insert(*connection, ImportBatch::Draft{.projectId = 1, .statusError = path, .name = name});
  roundTrip(std::type_identity<ImportBatch>(), batch, "imports", [&](const ImportBatch& read) {
    EXPECT_EQ(read.name, name);
    EXPECT_EQ(read.statusError, path);
  });

  ImportItem item = *findByKey<ImportItem>(*connection, photo.item);
  item.originalFileName = name;
  item.statusError = "Could not read " + path;
  // The file name is also stored as part of a relative URL. path() has to give back the raw bytes,
  // whatever form the URL takes in the column.
  item.location = ImportItemFile{folder, *RelativeURL::fromPath(name)};
  update(*connection, item);
  roundTrip(std::type_identity<ImportItem>(), photo.item, "importItems", [&](const ImportItem& read) {
    EXPECT_EQ(read.originalFileName, name);
    EXPECT_EQ(read.statusError, "Could not read " + path);
    ASSERT_TRUE(read.location);
    EXPECT_EQ(std::get<ImportItemFile>(*read.location).relativeUrl.path(), name);
  });
  // Changing the item's status writes the status and nothing else.
  item.status = ImportItemStatus::processed;
  update(*connection, item);
  // In the expected hex E0, EE and FF stand as single bytes. A conversion from Latin-1 to UTF-8
  // would have turned E0 into C3A0.
  EXPECT_EQ(*connection->fetchOne<std::string>("SELECT hex(originalFileName) FROM importItems WHERE id = ?", photo.item),
            "566163616E63657320E0206C27EE6C6520FF2E4E4546");

  // The root URL was made from the path with the bytes C9 and E9, and path() must return exactly
  // those.
  roundTrip(std::type_identity<ImportFolder>(), folder, "importFolders",
            [&](const ImportFolder& read) { EXPECT_EQ(read.rootUrl.path(), path); });

  auto look = insert(*connection, ProjectLook::Draft{.projectId = 1, .name = name, .position = 1});
  roundTrip(std::type_identity<ProjectLook>(), look, "projectLooks",
            [&](const ProjectLook& read) { EXPECT_EQ(read.name, name); });

  // The key carries the name too, so two columns of this row hold bytes that are not UTF-8.
  auto lut = insert(*connection, ImportedLUT::Draft{.key = name + ".cube", .name = name, .sourceData = Data("x")});
  roundTrip(std::type_identity<ImportedLUT>(), lut, "importedLuts", [&](const ImportedLUT& read) {
    EXPECT_EQ(read.key, name + ".cube");
    EXPECT_EQ(read.name, name);
  });

  // The catalog URL is compared as a whole value, while the name is compared as bytes.
  auto catalog = AbsoluteURL::fromFileSystemPath(path + "/Catalogue.lrcat");
  auto collection = insert(*connection, LightroomCollection::Draft{.projectId = 1, .catalogUrl = catalog, .localId = 1,
                                                                   .name = name});
  roundTrip(std::type_identity<LightroomCollection>(), collection, "lrcatCollections",
            [&](const LightroomCollection& read) {
              EXPECT_EQ(read.name, name);
              EXPECT_EQ(read.catalogUrl, catalog);
            });
}

TEST_F(TableRows, TableNamesAreMatchedWithoutCase) {
  // Written and read through the record type, so both statements use the table name that
  // ImportedLUT declares.
  insert(*connection, ImportedLUT::Draft{.key = "Film.cube", .name = "Film", .sourceData = Data("cube")});
  auto luts = Select<ImportedLUT>::all().fetchAll(*connection);
  ASSERT_EQ(luts.size(), 1u);
  EXPECT_EQ(luts[0].key, "Film.cube");
  // LIKE ignores ASCII case and finds the table in any spelling; the name it returns is the one
  // the schema holds, importedLuts.
  EXPECT_EQ(*connection->fetchOne<std::string>("SELECT name FROM sqlite_schema WHERE name LIKE 'importedLuts'"),
            "importedLuts");
}

}  // namespace
}  // namespace pelora
