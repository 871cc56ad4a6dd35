// The image files of photos as menus list them, their grouping by role and
// titles, and the choice of a photo's source file as one undo step.
#include <gtest/gtest.h>

#include "IssueReporting/IssueReporting.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "PhotoInfoFixture.h"

namespace pelora {
namespace {

using testing::PhotoInfoFixture;

class SourceImages : public PhotoInfoFixture {
 protected:
  // Runs the request inside a database read, so a test sees what is stored at that moment and has
  // to fetch again after a write.
  SourceImagesRequest::Value fetch(const SourceImagesRequest& request) {
    return project.database.read([&](Connection& c) { return request.fetch(c); });
  }
  // Ordered by id, so the result can be compared position by position with vectors filled in the
  // order the photos were created.
  std::vector<std::int64_t> primaries() { return project.ids("SELECT primaryImageId FROM projectItems ORDER BY id"); }
};

// Builds an expected value in the field order of the aggregate. Photo id and image id have the
// same type, so swapping them compiles and shows up only as a failed comparison.
SourceImage image(std::int64_t item, std::int64_t id, std::optional<ProjectImageRole> role, bool primary,
                  std::string name, SourceImage::Location location = SourceImage::Location::file) {
  return SourceImage{item, id, role, primary, std::move(name), location};
}

TEST_F(SourceImages, RawComesFirstAndNamesAreTheDecodedLastPiece) {
  const auto root = project.folder("file:///media/Card/");
  // The stored path is percent-encoded: "2024/Trip/IMG%201.CR3" has to lose its folders and turn
  // %20 into a space, which gives "IMG 1.CR3".
  const auto raw = project.file(root, "2024/Trip/IMG%201.CR3");
  const auto jpeg = project.file(root, "2024/Trip/IMG%201.JPG");
  // The JPEG is listed first in the photo and made its primary image.
  const auto photo = project.photo({jpeg, raw});
  // The RAW is neither first in the photo nor primary, so only its role can bring it to the front.
  role(raw, "raw");
  role(jpeg, "sooc");

  EXPECT_EQ(fetch(SourceImagesRequest::projectItemId(photo)),
            (std::vector{image(photo, imageOf(raw), ProjectImageRole::raw, false, "IMG 1.CR3"),
                         image(photo, imageOf(jpeg), ProjectImageRole::sooc, true, "IMG 1.JPG")}));
  EXPECT_EQ(fetch(SourceImagesRequest::projectItemId(photo))[0].menuTitle(), "IMG 1.CR3 \u2022 RAW");
}

TEST_F(SourceImages, LibraryAssetsAndItemsWithoutLocation) {
  const auto named = project.asset("A1");
  const auto unnamed = project.asset("A2");
  // Only the first asset gets a name. The inserted row has a batch, a type and a name but nothing
  // that says where the image is, which is what leaves its location empty.
  project.sql("UPDATE importItems SET originalFileName = 'Beach.HEIC' WHERE id = " + std::to_string(named) +
              "; INSERT INTO importItems (importBatchId, contentType, originalFileName) VALUES (1, 'public.jpeg', 'Z.JPG')");
  // The highest id is the row just inserted, so this has to be read before another import item is
  // added.
  const auto nowhere = project.ids("SELECT max(id) FROM importItems")[0];
  const auto a = project.photo({named});
  const auto b = project.photo({unnamed});
  const auto c = project.photo({nowhere});

  const auto images = fetch(SourceImagesRequest::projectItemIds({a, b, c}));
  ASSERT_EQ(images.size(), 3u);
  // Without roles the order is by name.
  EXPECT_EQ(images[0], image(a, imageOf(named), std::nullopt, true, "Beach.HEIC", SourceImage::Location::photosAsset));
  // An asset without a stored name is still listed, under a fallback name.
  EXPECT_EQ(images[1], image(b, imageOf(unnamed), std::nullopt, true, "Unknown File", SourceImage::Location::photosAsset));
  EXPECT_EQ(images[2].fileName, "Z.JPG");
  EXPECT_EQ(images[2].location, std::nullopt);
  EXPECT_TRUE(allPhotosAssets({images[0], images[1]}));
  // The image without a location is enough to make this false, although the other two are assets.
  // The list is not all files either, so a mixed list satisfies neither check.
  EXPECT_FALSE(allPhotosAssets(images));
  EXPECT_FALSE(allFiles(images));
}

TEST_F(SourceImages, SeveralPhotosInterleaveRolesThenNamesAndNullPrimaryMarksNone) {
  const auto root = project.folder("file:///media/Card/");
  // Names: "b" and a decomposed "é" (e + U+0301) which sorts as the composed
  // U+00E9, after "f".
  const auto rawA = project.file(root, "a.dng"), jpegA = project.file(root, "a.jpg");
  const auto otherB = project.file(root, "e%CC%81.tif"), rawB = project.file(root, "b.dng");
  const auto plainB = project.file(root, "f.png");
  const auto a = project.photo({jpegA, rawA});
  const auto b = project.photo({otherB, rawB, plainB});
  role(rawA, "raw");
  role(jpegA, "sooc");
  role(rawB, "raw");
  // photo() has already made the first file primary, so the null has to be written afterwards.
  project.sql("UPDATE projectItems SET primaryImageId = NULL WHERE id = " + std::to_string(b));

  std::vector<std::string> names;
  std::vector<bool> primary;
  for (const auto& image : fetch(SourceImagesRequest::projectItemIds({a, b}))) {
    names.push_back(image.fileName);
    primary.push_back(image.isPrimary);
  }
  // Role outranks photo: both RAW files come first, then the SOOC of photo a, then the files
  // without a role. Compared by its raw bytes the decomposed name would start with a plain "e" and
  // come before "f.png"; the returned name still keeps its decomposed form.
  EXPECT_EQ(names, (std::vector<std::string>{"a.dng", "b.dng", "a.jpg", "f.png", "e\u0301.tif"}));
  // Only a.jpg is marked, the first file of photo a. Photo b contributes three images and no mark.
  EXPECT_EQ(primary, (std::vector<bool>{false, false, true, false, false}));
  // An empty set of photos means no images, not an unrestricted list.
  EXPECT_TRUE(fetch(SourceImagesRequest::projectItemIds({})).empty());
}

TEST_F(SourceImages, ScopeListsTheImagesOfTheSelectedPhotos) {
  const auto root = project.folder("file:///media/Card/");
  const auto a = project.photo({project.file(root, "a.jpg")});
  const auto b = project.photo({project.file(root, "b.jpg")});
  const auto c = project.photo({project.file(root, "c.jpg")});
  // Selected but outside the working set: in no scope.
  const auto d = project.photo({project.file(root, "d.jpg")});
  // The arguments are the working set, the selection and the primary photo.
  project.show({a, b, c}, {c, a, d}, c);
  // Each photo here has one image, so the photo ids of the images also show which photos the scope
  // covers.
  auto items = [&](WorkingSetScope scope) {
    std::vector<std::int64_t> ids;
    for (const auto& image : fetch(SourceImagesRequest::scope(scope))) ids.push_back(image.projectItemId);
    return ids;
  };
  EXPECT_EQ(items(WorkingSetScope::all), (std::vector<std::int64_t>{a, b, c}));
  // Selected as c, a, d but listed as a, c: d drops out, and the order is that of the images, not
  // of the selection.
  EXPECT_EQ(items(WorkingSetScope::selected), (std::vector<std::int64_t>{a, c}));
  EXPECT_EQ(items(WorkingSetScope::primary), (std::vector<std::int64_t>{c}));
}

TEST(SourceRoles, GroupByRoleWithTitles) {
  const auto raw1 = image(1, 10, ProjectImageRole::raw, false, "A.CR3");
  const auto jpeg1 = image(1, 11, ProjectImageRole::sooc, true, "A.JPG");
  const auto raw2 = image(2, 20, ProjectImageRole::raw, true, "B.CR3");
  const auto jpeg2 = image(2, 21, ProjectImageRole::sooc, true, "B.JPG");
  const auto plain = image(3, 30, std::nullopt, true, "C.PNG");

  // Titles and current run in parallel, one entry for each role found in the images.
  struct Case {
    std::vector<SourceImage> images;
    std::vector<std::string> titles;
    std::vector<bool> current;
  };
  // A role with one image is titled by its file, one with several by the role alone. It is current
  // only if all its images are primary: in the third case raw2 is primary but raw1 is not, so RAW
  // is false. Images without a role form no entry, and RAW precedes SOOC even when it is given
  // last, as in the second case.
  const Case cases[] = {
      {{raw1, jpeg1, plain}, {"A.CR3 \u2022 RAW", "A.JPG \u2022 SOOC"}, {false, true}},
      {{jpeg1, jpeg2, raw2}, {"B.CR3 \u2022 RAW", "SOOC"}, {true, true}},
      {{raw1, raw2, jpeg2}, {"RAW", "B.JPG \u2022 SOOC"}, {false, true}},
      {{plain}, {}, {}},
      {{}, {}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> titles;
    std::vector<bool> current;
    for (const auto& role : sourceRoles(c.images)) {
      titles.push_back(role.title());
      current.push_back(role.isCurrent);
    }
    EXPECT_EQ(titles, c.titles);
    EXPECT_EQ(current, c.current);
  }
  // The referents keep the order of the input and skip the image without a role.
  EXPECT_EQ(sourceRole({raw1, plain, raw2}, ProjectImageRole::raw)->referents, (std::vector{raw1, raw2}));
  EXPECT_FALSE(sourceRole({plain}, ProjectImageRole::sooc));
  // Photo 1 has two images here and is counted once.
  EXPECT_EQ(distinctProjectItemIds({raw1, jpeg1, raw2}), (std::set<std::int64_t>{1, 2}));
  // An empty list answers false, unlike std::all_of, which is true for an empty range.
  EXPECT_FALSE(allFiles({}));
  EXPECT_FALSE(allPhotosAssets({}));
}

// Three selected photos: two with a RAW and a JPEG, one with a JPEG only, all
// shown from their JPEG.
class SourceFileChoice : public SourceImages {
 protected:
  void SetUp() override {
    const auto root = project.folder("file:///media/Card/");
    // The JPEG is passed first because that makes it the primary image. The vector raws holds
    // image ids, not the file ids returned by project.file.
    for (const std::string name : {"a", "b"}) {
      const auto jpeg = project.file(root, name + ".jpg"), raw = project.file(root, name + ".dng");
      photos.push_back(project.photo({jpeg, raw}));
      role(jpeg, "sooc");
      role(raw, "raw");
      raws.push_back(imageOf(raw));
    }
    // The third photo adds nothing to raws, so raws[i] belongs to photos[i] only for 0 and 1.
    const auto jpeg = project.file(root, "c.jpg");
    photos.push_back(project.photo({jpeg}));
    role(jpeg, "sooc");
    // Taken last, once all three photos exist: this is the starting state that the tests compare
    // with.
    jpegs = primaries();
  }
  void apply(SourceFileSelection selection) {
    // The images are listed before the run, and the selection is resolved against that list, not
    // against the whole database.
    const auto images = fetch(SourceImagesRequest::projectItemIds({photos.begin(), photos.end()}));
    project.run([&] { SourceFileSelection::apply(selection, images); });
  }

  std::vector<std::int64_t> photos, raws, jpegs;
};

TEST_F(SourceFileChoice, ARoleRewritesEveryPhotoThatHasItInOneUndoStep) {
  apply({SourceFileSelection::role{ProjectImageRole::raw}});
  // The third photo has no RAW and keeps its JPEG.
  EXPECT_EQ(primaries(), (std::vector<std::int64_t>{raws[0], raws[1], jpegs[2]}));
  EXPECT_EQ(project.manager->undoActionName(), "Set Source File to RAW");
  project.run([&] { project.manager->undo(); });
  // A single undo brings back both changed photos, and nothing is left to undo after it, so the
  // two writes were one step.
  EXPECT_EQ(primaries(), jpegs);
  EXPECT_FALSE(project.manager->canUndo());
}

TEST_F(SourceFileChoice, OneImageIsNamedByItsFile) {
  apply({SourceFileSelection::image{raws[1]}});
  // The image id alone decides which photo changes: raws[1] belongs to the second one.
  EXPECT_EQ(primaries(), (std::vector<std::int64_t>{jpegs[0], raws[1], jpegs[2]}));
  EXPECT_EQ(project.manager->undoActionName(), "Set Source File to b.dng");
}

TEST_F(SourceFileChoice, NothingToChangeRecordsNoStep) {
  const SourceFileSelection nothing[] = {
      {SourceFileSelection::image{jpegs[0]}},   // already primary
      {SourceFileSelection::image{999}},        // not listed
      {SourceFileSelection::role{ProjectImageRole::sooc}},  // all primary already
  };
  // The selections run one after another on the same photos, so one check at the end covers all
  // three.
  for (const auto& selection : nothing) apply(selection);
  EXPECT_EQ(primaries(), jpegs);
  EXPECT_FALSE(project.manager->canUndo());
}

TEST_F(SourceFileChoice, AFailingWriteIsReportedAndChangesNothing) {
  // Created after SetUp has built the photos, so it stops only the update under test, with
  // "refused" as the error text.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projectItems BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    // Has to be alive while the write fails. Two photos were due to change, yet one issue is
    // expected for the whole choice.
    ExpectedIssues issues("refused");
    apply({SourceFileSelection::role{ProjectImageRole::raw}});
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(primaries(), jpegs);
  EXPECT_FALSE(project.manager->canUndo());
}

}  // namespace
}  // namespace pelora
