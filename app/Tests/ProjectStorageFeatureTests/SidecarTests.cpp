/*
 * Runs cover selection, sidecar counting and metadata upkeep against real fixture databases,
 * package folders and a small scratch disk. The selection tests write rows and read the choice
 * back through the production SQL. The upkeep tests feed finished streams of updates to a
 * synchronous run, then inspect the callback count and the files in the package. The disk-full
 * test instead runs upkeep on its own thread, so a test clock, a condition variable and a guard
 * object coordinate the two sides. The last test drives the value throttle by itself with plain
 * integers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Clocks/Clock.h"
#include "DatabaseTables/TableStatements.h"
#include "ImageEngine/Image.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/Tables/CompiledRecords.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "ProjectStorage/ProjectFilesystem.h"
#include "ProjectStorage/ProjectSidecar.h"
#include "ProjectStorageFeature/Sidecar.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "URL/DiskRoom.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh fixture database holding one project, which the helpers address as id 1,
// and one import batch whose id every added photo needs.
class CoverChoice : public ::testing::Test {
 protected:
  void SetUp() override {
    database.write([&](Connection& c) {
      Project::upsert(c, "Trip", std::nullopt);
      batch = insert(c, ImportBatch::Draft{.projectId = 1});
    });
  }
  // A photo with a primary image; `date` as stored capture time, or none.
  std::int64_t addPhoto(int rating, std::optional<std::string> date) {
    // The rows are inserted in dependency order: import item, project item, then the image that
    // joins the two. The photo's primary image can only be set once the image has an id, hence the
    // closing UPDATE. All of it happens in one write, and the returned id is the project item's,
    // which is what the cover query yields.
    return database.write([&](Connection& c) {
      auto item = insert(c, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("public.jpeg")});
      c.execute("UPDATE importItems SET originalDateTime = ? WHERE id = ?", date, item);
      auto photo = insert(c, ProjectItem::Draft{.projectId = 1});
      auto image = insert(c, ProjectImage::Draft{.importItemId = item, .projectItemId = photo});
      c.execute("UPDATE projectItems SET primaryImageId = ?, rating = ? WHERE id = ?", image, rating, photo);
      return photo;
    });
  }
  std::optional<std::int64_t> cover() {
    return database.read([](Connection& c) {
      // There are two levels of optional: the outer one says whether a row came back, the inner
      // one whether its value is NULL. The dereference relies on the query giving a row even when
      // no photo qualifies, so "no cover" arrives as an inner nullopt.
      return *c.fetchOne<std::optional<std::int64_t>>(ProjectCoverRequest::coverItemSQL);
    });
  }
  void choose(std::optional<std::int64_t> id) {
    database.write([&](Connection& c) { c.execute("UPDATE projects SET coverItemId = ? WHERE id = 1", id); });
  }

  Database database = testing::openProjectFixtureDatabase();
  std::int64_t batch = 0;
};

// Photos are added so that each one changes the answer by one rule more, which makes the order of
// the additions part of the test. The rejected photo has the lowest id and a date, so only its
// rating of -1 can be keeping it out.
TEST_F(CoverChoice, PrefersTheChosenCoverThenRatingThenDatedThenLowestId) {
  EXPECT_EQ(cover(), std::nullopt);
  auto rejected = addPhoto(-1, "2020-01-01T00:00:00Z");
  EXPECT_EQ(cover(), std::nullopt);  // never chosen automatically
  auto undatedFive = addPhoto(5, std::nullopt);
  EXPECT_EQ(cover(), undatedFive);
  auto laterFive = addPhoto(5, "2021-06-01T00:00:00Z");
  EXPECT_EQ(cover(), laterFive);  // dated before undated
  auto earlierFive = addPhoto(5, "2019-06-01T00:00:00Z");
  EXPECT_EQ(cover(), earlierFive);
  // This photo has the earliest date of all but one star less, so picking it would mean that date
  // was compared before rating.
  addPhoto(4, "2000-01-01T00:00:00Z");
  EXPECT_EQ(cover(), earlierFive);  // rating first

  choose(rejected);
  EXPECT_EQ(cover(), rejected);  // a chosen cover stays, even rejected
  // Deleting the chosen photo must not leave the project without a cover; the query has to fall
  // back to the same photo it picked before the choice.
  database.write([&](Connection& c) { c.execute("DELETE FROM projectItems WHERE id = ?", rejected); });
  EXPECT_EQ(cover(), earlierFive);  // gone: the automatic choice again
}

TEST_F(CoverChoice, TiesWithoutDatesGoToTheLowestId) {
  auto first = addPhoto(2, std::nullopt);
  // Equal rating and no date on either photo leave the id as the only difference, and the first
  // insertion has the lower one.
  addPhoto(2, std::nullopt);
  EXPECT_EQ(cover(), first);
}

TEST_F(CoverChoice, TheSidecarCountsEveryPhotoAndAnEmptyProjectTableGivesNoValue) {
  addPhoto(-1, std::nullopt);
  addPhoto(3, std::nullopt);
  auto info = database.read([](Connection& c) { return ProjectSidecarRequest{}.fetch(c); });
  ASSERT_TRUE(info.has_value());
  auto project = database.read([](Connection& c) { return *Project::current().fetchOne(c); });
  // The count is 2 although one photo is rated -1: rejected photos are left out of the automatic
  // cover but not out of the sidecar's total.
  EXPECT_EQ(*info, (ProjectSidecarRequest::Info{project.uuid, 2, project.createdAt}));
  database.write([](Connection& c) { c.execute("DELETE FROM projects"); });
  // Without a project row there is no uuid or creation date to report, so the request throws
  // rather than returning an empty result.
  EXPECT_ANY_THROW(database.read([](Connection& c) { return ProjectSidecarRequest{}.fetch(c); }));
}

// A JPEG photo of 6000 × 4000 that the render service can be asked for.
ResolvedPhoto renderablePhoto(PixelSize size) {
  ResolvedPhoto photo;
  photo.projectItemId = 3;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/photos/trip");
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("a.dng")};
  photo.contentType = ContentType("com.adobe.raw-image");
  // The document's current pipeline, its single option and the input component below all name the
  // same LibRAW input. A test that empties the option list therefore breaks exactly one condition
  // for rendering. The size goes into both the option and the metadata, so the two agree.
  photo.pipelineDocument = PipelineDocument(PipelineDescriptor::libRAW2499(), {{size, PipelineInputType::usingLibRAW()}});
  ImageRenderingMetadata metadata;
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = size;
  libRAW.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  libRAW.nativeToSRGBMatrix = ColorMatrix::rowMajor({1, 0, 0, 0, 1, 0, 0, 0, 1});
  metadata.libRAW = libRAW;
  photo.pipelineImageMetadata = metadata;
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  return photo;
}

// Upkeep works on a real folder through the live filesystem client, while rendering is replaced by
// a stub. The members build on one another in declaration order: the directory gives the package
// its path, and the package gives the opened location.
class MetadataUpkeep : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(directory.path() / "Trip.peloraproject");
    values = DependencyValues::current();
    values.set<ProjectFilesystemClient>(ProjectFilesystemClient::liveValue());
    PhotoRenderingClient renderer;
    // The stub records the requested scale and returns an image of fixed size whatever the scale,
    // so a test can check the request and the later downscaling separately. The vector is shared
    // by pointer because the closure is copied into the dependency values.
    renderer.resolveForDisplay = [scales = scales](double scale, const RenderConfig&) {
      scales->push_back(scale);
      // A rendered photo of 3000 × 1500 pixels.
      auto image = Image::constant({0.2f, 0.4f, 0.6f, 1.0f})->croppedTo(Rect{0, 0, 3000, 1500});
      return std::optional<DisplayRenderResponse>(DisplayRenderResponse{1, image});
    };
    values.set<PhotoRenderingClient>(renderer);
  }
  // Both streams end after the given elements, so the upkeep call returns once they are handled
  // and the count can be read without locking. The count is of callback calls, which is not the
  // same as files written: a cover that cannot be rendered still adds one.
  int run(std::vector<ProjectSidecarRequest::Info> sidecars, std::vector<ProjectCoverRequest::Info> covers) {
    int writes = 0;
    withDependencies(values, [&] {
      runProjectMetadataUpkeep(AsyncStream<ProjectSidecarRequest::Info>::of(sidecars),
                               AsyncStream<ProjectCoverRequest::Info>::of(covers), openedProject,
                               [&] { ++writes; });
    });
    return writes;
  }
  fs::path file(const char* name) { return directory.path() / "Trip.peloraproject" / name; }

  testing::TemporaryDirectory directory;
  ProjectPackage package{*RootURL::fromURL(URL::fileURL((directory.path() / "Trip.peloraproject").string(), true))};
  Shared<std::optional<ProjectLocation>> openedProject{std::optional<ProjectLocation>(ProjectLocation::standalone(package))};
  std::shared_ptr<std::vector<double>> scales = std::make_shared<std::vector<double>>();
  DependencyValues values;
};

TEST_F(MetadataUpkeep, WritesTheSidecarAndARenderedCoverNoLargerThan2048) {
  ProjectSidecarRequest::Info sidecar{UUID::fromInteger(7), 0, Date::fromSecondsSince1970(1.7e9)};
  EXPECT_EQ(run({sidecar}, {}), 1);
  auto stored = withDependencies(values, [&] { return ProjectSidecar::read(package); });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->imageCount, 0);
  EXPECT_EQ(stored->uuid, UUID::fromInteger(7));
  // A sidecar update must not produce a cover as a side effect, since the two come from separate
  // streams.
  EXPECT_FALSE(fs::exists(file("Project.jpg")));

  EXPECT_EQ(run({}, {ProjectCoverRequest::Info{renderablePhoto(PixelSize(6000, 4000))}}), 1);
  ASSERT_EQ(scales->size(), 1u);
  // The shorter side decides the scale: for 6000 × 4000 that is 2048 / 4000 = 0.512, which asks
  // for about 3072 × 2048.
  EXPECT_DOUBLE_EQ(scales->front(), 2048.0 / 4000.0);
  auto cover = withDependencies(values, [&] { return ProjectCoverImage::read(package); });
  ASSERT_TRUE(cover.has_value());
  auto bitmap = cover->image();
  ASSERT_TRUE(bitmap.has_value());
  // The 3000 × 1500 render is scaled to a shorter side of 1500: never enlarged.
  EXPECT_EQ(bitmap->width(), 3000);
  EXPECT_EQ(bitmap->height(), 1500);
}

TEST_F(MetadataUpkeep, PhotosThatCannotBeRenderedWriteNothingButStillCount) {
  // A default photo lacks everything needed to build a render request, whereas the second one
  // lacks only a matching pipeline option.
  ResolvedPhoto noConfig;
  ResolvedPhoto noOption = renderablePhoto(PixelSize(6000, 4000));
  {
    // A document whose current pipeline no option offers is itself reported.
    ExpectedIssues inconsistent("current pipeline uses an input");
    noOption.pipelineDocument = PipelineDocument(PipelineDescriptor::libRAW2499(), {});
  }
  EXPECT_EQ(run({}, {ProjectCoverRequest::Info{noConfig}, ProjectCoverRequest::Info{noOption}}), 2);
  // No recorded scale shows that both photos were turned away before the renderer was asked, not
  // after a failed render.
  EXPECT_TRUE(scales->empty());
  EXPECT_FALSE(fs::exists(file("Project.jpg")));
}

TEST_F(MetadataUpkeep, AGonePackageOrNoLocationIsSkippedSilently) {
  ProjectSidecarRequest::Info sidecar{UUID::fromInteger(7), 3, Date::fromSecondsSince1970(1.7e9)};
  // Removing the folder leaves the opened location pointing at a path that no longer exists; the
  // callback count of 0 shows that upkeep must neither recreate the folder nor report a write.
  fs::remove_all(directory.path() / "Trip.peloraproject");
  EXPECT_EQ(run({sidecar}, {}), 0);
  openedProject.set(std::nullopt);
  EXPECT_EQ(run({sidecar}, {}), 0);
}

// The package lies on a disk that is full when the sidecar is to be
// written: nothing is reported and nothing is written while it stays full,
// not even tried while the disk has less than the room writes that waited
// go on at; once room is made, the sidecar is written a pause later,
// though the project did not change again.
TEST(MetadataUpkeepOnAFullDisk, TheSidecarIsWrittenOnceThereIsRoom) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  // Twice the threshold leaves a margin, so that deleting the ballast later lifts the free space
  // above the level at which waiting writes resume.
  testing::ScratchVolume disk(kRoomToGoOn * 2);
  const fs::path folder = disk.path() / "Trip.peloraproject";
  fs::create_directories(folder);
  const ProjectPackage package{*RootURL::fromURL(URL::fileURL(folder.string(), true))};
  const Shared<std::optional<ProjectLocation>> openedProject{
      std::optional<ProjectLocation>(ProjectLocation::standalone(package))};
  {
    // Flushing after every block makes a full disk show up at once as a failed stream instead of
    // staying hidden in the buffer. The enclosing scope closes the file before the free space is
    // measured.
    std::ofstream ballast(disk.path() / "ballast", std::ios::binary);
    const std::string block(4096, 'x');
    while (ballast.write(block.data(), block.size()) && ballast.flush()) {
    }
  }
  ASSERT_LT(diskRoom(disk.path().string()).value_or(DiskRoom{}).available, 4096);

  auto clock = TestClock::make();
  DependencyValues values = DependencyValues::current();
  auto attempts = std::make_shared<std::atomic<int>>(0);
  ProjectFilesystemClient files = ProjectFilesystemClient::liveValue();
  // The original function is captured by copy before the member is replaced; calling through the
  // member instead would recurse. The counter goes up before the write is forwarded, so refused
  // attempts count too, and it is atomic because upkeep runs on another thread.
  files.writeFileCoordinated = [attempts, write = files.writeFileCoordinated](const URL& url, const Data& bytes) {
    ++*attempts;
    write(url, bytes);
  };
  values.set<ProjectFilesystemClient>(files);
  values.set<ContinuousClockKey>(clock);
  auto [sidecars, continuation] = AsyncStream<ProjectSidecarRequest::Info>::makeStream();
  std::mutex mutex;
  std::condition_variable changed;
  int writes = 0;
  std::thread upkeep([&, sidecars = sidecars] {
    withDependencies(values, [&] {
      runProjectMetadataUpkeep(sidecars, AsyncStream<ProjectCoverRequest::Info>::finished(), openedProject, [&] {
        const std::lock_guard lock(mutex);
        ++writes;
        changed.notify_all();
      });
    });
  });
  // However the test ends, the upkeep does.
  struct Ending {
    AsyncStream<ProjectSidecarRequest::Info>::Continuation& continuation;
    std::thread& upkeep;
    ~Ending() {
      continuation.finish();
      if (upkeep.joinable()) upkeep.join();
    }
  } ending{continuation, upkeep};
  // A pause begun (a refusal, or a pause after it), within a bound.
  const auto pausing = [&] {
    // The bound is measured in real time because the test clock moves only when the test advances
    // it. A sleeper on that clock means upkeep has reached a pause, which makes it the signal that
    // the other thread is ready for the next step.
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         std::chrono::steady_clock::now() < end;)
      if (clock->sleeperCount() > 0) return true;
      std::this_thread::yield();
    return false;
  };
  const ProjectSidecarRequest::Info sidecar{UUID::fromInteger(7), 3, Date::fromSecondsSince1970(1.7e9)};
  continuation.yield(sidecar);
  ASSERT_TRUE(pausing()) << "the write the disk refused waits for room";
  // One attempt was made and refused by the full disk, and no partial file is left behind.
  EXPECT_EQ(*attempts, 1);
  EXPECT_FALSE(fs::exists(folder / "Project.json"));
  clock->advance(std::chrono::seconds(5));
  ASSERT_TRUE(pausing());
  EXPECT_EQ(*attempts, 1) << "not tried while the disk has no room";
  EXPECT_FALSE(fs::exists(folder / "Project.json"));

  // Room is made before the clock moves, so the check that follows the pause already finds it; the
  // other way round upkeep could see a full disk and go back to waiting.
  fs::remove(disk.path() / "ballast");
  clock->advance(std::chrono::seconds(10));
  {
    std::unique_lock lock(mutex);
    // The predicate also covers a callback that ran before the wait began, so a notification sent
    // early is not lost.
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return writes == 1; }));
  }
  const auto stored = withDependencies(values, [&] { return ProjectSidecar::read(package); });
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->imageCount, 3);
  continuation.finish();
  upkeep.join();
  // Reading the count without the mutex is fine here because the join has ended the only thread
  // that changes it. The two attempts are the refused write and the one that succeeded.
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(*attempts, 2);
}

TEST(UpkeepValues, ABurstWithinHalfASecondGivesTheFirstAndTheLatestAndRepeatsAreDropped) {
  struct Case {
    std::vector<int> burst;
    std::vector<int> written;
  };
  // The clock never moves: the whole burst falls in the first interval, and
  // the value held at the end goes out when the input ends.
  for (const auto& c : {Case{{1, 2, 3, 4}, {1, 4}}, Case{{1, 1}, {1}}, Case{{7}, {7}}}) {
    auto [input, continuation] = AsyncStream<int>::makeStream();
    // The whole burst is queued and the stream finished before anything reads it, so the result
    // does not depend on thread timing. For {1, 2, 3, 4}, 1 goes out at once, 2 and 3 are replaced
    // while held, and 4 goes out at the end. For {1, 1} the held value equals the one already sent
    // and is dropped.
    for (int value : c.burst) continuation.yield(value);
    continuation.finish();
    auto output = upkeepValues(std::move(input), std::make_shared<TestClock>());
    std::vector<int> written;
    while (auto value = output.next()) written.push_back(*value);
    EXPECT_EQ(written, c.written);
  }
}

}  // namespace
}  // namespace pelora
