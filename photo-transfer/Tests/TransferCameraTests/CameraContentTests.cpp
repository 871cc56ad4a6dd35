// A camera as a transfer source: which catalog files the provider and the
// scan take, ranged reads through the stream, and a camera unplugged in the
// middle of a copy run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "CameraTestSupport.h"
#include "TestSupport/TestSupport.h"
#include "TransferCamera/CameraContentProvider.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/TransferRunner.h"

namespace pelora {
namespace {

using testing::cameraFile;

// A catalog file that reads nothing; `size` is only announced.
CameraFile listed(std::optional<std::string> slot, std::string path, std::int64_t size = 100) {
  CameraFile file;
  file.slotName = std::move(slot);
  file.relativePath = std::move(path);
  file.byteCount = size;
  return file;
}

// Renders each entry as slot:path:size in scan order, for example "SD1:DCIM/A.JPG:100", with "-"
// for a missing slot. Works for camera roots only, since cameraSource() is dereferenced unchecked.
std::vector<std::string> entriesOf(const SourceScan& scan) {
  std::vector<std::string> entries;
  for (const auto& entry : scan.entries)
    entries.push_back(entry.file.root.cameraSource()->slotName.value_or("-") + ":" + entry.file.path.path() + ":" +
                      std::to_string(entry.file.byteCount));
  return entries;
}

// Always names CAM-1 and a size of 100, whatever the catalog holds. `path` must be a valid
// relative path, because the result of fromPath is dereferenced unchecked.
SourceFile onCamera(std::optional<std::string> slot, const std::string& path) {
  return {SourceRoot::camera({"CAM-1", std::move(slot)}), *RelativeURL::fromPath(path), 100, std::nullopt};
}

TEST(CameraScanTest, FilesWithoutSlotOrUsablePathAreLeftOut) {
  // LOOSE.JPG has no slot and ../UP.JPG climbs out of its root, which leaves B/F.JPG. The provider
  // is given the same catalog and must count the same single file, so that what is scanned can
  // also be read.
  CameraCatalog catalog{{listed(std::nullopt, "LOOSE.JPG"), listed("A", "../UP.JPG"), listed("A", "B/F.JPG")}, 3};
  auto scan = cameraSourceScan("CAM-1", std::nullopt, catalog);
  EXPECT_EQ(entriesOf(scan), (std::vector<std::string>{"A:B/F.JPG:100"}));
  EXPECT_EQ(scan.root, SourceRoot::camera({"CAM-1", std::nullopt}));
  CameraContentProvider provider(catalog, [] { return true; });
  EXPECT_EQ(provider.fileCount(), 1u);
}

TEST(CameraScanTest, ASameSizedFileOfAnEarlierSlotIsTakenOnce) {
  // SD2 is listed first, yet the SD1 copy is the one taken: the slot name decides, not the order
  // of the catalog.
  CameraCatalog same{{listed("SD2", "DCIM/A.JPG"), listed("SD1", "DCIM/A.JPG")}, std::nullopt};
  EXPECT_EQ(entriesOf(cameraSourceScan("CAM-1", std::nullopt, same)), (std::vector<std::string>{"SD1:DCIM/A.JPG:100"}));
  // Asking for one slot leaves SD1 out before duplicates are dropped, so its copy no longer hides
  // the one on SD2.
  auto second = cameraSourceScan("CAM-1", std::string("SD2"), same);
  EXPECT_EQ(entriesOf(second), (std::vector<std::string>{"SD2:DCIM/A.JPG:100"}));
  EXPECT_EQ(second.root, SourceRoot::camera({"CAM-1", "SD2"}));

  // The same path with 100 and 120 bytes counts as two different files, so both are kept.
  CameraCatalog sizes{{listed("SD1", "DCIM/A.JPG", 100), listed("SD2", "DCIM/A.JPG", 120)}, std::nullopt};
  EXPECT_EQ(entriesOf(cameraSourceScan("CAM-1", std::nullopt, sizes)).size(), 2u);

  // Within one slot: the same size once, another size again.
  CameraCatalog twice{{listed("A", "F.JPG", 100), listed("A", "F.JPG", 100), listed("A", "F.JPG", 120)}, std::nullopt};
  EXPECT_EQ(entriesOf(cameraSourceScan("CAM-1", std::nullopt, twice)),
            (std::vector<std::string>{"A:F.JPG:100", "A:F.JPG:120"}));
  // A slot that the catalog doesn't know gives an empty scan, not an error.
  EXPECT_TRUE(cameraSourceScan("CAM-1", std::string("NONE"), twice).entries.empty());
}

TEST(CameraContentProviderTest, ContentNeedsACameraRootWithASlot) {
  // Both files share slot and path, so the provider can answer with only one of them: the later,
  // of 200 bytes. The request made by onCamera() announces 100, which shows that the size plays no
  // part in the lookup.
  auto earlier = listed("A", "F.JPG", 100);
  auto later = listed("A", "F.JPG", 200);
  bool connected = true;
  // The callback refers to `connected`, so clearing the flag further down changes what
  // isAvailable() answers without a new provider.
  CameraContentProvider provider(CameraCatalog{{earlier, later}, std::nullopt}, [&] { return connected; });
  auto content = std::dynamic_pointer_cast<const CameraFileContent>(provider.content(onCamera("A", "F.JPG")));
  ASSERT_TRUE(content);
  EXPECT_EQ(content->file().byteCount, 200);
  // Any camera identifier: the provider answers for its own camera.
  SourceFile elsewhere{SourceRoot::camera({"CAM-9", "A"}), *RelativeURL::fromPath("F.JPG"), 1, std::nullopt};
  EXPECT_TRUE(provider.content(elsewhere));
  EXPECT_FALSE(provider.content(onCamera(std::nullopt, "F.JPG")));
  EXPECT_FALSE(provider.content(onCamera("A", "G.JPG")));
  auto folder = RootURL::fromFileSystemPath("/tmp/card");
  EXPECT_FALSE(provider.content({SourceRoot::folder(folder), *RelativeURL::fromPath("F.JPG"), 1, std::nullopt}));

  // Availability concerns the camera as a whole and needs no slot, whereas content() above refuses
  // a root without one.
  EXPECT_TRUE(provider.isAvailable(SourceRoot::camera({"CAM-1", std::nullopt})));
  EXPECT_FALSE(provider.isAvailable(SourceRoot::folder(folder)));
  connected = false;
  EXPECT_FALSE(provider.isAvailable(SourceRoot::camera({"CAM-1", "A"})));
}

TEST(CameraContentProviderTest, AStreamFetchesTwoMebibyteRanges) {
  std::vector<std::pair<std::int64_t, std::int64_t>> asked;
  auto file = CameraFile::make({"A"}, "BIG.MOV", 5'000'000, std::nullopt, std::nullopt,
                               [&](std::int64_t offset, std::int64_t length, RangeCompletion completion) {
                                 asked.emplace_back(offset, length);
                                 std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length), 1);
                                 // The completion is called from a task of its own, not from
                                 // inside the fetch callback, so the stream has to wait for its
                                 // bytes. The task takes copies, as the callback's locals are gone
                                 // by the time it may run.
                                 Task<void>([completion, bytes] { completion(bytes, nullptr); });
                               });
  auto stream = CameraFileContent(file).open();
  EXPECT_EQ(stream->modified(), std::nullopt);
  std::int64_t total = 0;
  while (auto chunk = stream->read(CameraFile::readBlockSize)) total += static_cast<std::int64_t>(chunk->size());
  EXPECT_EQ(total, 5'000'000);
  // Two full ranges cover 4,194,304 bytes, and the last is cut to the remaining 805,696. The
  // ranges join without gap or overlap, and nothing is requested past the end of the file.
  EXPECT_EQ(asked, (std::vector<std::pair<std::int64_t, std::int64_t>>{
                       {0, 2'097'152}, {2'097'152, 2'097'152}, {4'194'304, 805'696}}));
}

// Places each camera file at its name below the roots.
struct NamePlacement {
  // Without members all inputs compare equal, so this placement never appears to have changed.
  struct Inputs {
    bool operator==(const Inputs&) const = default;
  };
  Inputs inputs(const SourceFile&) const { return {}; }
  // Folders are dropped, so files of the same name would share a destination; the test below uses
  // A.JPG and B.JPG.
  std::string relativePath(const SourceFile& file, const SourceSurvey&, const Inputs&) const { return file.fileName(); }
};

class CameraUnplugTest : public testing::CameraTest {};

TEST_F(CameraUnplugTest, UnpluggingFailsTheReadInFlightAndEndsTheRun) {
  device->addFiles({cameraFile({"DCIM"}, "A.JPG", 3000), cameraFile({"DCIM"}, "B.JPG", 3000)});
  device->setObjectCounts(2, 0);
  auto catalog = camera->catalog();
  // The callback holds its own copy of the camera handle and no pointer to the fixture.
  auto provider = std::make_shared<CameraContentProvider>(catalog, [camera = camera] { return camera->isConnected(); });
  auto scan = cameraSourceScan("CAM-1", std::nullopt, catalog);
  std::vector<SourceFile> files;
  for (const auto& entry : scan.entries) files.push_back(entry.file);
  SourceSurvey survey(scan.root, files, {}, {}, {});

  pelora::testing::TemporaryDirectory temporary;
  auto root = RootURL::fromFileSystemPath((temporary.path() / "X").string());
  TransferRunner runner(FileCopier{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, 1024,
                                   makeSHA256Hasher()},
                        1 << 20, NamePlacement{}, provider);
  // Reads must be held before the run starts, or the first file could be copied before the camera
  // is unplugged. The count of one held read below confirms that the unplugging hits a read in
  // flight.
  device->holdReads(true);
  auto run = start([&] { return runner.run(survey, {root}, TransferRunID::random(), [](const TransferEvent&) {}); });
  settle();
  ASSERT_EQ(device->heldReadCount(), 1u);
  device->unplug();
  auto delivery = run.value();
  EXPECT_EQ(delivery.status, TransferRunStatus::sourceRemoved);
  // The survey has two files but only one delivery comes back: the run stops at the failed file
  // and doesn't go on to try the other.
  ASSERT_EQ(delivery.deliveries.size(), 1u);
  EXPECT_EQ(delivery.deliveries[0].verdict,
            FileDelivery::Verdict::failed(FileCopyError::sourceUnreadable(files[0].url(), "The camera was disconnected.")));
  EXPECT_FALSE(provider->isAvailable(scan.root));
  // The interrupted copy must leave nothing under the final name.
  EXPECT_FALSE(std::filesystem::exists(temporary.path() / "X" / "A.JPG"));
}

}  // namespace
}  // namespace pelora
