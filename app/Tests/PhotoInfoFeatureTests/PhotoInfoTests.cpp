// One photo's information: the metadata request and the values the
// read-outs derive from it, and the info feature's rating and source-file
// writes on a test store.
#include <gtest/gtest.h>

#include "Database/JSONColumn.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoInfoFeature/PhotoInfoFeature.h"
#include "PhotoInfoFeature/PhotoMetadataRequest.h"
#include "PhotoInfoFixture.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"

namespace pelora {
namespace {

using F = PhotoInfoFeature;

// The lens name tells one sample from another; the capture date is the same in each and is a real
// day, so it counts as available.
ImageMetadata sampleMetadata(std::string lens) {
  ImageMetadata metadata;
  metadata.lensModel = std::move(lens);
  metadata.captureDateTime = CaptureDateTime{2024, 3, 9, 7, 5, 3};
  return metadata;
}

// Gives each test one photo with one file and a rating of 2. Requests can be read straight from
// the database with fetch(), or observed through a feature state from makeState(), which changes
// only when deliver() is called.
class PhotoInfo : public testing::PhotoInfoFixture {
 protected:
  void SetUp() override {
    root = project.folder("file:///media/Card/");
    file = project.file(root, "a.jpg");
    photo = project.photo({file}, 2);
  }
  // Both columns are written on each call, and nullopt stores NULL. Passing only metadata
  // therefore also removes a document stored earlier.
  void describe(std::int64_t importItem, const std::optional<ImageMetadata>& metadata,
                const std::optional<PipelineDocument>& document) {
    project.database.write([&](Connection& c) {
      c.execute("UPDATE importItems SET extractedMetadata = ?, pipelineDocument = ? WHERE id = ?",
                metadata ? std::optional(encodeColumnJSON(ExtractedMetadata{*metadata})) : std::nullopt,
                document ? std::optional(encodeColumnJSON(*document)) : std::nullopt, importItem);
    });
  }
  // Runs the request once, directly on the database, so no deliver() is needed before comparing.
  MetadataDetail fetch(const PhotoMetadataRequest& request) {
    return project.database.read([&](Connection& c) { return request.fetch(c); });
  }
  // Delivers the first fetch before returning, so the state starts with the photo's stored values
  // instead of loading ones.
  F::State makeState(std::int64_t id) {
    return project.run([&] {
      F::State state(id);
      deliver();
      return state;
    });
  }

