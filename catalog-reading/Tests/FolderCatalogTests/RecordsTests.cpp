/*
 * Checks the step from database rows to catalog values: how file entries are assembled into a
 * photo, how stored times become dates, and which errors bad rows raise. The assembly tests build
 * their entries by hand and need no database. The row tests each open a fresh in-memory one and go
 * through write() for inserts and fetches alike.
 */
#include <gtest/gtest.h>

#include "Coding/CodingErrors.h"
#include "Database/Connection.h"
#include "Database/DatabaseError.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "FolderCatalog/Internal/FolderCatalogRecords.h"
#include "FolderCatalogTestSupport.h"

namespace pelora {
namespace {

using namespace folderindex;
using Role = PhotoFileRole;

// The leading 1 and the size of 10 are the same for all entries and are not asserted, so entries
// differ in the arguments alone.
PhotoFileEntry entry(Role role, std::optional<std::int64_t> index, std::string path, std::string type,
                     double modified = 0) {
  return {1, role, index, std::move(path), std::move(type), 10, modified};
}

// The caller owns the map of content types; assembling fills it, so a test can inspect it
// afterwards or pass it on to another photo.
FolderCatalog::Photo assemble(const RootURL& root, const std::vector<PhotoFileEntry>& entries,
                              FolderCatalog::Photo::ContentTypes& types) {
  return FolderCatalog::Photo::assemble(root, entries, types);
}

TEST(FolderCatalogRecords, APhotoAssemblesItsImagesByIndexWithTheirSidecars) {
  const RootURL root = testing::testRoot();
  FolderCatalog::Photo::ContentTypes types;
  // The JPEG is listed first but has index 1, so the expected order can come from the index alone.
  // The image sidecar joins the image that shares its index 0, while the photo sidecar has no
  // index and belongs to the photo as a whole.
  const auto photo = assemble(root,
                                                    {entry(Role::image, 1, "a/IMG_1.JPG", "public.jpeg"),
                                                     entry(Role::image, 0, "a/IMG_1.CR3", "com.canon.cr3-raw-image"),
                                                     entry(Role::imageSidecar, 0, "a/IMG_1.CR3.xmp", "public.xmp"),
                                                     entry(Role::photoSidecar, std::nullopt, "a/IMG_1.xmp", "x.y")},
                                                    types);
  ASSERT_EQ(photo.images.size(), 2u);
  EXPECT_EQ(photo.images[0].file.relativeURL.path(), "a/IMG_1.CR3");
  ASSERT_TRUE(photo.images[0].sidecar);
  EXPECT_EQ(photo.images[0].sidecar->relativeURL.path(), "a/IMG_1.CR3.xmp");
  EXPECT_EQ(photo.images[1].file.relativeURL.path(), "a/IMG_1.JPG");
  EXPECT_EQ(photo.images[1].sidecar, std::nullopt);
  ASSERT_TRUE(photo.sidecar);
  EXPECT_EQ(photo.sidecar->relativeURL.path(), "a/IMG_1.xmp");
  // An identifier nobody declares is generic data; each is looked up once.
  EXPECT_EQ(photo.sidecar->contentType, UTType::data());
  // The map is keyed by identifier: four different ones make four entries, the undeclared one
  // included, with its fallback as the value.
  EXPECT_EQ(types.size(), 4u);
  EXPECT_EQ(types.at("x.y"), UTType::data());
}

TEST(FolderCatalogRecords, EntriesThatFitNoImageAreLeftOut) {
  FolderCatalog::Photo::ContentTypes types;
  // a.jpg gives way to d.jpg at index 0, and b.jpg has no index and is dropped. Nothing has index
  // 1, so the gap closes and c.jpg, with index 2, lands at position 1. The sidecar's index 3
  // matches no image; that its name fits c.jpg does not help, because indexes decide.
  const auto photo = assemble(testing::testRoot(),
                                                    {entry(Role::image, 0, "a.jpg", "public.jpeg"),
                                                     entry(Role::image, std::nullopt, "b.jpg", "public.jpeg"),
                                                     entry(Role::image, 2, "c.jpg", "public.jpeg"),
                                                     entry(Role::image, 0, "d.jpg", "public.jpeg"),
                                                     entry(Role::imageSidecar, 3, "c.jpg.xmp", "public.xmp")},
                                                    types);
  ASSERT_EQ(photo.images.size(), 2u);
  EXPECT_EQ(photo.images[0].file.relativeURL.path(), "d.jpg");  // the later entry of index 0
  EXPECT_EQ(photo.images[1].file.relativeURL.path(), "c.jpg");
  EXPECT_EQ(photo.images[1].sidecar, std::nullopt);

  // A sidecar with no image gives a photo without images, not an error.
  EXPECT_TRUE(assemble(testing::testRoot(), {entry(Role::photoSidecar, 0, "a.xmp", "public.xmp")},
                                             types)
                  .images.empty());
}

TEST(FolderCatalogRecords, ModificationTimesCountFromTheReferenceDate) {
  FolderCatalog::Photo::ContentTypes types;
  const auto photo = assemble(testing::testRoot(),
                                                    {entry(Role::image, 0, "a.jpg", "public.jpeg", 86400.5)}, types);
  // 86400.5 seconds are one day and half a second, counted from the start of 2001 rather than of
  // 1970.
  EXPECT_EQ(formatDateText(photo.images[0].file.modificationDate), "2001-01-02 00:00:00.500");
  EXPECT_EQ(formatDateText(Date(0)), "2001-01-01 00:00:00.000");
}

class FolderCatalogRows : public ::testing::Test {
 protected:
  FolderCatalogReader reader = FolderCatalogReader::inMemory();

