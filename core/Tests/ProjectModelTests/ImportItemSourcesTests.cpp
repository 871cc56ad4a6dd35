/*
 * Checks how an import item turns into something that can be opened, how its location is read from
 * JSON, and how metadata and availability behave in the database. The first two tests need no
 * database: they pass plain values through `url`, `imageSourceReference` and `decodeJSON`. The
 * remaining tests share a fixture that inserts a project first, then write rows and read them back
 * both as records and as raw SQL text. Reading both ways catches a column that disagrees with the
 * record it mirrors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectDatabaseTest.h"
#include "ProjectModel/Tables/ImportItemUrlResolving.h"

namespace pelora {
namespace {

// The least adopter: a row that knows the three values.
struct ResolvableItem {
  std::optional<RootURL> rootUrl;
  std::optional<ImportItemLocation> location;
  ContentType contentType;
};
// Fails the build, not a test run, if the concept starts to ask for more than these three members.
static_assert(ImportItemUrlResolving<ResolvableItem>);

// A file needs both a location and a root to give a URL, while a photos asset has no URL and is
// referred to by its identifier and content type.
TEST(ImportItemSources, FilesResolveBelowTheirRootAndAssetsByIdentifier) {
  const auto trip = RootURL::fromFileSystemPath("/Pictures/Trip");
  // The raw value is already percent-encoded, so `%20` must come out as `%20` and not as `%2520`.
  // The dereference relies on the literal being a valid relative URL.
  const ImportItemLocation file = ImportItemFile{3, *RelativeURL::fromRawValue("2024/IMG%201.JPG")};
  const ImportItemLocation asset = ImportItemPhotosAsset{{"A1/L0/001"}, PhotosAssetCloudIdentifier{"C1"}};
  struct Case {
    const char* name;
    ResolvableItem item;
    std::optional<std::string> url;
    std::optional<ImageSourceReference> source;
  };
  // A root makes no difference to an asset: the row that has one still expects no URL. Without a
  // root or without a location, a file item yields neither a URL nor a source, and neither case is
  // an error.
  const Case cases[] = {
      {"file below a root", {trip, file, ContentType("public.jpeg")}, "file:///Pictures/Trip/2024/IMG%201.JPG",
       ImageSourceReference::fromFileURL(*URL::fromString("file:///Pictures/Trip/2024/IMG%201.JPG"))},
      {"file without a root", {std::nullopt, file, ContentType("public.jpeg")}, std::nullopt, std::nullopt},
      {"no location", {trip, std::nullopt, ContentType("public.jpeg")}, std::nullopt, std::nullopt},
      {"asset with a root", {trip, asset, ContentType("public.heic")}, std::nullopt,
       ImageSourceReference::photosAsset({{"A1/L0/001"}, UTType("public.heic")})},
      {"asset of an unknown type", {std::nullopt, asset, ContentType("com.example.unknown")}, std::nullopt,
       ImageSourceReference::photosAsset({{"A1/L0/001"}, UTType("com.example.unknown")})},
  };
  for (const auto& c : cases) {
    auto resolved = url(c.item);
    // Compared as text, so a change in the encoding of the resolved URL shows up in the failure
    // message.
    EXPECT_EQ(resolved ? std::optional(resolved->absoluteString()) : std::nullopt, c.url) << c.name;
    EXPECT_EQ(imageSourceReference(c.item), c.source) << c.name;
  }
  // The unknown identifier is kept as it stands.
  auto unknown = imageSourceReference(cases[4].item);
  // Index 4 is the last row of the table, the asset of unknown type; a row added before it would
  // shift the index.
  EXPECT_EQ(unknown->photosAsset()->contentType.identifier(), "com.example.unknown");
}

TEST(ImportItemSources, LocationDocumentsHoldExactlyOneCase) {
  // The stray key `x` is not counted as a case, and a missing cloud identifier reads as no value.
  auto asset = decodeJSON<ImportItemLocation>(R"({"photosAsset":{"_0":{"assetLocalIdentifier":"L1"}},"x":1})");
  EXPECT_EQ(asset, ImportItemLocation(ImportItemPhotosAsset{{"L1"}, std::nullopt}));
  // An explicit null for the cloud identifier reads the same as leaving the key out.
  EXPECT_EQ(decodeJSON<ImportItemLocation>(R"({"photosAsset":{"_0":{"assetLocalIdentifier":"L1","assetCloudIdentifier":null}}})"),
            asset);
  // Two documents, not three: the adjacent literals join into one that names both `file` and
  // `photosAsset`. Zero cases and two cases must fail in the same way.
  for (const char* json : {R"({})", R"({"file":{"_0":{"importFolderId":1,"relativeUrl":"a.jpg"}},)"
                                    R"("photosAsset":{"_0":{"assetLocalIdentifier":"L1"}}})"}) {
    try {
      decodeJSON<ImportItemLocation>(json);
      // Records the failure without leaving the test, so the other document is still tried.
      ADD_FAILURE() << json;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    }
  }
}

class ImportItemUpdates : public ProjectDatabaseTest {
 protected:
  ImportItemUpdates() { insertProject(); }

  // Gives the metadata column and its three mirrors as one line of SQL literals. `quote` turns
  // NULL into the text `NULL`; without it a single NULL would make the whole concatenation NULL.
  // The item must exist, since the result is dereferenced.
  std::string mirrored(std::int64_t item) {
    return *connection->fetchOne<std::string>(
        "SELECT quote(extractedMetadata) || ',' || quote(originalFileName) || ',' || quote(originalDateTime) || ',' "
        "|| quote(originalDateTimeOffset) FROM importItems WHERE id = ?",
        item);
  }
  // Goes through the generated assignments, which is what fills the mirror columns; the condition
  // limits the update to the one item.
  void apply(std::int64_t item, const std::optional<ExtractedMetadata>& metadata) {
    execute(*connection, updateStatement<ImportItem>(ImportItem::setExtractedMetadata(metadata),
                                                     SQLFragment::column("importItems", "id") + " = " +
                                                         SQLFragment::value(item)));
  }
};

TEST_F(ImportItemUpdates, ExtractedMetadataIsMirroredIntoItsThreeColumns) {
  auto item = insertPhoto().item;
  ExtractedMetadata full{ImageMetadata{.captureDateTime = CaptureDateTime{2009, 2, 13, 23, 31, 30},
                                       .captureOffsetSeconds = -18000,
                                       .originalFileName = "ggbridge.jpg"}};
  apply(item, full);
  auto stored = *findByKey<ImportItem>(*connection, item);
  EXPECT_EQ(stored.extractedMetadata, full);
  EXPECT_EQ(stored.originalFileName, "ggbridge.jpg");
  EXPECT_EQ(stored.originalDateTime, (CaptureDateTime{2009, 2, 13, 23, 31, 30}));
  EXPECT_EQ(stored.originalDateTimeOffset, -18000);
  // Only the tail is compared, because the text before it is the stored metadata document. The
  // offset of -18000 seconds is five hours behind UTC.
  EXPECT_TRUE(mirrored(item).ends_with(",'ggbridge.jpg','2009-02-13 23:31:30.000',-18000")) << mirrored(item);

  // A capture date that names no day (a camera's unset clock, February 30)
  // stores none: the photo is filed under no capture day.
  for (const CaptureDateTime& unset : {CaptureDateTime{0, 0, 0, 0, 0, 0}, CaptureDateTime{2021, 2, 30, 10, 0, 0}}) {
    apply(item, ExtractedMetadata{ImageMetadata{.captureDateTime = unset, .originalFileName = "unset.jpg"}});
    EXPECT_TRUE(mirrored(item).ends_with(",'unset.jpg',NULL,NULL")) << mirrored(item);
    // Two levels of optional: the outer one says whether a row was found, the inner one whether
    // its `captureDay` is NULL.
    const auto day = connection->fetchOne<std::optional<std::string>>(
        "SELECT captureDay FROM importItemFacts WHERE importItemId = ?", item);
    // Must come before the dereference below, and tells a missing facts row from a row without a
    // day.
    ASSERT_TRUE(day) << "the item has its facts";
    EXPECT_EQ(*day, std::nullopt) << unset.rawValue();
  }

  // Metadata without those values clears them; no metadata clears all four.
  apply(item, ExtractedMetadata{ImageMetadata{.cameraMake = "Leica"}});
  EXPECT_TRUE(mirrored(item).ends_with(",NULL,NULL,NULL")) << mirrored(item);
  // The mirrors are empty here, yet the metadata document itself is still stored.
  EXPECT_EQ(findByKey<ImportItem>(*connection, item)->extractedMetadata->imageMetadata.cameraMake, "Leica");
  apply(item, std::nullopt);
  EXPECT_EQ(mirrored(item), "NULL,NULL,NULL,NULL");
}

TEST_F(ImportItemUpdates, UnavailableItemsAreThoseOfferedByTheAvailabilityView) {
  // The declarations run left to right, so the ids rise in the order online, missing, offline,
  // which the sorted results below depend on.
  auto online = insertPhoto().item, missing = insertPhoto().item, offline = insertPhoto().item;
  auto folder = ImportFolder::findOrInsert(*connection, RootURL::fromFileSystemPath("/Volumes/Card"), 1);
  auto other = ImportFolder::findOrInsert(*connection, RootURL::fromFileSystemPath("/Pictures"), 1);
  connection->execute("UPDATE importItems SET importFolderId = ?, relativeUrl = 'a.jpg' WHERE id = ?", folder, offline);
  connection->execute("UPDATE importItems SET importFolderId = ?, relativeUrl = 'b.jpg' WHERE id IN (?, ?)", other,
                      online, missing);
  // Makes an item unavailable through its folder, without touching the item's own row. The next
  // statement marks one item directly, although its folder is not listed as offline.
  connection->execute("INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (?, 'Card')", folder);
  connection->execute("INSERT INTO missingImportItems (importItemId) VALUES (?)", missing);

  auto ids = [&](const SQLFragment& condition) {
    return fetchAll<std::int64_t>(*connection, SQLFragment(R"(SELECT "id" FROM "importItems" WHERE )") + condition +
                                                   R"( ORDER BY "id")");
  };
  EXPECT_EQ(ids(ImportItem::isUnavailable()), (std::vector<std::int64_t>{missing, offline}));
  // The negation must pick out the complement. Were the condition NULL for the available item,
  // `NOT` would leave it NULL and the item would appear in neither list.
  EXPECT_EQ(ids("NOT " + ImportItem::isUnavailable()), (std::vector<std::int64_t>{online}));
}

}  // namespace
}  // namespace pelora