  std::int64_t root = 0, file = 0, photo = 0;
};

TEST_F(PhotoInfo, RowsBecomeDetails) {
  // A file with nothing extracted still counts as loaded, with empty metadata, because its row
  // exists. The missing document is unavailable, not loading.
  const MetadataDetail bare{RequiredMetadata<ImageMetadata>::loaded(ImageMetadata{}),
                            OptionalMetadata<PipelineDocument>::unavailable(),
                            RequiredMetadata<XMPRating>::loaded(XMPRating::two)};
  EXPECT_EQ(fetch(PhotoMetadataRequest::projectItemId(photo)), bare);

  describe(file, sampleMetadata("Lens"), PipelineDocument::sampleDisplayDomain());
  // There is only one photo at this point, so the update needs no WHERE. The stored -1 has to come
  // back as `rejected`.
  project.sql("UPDATE projectItems SET rating = -1");
  EXPECT_EQ(fetch(PhotoMetadataRequest::projectItemId(photo)),
            (MetadataDetail{RequiredMetadata<ImageMetadata>::loaded(sampleMetadata("Lens")),
                            OptionalMetadata<PipelineDocument>::loaded(PipelineDocument::sampleDisplayDomain()),
                            RequiredMetadata<XMPRating>::loaded(XMPRating::rejected)}));
}

// A photo whose import failed has the reason its import stored in its
// detail; any other status has none, whatever error text the row keeps.
TEST_F(PhotoInfo, AFailedImportsReasonIsInTheDetail) {
  const std::string reason = "The file could not be read as an image: the file is a PDF document, a kind Pelora does not read.";
  const struct {
    const char* status;
    std::optional<std::string> failure;
  } cases[] = {{"processingFailed", reason}, {"processed", std::nullopt}, {"notStarted", std::nullopt}};
  // The same reason is written for each status, so the status alone decides whether it appears in
  // the detail.
  for (const auto& c : cases) {
    project.database.write([&](Connection& conn) {
      conn.execute("UPDATE importItems SET status = ?, statusError = ? WHERE id = ?", std::string(c.status), reason,
                   file);
    });
    EXPECT_EQ(fetch(PhotoMetadataRequest::projectItemId(photo)).importFailure, c.failure) << c.status;
  }
}

TEST_F(PhotoInfo, NoRowLeavesEverythingLoading) {
  const auto second = project.photo({project.file(root, "b.jpg")});
  // Both photos are shown, but none is selected and none is primary, so the primary scope finds no
  // row. Id 999 finds none either, and the two must look alike.
  project.show({photo, second}, {}, std::nullopt);
  EXPECT_EQ(fetch(PhotoMetadataRequest::projectItemId(999)), MetadataDetail::loading);
  EXPECT_EQ(fetch(PhotoMetadataRequest::scope(WorkingSetScope::primary)), MetadataDetail::loading);
  project.show({photo, second}, {second}, second);
  // The second photo was made without a rating and reads as zero, a loaded value that differs from
  // the loading state of a missing row.
  EXPECT_EQ(fetch(PhotoMetadataRequest::scope(WorkingSetScope::selected)).rating,
            RequiredMetadata<XMPRating>::loaded(XMPRating::zero));
  // The metadata is reached through the primary image. Without one, a photo that exists, by id or
  // by selection, gives no row and reads as loading in all its parts, the rating included.
  project.sql("UPDATE projectItems SET primaryImageId = NULL");
  EXPECT_EQ(fetch(PhotoMetadataRequest::projectItemId(photo)), MetadataDetail::loading);
  EXPECT_EQ(fetch(PhotoMetadataRequest::scope(WorkingSetScope::selected)), MetadataDetail::loading);
}

TEST_F(PhotoInfo, TheObservedDetailFollowsRatingAndSourceFileAndKeepsItsValueOnABadRow) {
  describe(file, sampleMetadata("First"), std::nullopt);
  auto store = makeStore<F>(makeState(photo));
  const MetadataDetail first = store->state().metadataDetail.get();
  // Asserted because the later expectations are built from `first`; a wrong start would make them
  // meaningless.
  ASSERT_EQ(first.imageMetadata, RequiredMetadata<ImageMetadata>::loaded(sampleMetadata("First")));

  store->send(F::ratingButtonTapped{Rating::four});
  // The database is checked before deliver() and the state after it: the tap writes at once, while
  // the detail changes only through the observed fetch.
  EXPECT_EQ(project.count("SELECT rating FROM projectItems"), 4);
  EXPECT_EQ(project.manager->undoActionName(), "\u2605\u2605\u2605\u2605");
  deliver();
  // Copies the first detail and changes only the rating, so the comparison also fails if the
  // metadata or the document moved.
  MetadataDetail rated = first;
  rated.rating = RequiredMetadata<XMPRating>::loaded(XMPRating::four);
  EXPECT_EQ(store->state().metadataDetail.get(), rated);

  // Another file becomes the source: its metadata, the photo's rating.
  const auto other = project.file(root, "a.dng");
  project.sql("INSERT INTO projectImages (importItemId, projectItemId, role) VALUES (" + std::to_string(other) + ", " +
              std::to_string(photo) + ", 'raw')");
  describe(other, sampleMetadata("Second"), PipelineDocument::sampleDisplayDomain());
  deliver();
  // The new image was added with the role raw but isn't the source yet; this action switches the
  // photo to it.
  store->send(F::setSourceFile{{SourceFileSelection::role{ProjectImageRole::raw}}});
  deliver();
  // Metadata and document now come from the second file, while the four stars set earlier remain
  // because the rating belongs to the photo.
  const MetadataDetail second{RequiredMetadata<ImageMetadata>::loaded(sampleMetadata("Second")),
                              OptionalMetadata<PipelineDocument>::loaded(PipelineDocument::sampleDisplayDomain()),
                              RequiredMetadata<XMPRating>::loaded(XMPRating::four)};
  EXPECT_EQ(store->state().metadataDetail.get(), second);

  {
    ExpectedIssues issues("keeps its last value");
    // The text is valid JSON, but a number stands where an object is expected, so reading the row
    // fails in decoding and not in SQL.
    project.sql("UPDATE importItems SET extractedMetadata = '{\"imageMetadata\": 5}' WHERE id = " +
                std::to_string(other));
    deliver();
    EXPECT_EQ(issues.matched(), 1);
  }
  // The failed fetch is reported once and must not reset the detail to loading or to empty
  // metadata.
  EXPECT_EQ(store->state().metadataDetail.get(), second);
  // Covers the whole test: neither the rating nor the change of source announces itself with a
  // toast here, unlike a rating given from the context menu.
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST_F(PhotoInfo, ClearingARejectionStoresNoStars) {
  // A rejection is stored as -1, so an empty rating is a real change to 0 and gets its own undo
  // step.
  project.sql("UPDATE projectItems SET rating = -1");
  auto store = makeStore<F>(makeState(photo));
  store->send(F::ratingButtonTapped{std::nullopt});
  EXPECT_EQ(project.count("SELECT rating FROM projectItems"), 0);
  EXPECT_EQ(project.manager->undoActionName(), "No Stars");
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST_F(PhotoInfo, WithoutAPhotoOrAChangeNothingIsWritten) {
  // A state made without a photo has nothing to rate, so this tap must not reach the photo that is
  // in the database.
  auto empty = makeStore<F>(F::State());
  empty->send(F::ratingButtonTapped{Rating::five});
  auto store = makeStore<F>(makeState(photo));
  // The only file is already the source.
  store->send(F::setSourceFile{{SourceFileSelection::image{project.ids("SELECT id FROM projectImages")[0]}}});
  // Still the 2 from SetUp, so the five stars sent without a photo were written nowhere.
  EXPECT_EQ(project.count("SELECT rating FROM projectItems"), 2);
  EXPECT_FALSE(project.manager->canUndo());
}

TEST_F(PhotoInfo, AFailingRatingIsReportedAndKeepsTheStoredOne) {
  auto store = makeStore<F>(makeState(photo));
  // Created after the state has been fetched; it refuses updates only, so reading the rating at
  // the end still works.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE ON projectItems BEGIN SELECT RAISE(ABORT, 'refused'); END");
  {
    ExpectedIssues issues("refused");
    store->send(F::ratingButtonTapped{Rating::one});
    project.waitForWrites();  // behind the queued write
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(project.count("SELECT rating FROM projectItems"), 2);
  // An undo step left behind by the refused write would offer to undo a change that never
  // happened.
  EXPECT_FALSE(project.manager->canUndo());
}

TEST(MetadataDetailFields, DeriveWhatTheReadOutsShow) {
  ImageMetadata none;
  // Wraps the values as a finished fetch would: the metadata is loaded even when empty, and a
  // missing document is unavailable. The rating is always three.
  const auto loaded = [](ImageMetadata m, std::optional<PipelineDocument> document) {
    return MetadataDetail{RequiredMetadata<ImageMetadata>::loaded(std::move(m)),
                          document ? OptionalMetadata<PipelineDocument>::loaded(*document)
                                   : OptionalMetadata<PipelineDocument>::unavailable(),
                          RequiredMetadata<XMPRating>::loaded(XMPRating::three)};
  };

  // While the detail is loading, each field derived from it has to say so too, rather than claim
  // that the photo has no date or lens.
  const MetadataDetailFields loading(MetadataDetail::loading);
  EXPECT_TRUE(loading.date.isLoading() && loading.lensModel.isLoading() && loading.orientedNativeSize.isLoading());
  EXPECT_TRUE(loading.cameraSettings.isLoading() && loading.rating.isLoading());

  const MetadataDetailFields full(loaded(sampleMetadata("Lens"), PipelineDocument::sampleDisplayDomain()));
  EXPECT_EQ(full.date, OptionalMetadata<CaptureDateTime>::loaded(CaptureDateTime{2024, 3, 9, 7, 5, 3}));
  EXPECT_EQ(full.lensModel, OptionalMetadata<std::string>::loaded("Lens"));
  // The size comes from the document's current option, not from the image metadata.
  EXPECT_EQ(full.orientedNativeSize,
            OptionalMetadata<PixelSize>::loaded(PipelineDocument::sampleDisplayDomain().currentOption()->orientedNativeSize));
  EXPECT_EQ(full.rating, RequiredMetadata<XMPRating>::loaded(XMPRating::three));

  // Everything here is loaded but holds no values, so the fields read unavailable. Loading would
  // be wrong, as nothing more is to come.
  const MetadataDetailFields bare(loaded(none, PipelineDocument::empty()));
  EXPECT_EQ(bare.date, OptionalMetadata<CaptureDateTime>::unavailable());
  EXPECT_EQ(bare.lensModel, OptionalMetadata<std::string>::unavailable());
  // A document without a current option has no size.
  EXPECT_EQ(bare.orientedNativeSize, OptionalMetadata<PixelSize>::unavailable());
  EXPECT_EQ(MetadataDetailFields(loaded(none, std::nullopt)).orientedNativeSize, OptionalMetadata<PixelSize>::unavailable());

  // A stored capture date that names no day shows as none, as no date does.
  for (const CaptureDateTime& unset : {CaptureDateTime{0, 0, 0, 0, 0, 0}, CaptureDateTime{2021, 2, 30, 0, 0, 0}}) {
    ImageMetadata stored;
    stored.captureDateTime = unset;
    EXPECT_EQ(MetadataDetailFields(loaded(stored, std::nullopt)).date, OptionalMetadata<CaptureDateTime>::unavailable())
        << unset.rawValue();
    // The text function refuses the same dates as the field, such as 30 February 2021, so a caller
    // that skips the field gets no text either.
    EXPECT_EQ(metadataText(unset), std::nullopt) << unset.rawValue();
  }
  // The reason a failed import stored passes through.
  MetadataDetail failed = loaded(none, std::nullopt);
  failed.importFailure = "The file could not be read as an image: the file is empty.";
  EXPECT_EQ(MetadataDetailFields(failed).importFailure, failed.importFailure);
  EXPECT_EQ(bare.importFailure, std::nullopt);
}

TEST(MetadataDetailFields, LoadedStatesFromOptionalValues) {
  // A required value has no "unavailable" state. Without a value it stays loading unless the flag
  // is true and there is a fallback: (nullopt, true, 7) gives 7, (nullopt, false, 7) is still
  // loading. A present value wins over the fallback, so (3, false, 7) gives 3.
  EXPECT_EQ(RequiredMetadata<int>::from(std::nullopt), RequiredMetadata<int>::loading());
  EXPECT_EQ(RequiredMetadata<int>::from(std::nullopt, true, 7), RequiredMetadata<int>::loaded(7));
  EXPECT_EQ(RequiredMetadata<int>::from(std::nullopt, false, 7), RequiredMetadata<int>::loading());
  EXPECT_EQ(RequiredMetadata<int>::from(3, false, 7), RequiredMetadata<int>::loaded(3));
  // Here the flag decides what absence means: true makes it unavailable, false leaves it loading.
  // A present value is loaded even when the flag is false.
  EXPECT_EQ(OptionalMetadata<int>::from(std::nullopt, true), OptionalMetadata<int>::unavailable());
  EXPECT_EQ(OptionalMetadata<int>::from(std::nullopt, false), OptionalMetadata<int>::loading());
  EXPECT_EQ(OptionalMetadata<int>::from(3, false), OptionalMetadata<int>::loaded(3));
}

// Only a tap on the star equal to the current rating clears it: three on three reports nullopt.
// Two on three lowers the rating to two instead, and a rejected or unrated photo has no lit star,
// so one reports one.
TEST(StarTaps, TheLitHighestStarClearsTheRating) {
  struct Case {
    Rating star;
    XMPRating current;
    std::optional<Rating> reported;
  };
  const Case cases[] = {
      {Rating::three, XMPRating::three, std::nullopt},   {Rating::four, XMPRating::three, Rating::four},
      {Rating::two, XMPRating::three, Rating::two},      {Rating::one, XMPRating::rejected, Rating::one},
      {Rating::one, XMPRating::zero, Rating::one},       {Rating::five, XMPRating::five, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ratingForStarTap(c.star, c.current), c.reported);
}

}  // namespace
}  // namespace pelora
