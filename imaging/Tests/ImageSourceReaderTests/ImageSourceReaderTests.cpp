/*
 * Checks the path of a photo from a file or a photo library to an opened file, and from there to
 * an upright thumbnail. Opening gives a stream that is drained with next(): a file yields one
 * opened event, while an asset reports progress, is written into a temporary folder and then
 * yields its file. That folder lives as long as the file reference, so the asset tests drop the
 * reference or cancel and then look for leftovers. FakeLibrary stands in for the photo library
 * through withLibrary. The thumbnail tests write small pictures with known colours and compare
 * size, turn and colour.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <vector>
#include <latch>
#include <sys/stat.h>
#include <utime.h>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"
#include "Concurrency/Threads.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "IssueReporting/IssueReporting.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/LoadedLibraries.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

URL fileURL(const std::filesystem::path& path) { return URL::fileURL(path.string(), false); }

// A file's version joins its name, identifier, size and a last number with underscores. A missing
// identifier is written nil, the other missing values 0. The last number loses its fraction toward
// zero, so -1.5 gives -1 and 1700000000.9 gives 1700000000.
TEST(ImageSourceTests, VersionTextsAndDescriptions) {
  EXPECT_EQ(fileVersionText("a.dng", std::nullopt, std::nullopt, std::nullopt), "a.dng_nil_0_0");
  EXPECT_EQ(fileVersionText("a.dng", FileIdentifier{2049, 77}, 1234, -1.5), "a.dng_Optional(2049:77)_1234_-1");
  EXPECT_EQ(fileVersionText("a.dng", FileIdentifier{1, 2}, 5, 1700000000.9), "a.dng_Optional(1:2)_5_1700000000");

  const PhotosAssetSource asset{{"AB/L0/001"}, UTType("com.adobe.raw-image")};
  EXPECT_EQ(asset.version(), "AB/L0/001_com.adobe.raw-image");
  EXPECT_EQ(ImageSource::photosAsset(asset).description(), "\"AB/L0/001\" (com.adobe.raw-image)");
  // The description shows the last path component without its folder, and escapes quotes inside
  // it.
  const auto quoted = ImageSourceReference::fromFileURL(URL::fileURL("/tmp/say \"hi\".jpg", false));
  EXPECT_EQ(quoted.description(), R"("say \"hi\".jpg")");
}

TEST(ImageSourceTests, EqualityFollowsVersionAndContentType) {
  const auto url = URL::fileURL("/photos/a.jpg", false);
  const ImageSource withType = ImageSource::fromFileURL(url, "v1");
  EXPECT_EQ(withType.contentType(), UTType::jpeg());
  EXPECT_EQ(withType, ImageSource::fromFileURL(url, "v1"));
  EXPECT_NE(withType, ImageSource::fromFileURL(url, "v2"));
  // The type guessed from the .jpg ending counts in the comparison, so a source with the same URL
  // and version but no type is a different one.
  EXPECT_NE(withType, ImageSource::file({url, "v1", std::nullopt}));
  EXPECT_EQ(ImageSource::file({url, "v1", std::nullopt}), ImageSource::file({url, "v1", std::nullopt}));
  EXPECT_EQ(ImageSourceReference::fromFileURL(url), ImageSourceReference::fromFileURL(url));
}

// Reading images needs no toolkit: a program that reads them (a one-shot
// export, a tool) starts without loading Qt and the libraries it needs.
TEST(ImageSourceReaderTests, AProgramReadingImagesLoadsNoQt) {
  EXPECT_EQ(testing::loadedLibrariesNamed("libQt6"), std::vector<std::string>{});
}

TEST(ImageSourceReaderTests, FileVersionChangesWithTheFile) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "photo.jpg";
  std::ofstream(path) << "one";
  const auto before = imageFileSourceFromFileURL(fileURL(path));
  EXPECT_TRUE(before.version.starts_with("photo.jpg_Optional(")) << before.version;
  // The last part is taken from the version itself, so this pins just the 3 before it: the byte
  // count of "one".
  EXPECT_TRUE(before.version.ends_with("_3_" + before.version.substr(before.version.rfind('_') + 1)));
  // Writing again replaces the content of the same file. The size goes from 3 to 6 bytes, so the
  // version changes even when both writes fall within one second.
  std::ofstream(path) << "longer";
  EXPECT_NE(imageFileSourceFromFileURL(fileURL(path)).version, before.version);
  EXPECT_THROW(imageFileSourceFromFileURL(fileURL(directory.path() / "missing.jpg")), FileError);
}

// What stands in a photo's place and is no file (a FIFO, a folder, a loop
// of links), or a file that may not be read, is said at once when the photo
// is resolved; its thumbnail and orientation are none, at once too.
TEST(ImageSourceReaderTests, WhatStandsInAPhotosPlaceIsSaidAtOnce) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  testing::TemporaryDirectory directory;
  for (const char* name : {"photo.jpg", "photo.heic", "photo.dng"}) {
    const auto path = directory.path() / name;
    testing::forEachPhotoStandIn(path, [&](testing::SpecialFile kind) {
      // Opening a FIFO for reading normally blocks until a writer comes, so each call runs under a
      // helper that notices waiting. Resolving has to fail with a sentence naming the photo and
      // what stands in its place.
      const auto error = testing::readWithoutWaiting(
          path, [&] { ImageSourceReader{}.resolve(ImageSourceReference::fromFileURL(fileURL(path))); });
      EXPECT_EQ(testing::whatOf(error), testing::standInSentence(name, kind));
      // Unlike resolving, these two report no error: the thumbnail is null and the orientation
      // falls back to 1, upright.
      testing::readWithoutWaiting(path, [&] { EXPECT_EQ(fileThumbnail(fileURL(path), 64), nullptr); });
      testing::readWithoutWaiting(path, [&] { EXPECT_EQ(imageFileOrientation(path), 1); });
    });
  }
}

TEST(ImageSourceReaderTests, OpeningAFileYieldsOneOpenedEvent) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "photo.jpg";
  // The content is no JPEG, and opening still succeeds, since it does not decode the picture.
  std::ofstream(path) << "x";
  const auto source = ImageSource::fromFileURL(fileURL(path), "v");
  auto stream = ImageSourceReader{}.open(source);
  std::vector<ImageSourceEvent> events;
  while (auto event = stream.next()) events.push_back(*event);
  ASSERT_EQ(events.size(), 1u);
  ASSERT_TRUE(events[0].opened());
  EXPECT_EQ(events[0].opened()->file->url, fileURL(path));
  // A file on disk is used where it lies, so no temporary folder hangs on the reference that would
  // be removed with it.
  EXPECT_FALSE(events[0].opened()->file->temporaryDirectory);
}

// A file is opened without a thread of the pool: with every one of them
// held and the system refusing more, the file's stream still answers, where
// a reader waiting for a queued task would wait for good.
TEST(ImageSourceReaderTests, AFileOpensWhileThePoolHasNoThreadToGive) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "photo.jpg";
  std::ofstream(path) << "x";
  const auto source = ImageSource::fromFileURL(fileURL(path), "v");
  auto& pool = TaskPool::shared();
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::vector<Task<void>> holders;
  // The refused start is reported as an issue; naming it here marks it as expected in this test.
  ExpectedIssues refusal("refused to start another thread");
  std::promise<std::optional<ImageSourceEvent>> answer;
  auto answered = answer.get_future();
  std::thread reader;
  bool inTime = false;
  {
    RefusedThreadStarts refused(1 << 30);
    // More holders than threads are queued, so that the running threads are taken and further work
    // is left over to ask for new ones. With 4 threads and a target of 8 this makes 4 + 16 = 20.
    const std::size_t count = pool.statistics().threads + 2 * pool.targetConcurrency();
    for (std::size_t i = 0; i < count; ++i) holders.emplace_back([released] { released.wait(); });
    // The stream is opened only after a refusal was seen; before that the pool might still have
    // gained a thread and the test would prove nothing.
    ASSERT_TRUE(refused.waitUntilRefused(1, std::chrono::minutes(1)));
    // The reader is a thread of its own, as a pool task would be stuck in the same queue that it
    // is meant to observe.
    reader = std::thread([&] {
      auto stream = ImageSourceReader{}.open(source);
      answer.set_value(stream.next());
    });
    // The outcome is stored and asserted later. A failed assertion here would leave the test with
    // the holders still waiting and the reader not joined, and destroying a joinable std::thread
    // ends the program.
    inTime = answered.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  }
  // With threads again, the held work gets one.
  release.set_value();
  Task<void>([] {}).wait();
  reader.join();
  for (auto& holder : holders) holder.wait();
  ASSERT_TRUE(inTime) << "the stream waited for a thread";
  const auto first = answered.get();
  ASSERT_TRUE(first && first->opened());
  EXPECT_EQ(first->opened()->file->url, fileURL(path));
}

// A photo library of one asset holding a JPEG and a RAW alternate: progress
// is reported before the write; a cloud-only resource fails without network.
struct FakeLibrary {
  bool cloudOnly = false;
  std::shared_ptr<std::latch> gate;  // when set, the write waits for it after its first progress
  std::string rawName = "IMG.DNG";
  PhotosLibraryClient client() const {
    auto library = PhotosLibraryClient::testValue();
    library.assetResources = [rawName = rawName](const PhotosAssetLocalIdentifier& id) -> std::optional<std::vector<PhotosAssetResource>> {
      // An unknown asset gives no list at all, which the reader reports as assetNotFound; a known
      // asset without a resource of the wanted type gives resourceNotFound.
      if (id.rawValue != "asset-1") return std::nullopt;
      return std::vector<PhotosAssetResource>{{PhotosAssetResourceType::video, "public.mpeg-4", "IMG.MOV"},
                                              {PhotosAssetResourceType::photo, "public.jpeg", "IMG.JPG"},
                                              {PhotosAssetResourceType::alternatePhoto, "com.adobe.raw-image", rawName}};
    };
    library.writeResourceData = [cloudOnly = cloudOnly, gate = gate](const PhotosAssetLocalIdentifier&,
                                                        const PhotosAssetResource& resource,
                                                        const std::filesystem::path& target, bool network,
                                                        const std::function<void(double)>& progress) {
      // Fails before the first progress, so a refused download reports none.
      if (cloudOnly && !network) throw std::runtime_error("cloud only");
      progress(0.5);
      if (gate) gate->wait();
      progress(1.0);
      // The file appears only after the gate and the last progress, and holds the resource's name
      // as its content.
      std::ofstream(target) << resource.originalFilename;
    };
    library.requestImage = [](const PhotosAssetLocalIdentifier&, int, bool, std::function<void(ImagePtr)>) {
      return 7;  // answers late: never, unless cancelled
    };
    // Cancelling brings no late callback either, so a caller that waits for an image has to end by
    // its own cancellation.
    library.cancelImageRequest = [](std::int32_t) {};
    return library;
  }
};

// Runs the body with the fake as the photo library and hands back the body's result. The override
// belongs to this call, so streams are opened inside the body.
template <class F>
auto withLibrary(const FakeLibrary& fake, F&& body) {
  return withDependencies([&](DependencyValues& values) { values.set<PhotosLibraryClient>(fake.client()); },
                          std::forward<F>(body));
}

TEST(ImageSourceReaderTests, OpeningAnAssetWritesItsResourceIntoANewTemporaryFolder) {
  withLibrary(FakeLibrary{}, [] {
    const auto source = ImageSource::photosAsset({{"asset-1"}, UTType("com.adobe.raw-image")});
    auto stream = ImageSourceReader{}.open(source);
    std::vector<double> progress;
    // Kept outside the loop because each event dies with its turn, and the folder would go with
    // the last reference.
    ImageSourceFileRef file;
    while (auto event = stream.next()) {
      if (const auto* d = event->downloading()) progress.push_back(d->progress);
      if (const auto* o = event->opened()) file = o->file;
    }
    // Exactly the two values reported by the fake, in their order, with nothing added by the
    // reader.
    EXPECT_EQ(progress, (std::vector<double>{0.5, 1.0}));
    ASSERT_TRUE(file && file->temporaryDirectory);
    const std::filesystem::path folder = file->temporaryDirectory->fileSystemPath();
    EXPECT_EQ(folder.parent_path(), std::filesystem::temp_directory_path());
    // A fresh UUID as the folder name keeps two openings of the same asset apart.
    EXPECT_TRUE(UUID::fromString(folder.filename().string()));
    EXPECT_EQ(std::filesystem::path(file->url.fileSystemPath()).filename(), "IMG.DNG");
    EXPECT_TRUE(std::filesystem::exists(file->url.fileSystemPath()));
    // Dropping the last reference removes the folder together with the file in it.
    file.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
  });
}

// The recorded name comes from the library and is cut to its last component. This matters most for
// the absolute one, since joining a folder with an absolute path yields that path alone. Where no
// usable name remains, as with ".." or an empty one, the file is called resource.
TEST(ImageSourceReaderTests, AnAssetFileNameCannotLeaveItsFolder) {
  testing::TemporaryDirectory temporary;
  // temp_directory_path() reads TMPDIR, so the folders land in a directory of this test and
  // leftovers can be seen.
  testing::ScopedEnvironmentVariable tmpdir("TMPDIR", temporary.path().string());
  const struct {
    std::string recorded;
    std::string written;
  } cases[] = {{"../escaped.dng", "escaped.dng"},
               {(temporary.path() / "absolute.dng").string(), "absolute.dng"},
               {"sub/dir/IMG.DNG", "IMG.DNG"},
               {"..", "resource"},
               {"", "resource"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recorded);
    withLibrary(FakeLibrary{.rawName = c.recorded}, [&] {
      auto stream = ImageSourceReader{}.open(ImageSource::photosAsset({{"asset-1"}, UTType("com.adobe.raw-image")}));
      ImageSourceFileRef file;
      while (auto event = stream.next())
        if (const auto* o = event->opened()) file = o->file;
      ASSERT_TRUE(file && file->temporaryDirectory);
      const std::filesystem::path written = file->url.fileSystemPath();
      EXPECT_EQ(written.parent_path(), std::filesystem::path(file->temporaryDirectory->fileSystemPath()));
      EXPECT_EQ(written.filename(), c.written);
      EXPECT_TRUE(std::filesystem::exists(written));
      file.reset();
      EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));  // nothing was written beside the folder
    });
  }
}

TEST(ImageSourceReaderTests, AssetFailures) {
  const auto missing = ImageSource::photosAsset({{"gone"}, UTType::jpeg()});
  // The asset exists but has no HEIC resource, so this fails one step later than the missing one.
  const auto onlyVideo = ImageSource::photosAsset({{"asset-1"}, UTType("public.heic")});
  testing::TemporaryDirectory temporary;
  testing::ScopedEnvironmentVariable tmpdir("TMPDIR", temporary.path().string());
  const auto count = [&] {
    return std::distance(std::filesystem::directory_iterator(temporary.path()), std::filesystem::directory_iterator());
  };
  withLibrary(FakeLibrary{.cloudOnly = true}, [&] {
    const ImageSourceReader reader;
    // Caught by hand because the kind and the identifier are checked, not just the type of the
    // exception.
    try {
      reader.resolve(ImageSourceReference::photosAsset({{"gone"}, UTType::jpeg()}));
      FAIL();
    } catch (const PhotosAssetError& error) {
      EXPECT_EQ(error.kind, PhotosAssetError::Kind::assetNotFound);
      EXPECT_EQ(error.localIdentifier.rawValue, "gone");
    }
    try {
      assetThumbnail({{"gone"}, UTType::jpeg()}, 160, false);
      FAIL();
    } catch (const PhotosAssetError& error) {
      EXPECT_EQ(error.kind, PhotosAssetError::Kind::assetNotFound);
    }
    // Neither resolving nor asking for a thumbnail may create a folder, so the later count starts
    // from 0.
    ASSERT_EQ(count(), 0);
    // Drains the stream and returns the error's text, or "opened" if it ends normally. Errors of
    // the download come out of next(), so the loop stands inside the try.
    const auto failure = [&](const ImageSource& source) -> std::string {
      auto stream = reader.open(source);
      try {
        while (stream.next()) {
        }
      } catch (const PhotosAssetError& error) {
        return error.what();
      } catch (const std::exception& error) {
        return error.what();
      }
      return "opened";
    };
    EXPECT_EQ(failure(missing), "assetNotFound");
    EXPECT_EQ(failure(onlyVideo), "resourceNotFound");  // only a video and a JPEG
    // The writer's own exception reaches the consumer with its text unchanged. It is thrown
    // because opening does not permit the network.
    EXPECT_EQ(failure(ImageSource::photosAsset({{"asset-1"}, UTType::jpeg()})), "cloud only");
    EXPECT_EQ(count(), 0);  // every failed opening removed its folder
  });
}

TEST(ImageSourceReaderTests, AConsumerLeavingDuringADownloadLeavesNoFolder) {
  testing::TemporaryDirectory temporary;
  testing::ScopedEnvironmentVariable tmpdir("TMPDIR", temporary.path().string());
  // With the gate closed, the write stops after reporting 0.5 and stays there until count_down().
  FakeLibrary library{.gate = std::make_shared<std::latch>(1)};
  withLibrary(library, [&] {
    const auto tracker = ActivityTracker::make();
    std::optional<AsyncStream<ImageSourceEvent>> stream;
    // Opened inside the tracker, so that the work started here is what waitUntilIdle() later waits
    // for.
    tracker->run([&] { stream = ImageSourceReader{}.open(ImageSource::photosAsset({{"asset-1"}, UTType::jpeg()})); });
    // Receiving a progress event proves that the write is under way before the consumer leaves.
    const auto first = stream->next();
    ASSERT_TRUE(first && first->downloading());
    // Cancelling comes before the gate opens, so the write finishes when nobody takes its file any
    // more.
    stream->cancel();
    library.gate->count_down();  // the write runs to its end
    // Without this wait the check could run before the folder is removed.
    tracker->waitUntilIdle();
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  });
}

// The fake never delivers an image, so value() can return only because the cancellation ends the
// wait.
TEST(ImageSourceReaderTests, CancellingAnAssetThumbnailCancelsTheRequest) {
  withLibrary(FakeLibrary{}, [] {
    Task<ImagePtr> task([] { return assetThumbnail({{"asset-1"}, UTType::jpeg()}, 160, true); });
    task.cancel();
    EXPECT_THROW(task.value(), CancellationError);
  });
}

TEST(ImageSourceReaderTests, FileThumbnails) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "plain.png";
  testing::PNGFixture png;
  png.width = 400;
  png.height = 200;
  png.samples.assign(400 * 200, 0.5);
  testing::writePNG(path, png);
  // The longer side is brought to 100: the factor is 100 / 400, and 200 becomes 50.
  const auto thumbnail = fileThumbnail(fileURL(path), 100);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->extent().width, 100);
  EXPECT_EQ(thumbnail->extent().height, 50);
  std::ofstream(directory.path() / "text.jpg") << "not an image";

  // A 1600x1200 photo turned a quarter (orientation 6) with a red 160x120
  // EXIF thumbnail: 160 asked takes the thumbnail, 1024 the photo.
  const auto photo = directory.path() / "photo.jpg";
  testing::writeJPEG(photo, {.width = 1600, .height = 1200, .red = 40, .green = 200, .blue = 40, .orientation = 6,
                             .thumbnailWidth = 160, .thumbnailHeight = 120});
  ImageContext context;
  const auto small = fileThumbnail(fileURL(photo), 160);
  ASSERT_TRUE(small);
  // The quarter turn swaps the sides of the 160 by 120 preview.
  EXPECT_EQ(small->extent(), (Rect{0, 0, 120, 160}));
  // The preview is red and the photo green, so the red value in the middle tells which of the two
  // was used.
  EXPECT_GT(context.readPixel(small, {60, 80}).r, 0.5f);
  const auto large = fileThumbnail(fileURL(photo), 1024);
  ASSERT_TRUE(large);
  // Turned, the photo is 1200 by 1600; the factor 1024 / 1600 = 0.64 gives 768 by 1024.
  EXPECT_EQ(large->extent().width, 768);
  EXPECT_EQ(large->extent().height, 1024);
  EXPECT_LT(context.readPixel(large, {384, 512}).r, 0.2f);
  // The ending says JPEG but the content is text; the result is null, not an exception.
  EXPECT_FALSE(fileThumbnail(fileURL(directory.path() / "text.jpg"), 100));

  // A camera-sized JPEG without a preview large enough decodes at a reduced
  // scale (here 1/4, 1000 × 750) and is then fitted to the size asked.
  const auto camera = directory.path() / "camera.jpg";
  // A quarter still covers the 512 asked, where an eighth would give 500 and need enlarging. From
  // 1000 by 750 the factor 0.512 leads to 512 by 384.
  testing::writeJPEG(camera, {.width = 4000, .height = 3000, .red = 200, .green = 60, .blue = 30});
  const auto fitted = fileThumbnail(fileURL(camera), 512);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->extent(), (Rect{0, 0, 512, 384}));
  const auto pixel = context.readPixel(fitted, {256, 192});
  EXPECT_NEAR(pixel.r, 0.578f, 0.02f);  // 200 of 255 in sRGB, read back linear
  EXPECT_LT(pixel.b, 0.03f);
}

// A phone's portrait HEIC, turned by its container and again by the EXIF
// Orientation that repeats the turn, is thumbnailed upright once; one whose
// turn is only in its EXIF is turned by that.
TEST(ImageSourceReaderTests, HEIFThumbnailsAreTurnedOnce) {
  testing::TemporaryDirectory directory;
  struct Case {
    // The turns written in the container and in EXIF, and the orientation the picture has to
    // appear with. A container value of 1 means no turn.
    int container, exif, shown;
  };
  for (const Case& c : {Case{6, 6, 6}, Case{8, 8, 8}, Case{6, 0, 6}, Case{1, 6, 6}, Case{3, 3, 3}}) {
    SCOPED_TRACE(::testing::Message() << "container " << c.container << ", EXIF " << c.exif);
    const auto path = directory.path() / "portrait.heic";
    const testing::HEICFixture heic{.width = 64, .height = 48, .containerOrientation = c.container,
                                    .exifOrientation = c.exif};
    testing::writeHEIC(path, heic);
    // This is the turn still owed after decoding. Decoding already applies the container's, so {6,
    // 6} gives 1; returning 6 would turn the picture by a second quarter. With a container of 1
    // the EXIF value is left to apply.
    EXPECT_EQ(imageFileOrientation(path), c.container == 1 ? c.exif : 1);
    const auto thumbnail = fileThumbnail(fileURL(path), 32);
    ASSERT_TRUE(thumbnail);
    // Orientations 5 to 8 swap the sides, so 64 by 48 fitted to 32 is 24 by 32 instead of 32 by
    // 24.
    EXPECT_EQ(thumbnail->extent(), c.shown >= 5 ? (Rect{0, 0, 24, 32}) : (Rect{0, 0, 32, 24}));
    const auto colours = testing::quadrantColours(thumbnail);
    // The extent cannot tell 6 from 8, or 1 from 3; the colours of the four corners can. The
    // margin of 16 leaves room for lossy coding and scaling.
    EXPECT_LE(testing::largestDifference(colours, heic.shownQuadrants(c.shown)), 16)
        << ::testing::PrintToString(colours);
  }
}

// A PNG or an AVIF whose orientation is written only in XMP is turned by
// it, as its import stores it; a JPEG with an EXIF Orientation too keeps
// the EXIF one.
TEST(ImageSourceReaderTests, AnOrientationWrittenOnlyInXMPTurnsThePicture) {
  testing::TemporaryDirectory directory;
  // Listed as top left, top right, bottom left, bottom right. The four differ clearly, so a wrong
  // turn moves at least one colour far beyond the margin.
  const std::array<std::array<std::uint8_t, 3>, 4> quadrants = {
      {{{220, 40, 40}}, {{40, 200, 40}}, {{40, 60, 220}}, {{230, 230, 230}}}};
  const auto png = [&](const std::filesystem::path& path, int xmp) {
    testing::writePNG(path, {.width = 64, .height = 48, .gray = false,
                             .samples = testing::quadrantSamples(64, 48, quadrants)});
    testing::writeXMPOrientation(path, xmp);
  };
  // AVIF goes through the HEIC writer with the AV1 codec and gets its XMP while being written; the
  // other two formats have it added to the finished file.
  const auto avif = [&](const std::filesystem::path& path, int xmp) {
    testing::writeHEIC(path, {.width = 64, .height = 48, .xmpOrientation = xmp,
                              .codec = testing::HEICFixture::Codec::av1, .quadrants = quadrants});
  };
  const auto jpeg = [&](const std::filesystem::path& path, int xmp) {
    testing::writeJPEG(path, {.width = 64, .height = 48, .orientation = 1, .scene = [&](int x, int y, std::uint8_t rgb[3]) {
      // Row half and column half pick the index: x = 40, y = 10 gives 0 + 1, the green quadrant.
      const auto& colour = quadrants[(y < 24 ? 0 : 2) + (x < 32 ? 0 : 1)];
      std::copy(colour.begin(), colour.end(), rgb);
    }});
    testing::writeXMPOrientation(path, xmp);
  };
  struct Kind {
    const char* name;
    std::function<void(const std::filesystem::path&, int)> write;
    bool exifToo;
  };
  for (const Kind& kind : {Kind{"photo.png", png, false}, Kind{"photo.avif", avif, false}, Kind{"photo.jpg", jpeg, true}}) {
    for (const int xmp : {3, 6, 8}) {
      SCOPED_TRACE(::testing::Message() << kind.name << ", XMP orientation " << xmp);
      const auto path = directory.path() / kind.name;
      kind.write(path, xmp);
      // The JPEG carries an EXIF Orientation of 1, which wins over the XMP, so it must stay
      // unturned for 3, 6 and 8 alike.
      const int shown = kind.exifToo ? 1 : xmp;
      EXPECT_EQ(imageFileOrientation(path), shown);
      const auto thumbnail = fileThumbnail(fileURL(path), 32);
      ASSERT_TRUE(thumbnail);
      EXPECT_EQ(thumbnail->extent(), shown >= 5 ? (Rect{0, 0, 24, 32}) : (Rect{0, 0, 32, 24}));
      const auto colours = testing::quadrantColours(thumbnail);
      EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(quadrants, shown)), 16)
          << ::testing::PrintToString(colours);
    }
  }
}

// A TIFF's Orientation turns its thumbnail upright, a BigTIFF's too, which
// exiv2 does not open (the metadata backend reads it with libtiff).
TEST(ImageSourceReaderTests, TIFFsAndBigTIFFsAreTurnedByTheirOrientation) {
  testing::TemporaryDirectory directory;
  const std::array<std::array<std::uint8_t, 3>, 4> quadrants = {
      {{{220, 40, 40}}, {{40, 200, 40}}, {{40, 60, 220}}, {{230, 230, 230}}}};
  for (const bool big : {false, true}) {
    // 0 is outside the defined range of 1 to 8 and has to be treated as upright.
    for (const int orientation : {6, 8, 3, 0}) {
      SCOPED_TRACE(::testing::Message() << (big ? "BigTIFF" : "TIFF") << ", orientation " << orientation);
      testing::TIFFFixture tiff;
      tiff.width = 64;
      tiff.height = 48;
      // 48 rows in strips of 16 make three strips, so the picture is put together from more than
      // one.
      tiff.rowsPerStrip = 16;
      tiff.bigTIFF = big;
      tiff.orientation = orientation;
      tiff.samples = testing::quadrantSamples(64, 48, quadrants);
      const auto path = directory.path() / "turned.tif";
      testing::writeTIFF(path, tiff);
      const int shown = orientation == 0 ? 1 : orientation;
      EXPECT_EQ(imageFileOrientation(path), shown);
      const auto thumbnail = fileThumbnail(fileURL(path), 32);
      ASSERT_TRUE(thumbnail);
      EXPECT_EQ(thumbnail->extent(), shown >= 5 ? (Rect{0, 0, 24, 32}) : (Rect{0, 0, 32, 24}));
      const auto colours = testing::quadrantColours(thumbnail);
      EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(quadrants, shown)), 12)
          << ::testing::PrintToString(colours);
    }
  }
}

// The TIFF layouts that libtiff's RGBA reader serves (palettes, grey of
// few bits, YCbCr as JPEG, CMYK) are thumbnailed as their Orientation says,
// turned once.
TEST(ImageSourceReaderTests, TIFFsOfTheRGBAReaderAreTurnedOnce) {
  testing::TemporaryDirectory directory;
  // Taken by reference because the orientation of the same fixture is rewritten for each turn
  // below.
  for (auto& tiff : testing::rgbaReaderQuadrantTIFFs()) {
    for (const int orientation : {1, 3, 6, 8}) {
      SCOPED_TRACE(::testing::Message() << tiff.layout << ", orientation " << orientation);
      tiff.fixture.orientation = orientation;
      const auto path = directory.path() / "turned.tif";
      testing::writeTIFF(path, tiff.fixture);
      // The file's own value is reported for these layouts too, so whatever the reader has already
      // turned must not be turned again by it.
      EXPECT_EQ(imageFileOrientation(path), orientation);
      const auto thumbnail = fileThumbnail(fileURL(path), 32);
      ASSERT_TRUE(thumbnail);
      EXPECT_EQ(thumbnail->extent(), orientation >= 5 ? (Rect{0, 0, 24, 32}) : (Rect{0, 0, 32, 24}));
      const auto colours = testing::quadrantColours(thumbnail);
      // Each layout brings its own expected colours, since grey of few bits, for one, cannot hold
      // the four colours used above.
      EXPECT_LE(testing::largestDifference(colours, testing::shownQuadrants(tiff.quadrants, orientation)), 16)
          << ::testing::PrintToString(colours);
    }
  }
}

}  // namespace
}  // namespace pelora