  // Hands back what the body returns and lets its exceptions through, so a test can keep an
  // inserted row or expect a fetch to throw.
  template <class F>
  auto write(F body) const {
    return reader.database().write(body);
  }
};

TEST_F(FolderCatalogRows, RowsBindAndReadBack) {
  const RootURL url = RootURL::fromFileSystemPath("/media/u/Card Ä/DCIM");
  // The draft has no id, so the database assigns one, starting at 1 in an empty table. The space
  // and the umlaut check that the URL's encoded text survives storage unchanged.
  const auto root = write([&](Connection& c) { return insertReturning(c, RootRow::Draft{std::nullopt, url}); });
  EXPECT_EQ(root.id, 1);
  EXPECT_EQ(root.url.rawValue(), url.rawValue());

  FileRow::Draft file;
  file.rootId = root.id;
  file.relativePath = "2024/IMG 0001.jpg";
  file.contentType = "public.jpeg";
  // The half second would be lost if the time were stored as a whole number.
  file.modificationTime = 86400.5;
  file.metadata = testing::metadata(CaptureDateTime{2024, 3, 5, 7, 8, 9}, 3);
  const auto stored = write([&](Connection& c) { return insertReturning(c, file); });
  EXPECT_EQ(stored.metadata, file.metadata);
  EXPECT_EQ(stored.modificationTime, 86400.5);
  file.relativePath = "b.jpg";
  // Missing metadata must come back as missing, not as metadata with empty fields.
  file.metadata.reset();
  EXPECT_EQ(write([&](Connection& c) { return insertReturning(c, file); }).metadata, std::nullopt);
}

TEST_F(FolderCatalogRows, RowsThatDoNotDecodeFailTheirStatement) {
  // Plain SQL gets past the typed drafts, which is how values that do not decode enter the tables.
  write([](Connection& c) {
    c.execute("INSERT INTO roots (id, url) VALUES (1, 'file:///r/'), (2, 'https://example.com/')");
    c.execute(
        "INSERT INTO files (id, rootId, relativePath, contentType, size, modificationTime, metadata) "
        "VALUES (1, 1, 'a.jpg', 'public.jpeg', 1, 0, '{not json')");
  });
  // The first root is valid, but the https URL of the second cannot be a root, and one bad row
  // fails the whole fetch instead of being skipped.
  EXPECT_THROW(write([](Connection& c) { return Select<RootRow>::all().fetchAll(c); }), ColumnDecodingError);
  // The column does hold text; it is the JSON inside that is malformed, so the error comes from
  // the JSON decoding.
  EXPECT_THROW(write([](Connection& c) { return Select<FileRow>::all().fetchAll(c); }), DecodingError);
  // 'cover' is not the name of a role.
  EXPECT_THROW(write([](Connection& c) {
                 return c.fetchAll<PhotoFileEntry>("SELECT 1, 'cover', NULL, 'a', 'b', 1, 0.0");
               }),
               ColumnDecodingError);
  // The role is valid here and the index may be NULL, but the path may not, which raises a
  // different error from an unknown value.
  EXPECT_THROW(write([](Connection& c) { return c.fetchAll<PhotoFileEntry>("SELECT 1, 'image', NULL, NULL, 'b', 1, 0.0"); }),
               RowDecodingError);
}

}  // namespace
}  // namespace pelora
