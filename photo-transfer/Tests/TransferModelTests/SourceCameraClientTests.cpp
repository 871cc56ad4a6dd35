// The source camera client over a camera browser of fake devices: listing
// and following cameras, slots, scans, the content provider, thumbnails and
// listing progress; and its test and preview values.
#include <gtest/gtest.h>

#include "Clocks/Clock.h"
#include "Concurrency/Blocking.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "TransferCamera/CameraBrowser.h"
#include "TransferCamera/FakeCameraDevice.h"
#include "TransferModel/SourceCameraClient.h"

namespace pelora {
namespace {

// Folder names run from the top of the camera downwards, so the first one is the slot, and an
// empty list puts the file outside any slot. Each file holds the same three bytes, which is why
// the SourceFile values below state a size of 3. Without a thumbnail argument the device file's
// thumbnail is left as it was made.
FakeCameraDevice::File fileIn(std::vector<std::optional<std::string>> folders, std::string name,
                              std::optional<std::string> thumbnail = std::nullopt) {
  FakeCameraDevice::File file;
  file.folders = std::move(folders);
  file.name = std::move(name);
  file.bytes = {1, 2, 3};
  if (thumbnail) file.thumbnail = std::vector<std::uint8_t>(thumbnail->begin(), thumbnail->end());
  return file;
}

// Writes each entry as slot, colon and path below the slot: a file in folders SD1 and DCIM becomes
// "SD1:DCIM/A.JPG". An entry without a slot name would start with "-". The camera source is
// dereferenced unchecked, so only scans of cameras may be passed.
std::vector<std::string> describeScan(const SourceScan& scan) {
  std::vector<std::string> entries;
  for (const auto& entry : scan.entries)
    entries.push_back(entry.file.root.cameraSource()->slotName.value_or("-") + ":" + entry.file.path.path());
  return entries;
}

class SourceCameraClientTest : public ::testing::Test {
 protected:
  // A camera with files in slots SD2 and SD1 and one outside any folder,
  // whose count it reports so that catalogs need no quiet period.
  std::shared_ptr<FakeCameraDevice> attachCamera(const std::string& id = "CAM-1") {
    auto device = FakeCameraDevice::make(id, "Camera " + id);
    // SD2 is added before SD1 on purpose for the tests: a result that lists SD1 first shows
    // sorting by name and not the order of adding.
    device->addFiles({fileIn({"SD2", "DCIM"}, "B.JPG"), fileIn({"SD1", "DCIM"}, "A.JPG", "thumb"),
                      fileIn({}, "LOOSE.JPG")});
    // The 3 has to match the number of files added above, LOOSE.JPG included.
    device->setObjectCounts(3, 0);
    // Browsing may already be under way here, as in the first test, so this call has to do no harm
    // the second time.
    browser->startIfNeeded();
    devices->attach(device);
    return device;
  }

  // No test here advances this clock. The members below are initialised in the order they are
  // declared: the browser needs the devices and the clock, and the client needs the browser.
  std::shared_ptr<TestClock> clock = TestClock::make();
  std::shared_ptr<ActivityTracker> tracker = ActivityTracker::make();
  std::shared_ptr<FakeCameraDeviceBrowser> devices = FakeCameraDeviceBrowser::make();
  std::shared_ptr<CameraBrowser> browser = CameraBrowser::make(devices, clock);
  SourceCameraClient client = SourceCameraClient::over(browser);
};

TEST_F(SourceCameraClientTest, CamerasAreListedOnceTheBrowserReportsThem) {
  auto changes = client.changes();
  EXPECT_TRUE(client.connectedCameras().empty());
  // The test has not started the browser itself, so one of the two client calls above did.
  EXPECT_TRUE(devices->isBrowsing());
  attachCamera();
  EXPECT_TRUE(changes.next().has_value());
  auto cameras = client.connectedCameras();
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0], (ConnectedCamera{"CAM-1", "Camera CAM-1"}));
}

TEST_F(SourceCameraClientTest, SlotsAreTheTopFoldersByName) {
  attachCamera();
  // LOOSE.JPG lies in no folder and so adds no slot.
  EXPECT_EQ(client.slots("CAM-1"),
            (std::vector<CameraSource>{{"CAM-1", "SD1"}, {"CAM-1", "SD2"}}));
  try {
    client.slots("CAM-9");
    FAIL() << "an unknown camera has no slots";
  } catch (const SourceCameraError& error) {
    // Catching the error by hand lets the camera's ID be compared too, where EXPECT_THROW would
    // check the type alone.
    EXPECT_EQ(error, SourceCameraError::notConnected("CAM-9"));
  }
}

TEST_F(SourceCameraClientTest, AScanWithoutSlotCoversEverySlot) {
  attachCamera();
  auto all = client.scan({"CAM-1", std::nullopt});
  EXPECT_EQ(all.root, SourceRoot::camera({"CAM-1", std::nullopt}));
  // The scan's root names no slot, yet each entry's root names its own. LOOSE.JPG, outside every
  // slot, is left out.
  EXPECT_EQ(describeScan(all), (std::vector<std::string>{"SD1:DCIM/A.JPG", "SD2:DCIM/B.JPG"}));
  auto one = client.scan({"CAM-1", "SD2"});
  EXPECT_EQ(one.root, SourceRoot::camera({"CAM-1", "SD2"}));
  EXPECT_EQ(describeScan(one), (std::vector<std::string>{"SD2:DCIM/B.JPG"}));
}

TEST_F(SourceCameraClientTest, AProviderForOneSlotServesEverySlot) {
  auto device = attachCamera();
  auto provider = client.contentProvider({"CAM-1", "SD1"});
  auto scan = client.scan({"CAM-1", std::nullopt});
  // The provider was asked for with SD1, but B.JPG from SD2 must be found through it as well.
  for (const auto& entry : scan.entries) EXPECT_TRUE(provider->content(entry.file)) << entry.file.url().absoluteString();
  EXPECT_TRUE(provider->isAvailable(scan.root));
  devices->detach(device);
  // The provider made before the detach notices the loss, while asking for a new one throws.
  EXPECT_FALSE(provider->isAvailable(scan.root));
  EXPECT_THROW(client.contentProvider({"CAM-1", "SD1"}), SourceCameraError);
}

TEST_F(SourceCameraClientTest, ThumbnailsComeFromTheLastCatalog) {
  attachCamera();
  SourceFile file{SourceRoot::camera({"CAM-1", "SD1"}), *RelativeURL::fromPath("DCIM/A.JPG"), 3, std::nullopt};
  // Asking for a thumbnail does not list the camera by itself; only after slots() has done so is
  // there one to find.
  EXPECT_EQ(client.thumbnail(file), std::nullopt);
  client.slots("CAM-1");
  EXPECT_EQ(client.thumbnail(file), (std::vector<std::uint8_t>{'t', 'h', 'u', 'm', 'b'}));
  // Same relative path and size as the camera's file, but a folder as root: the path alone must
  // not match.
  SourceFile folder{SourceRoot::folder(RootURL::fromFileSystemPath("/tmp/card")), *RelativeURL::fromPath("DCIM/A.JPG"),
                    3, std::nullopt};
  EXPECT_EQ(client.thumbnail(folder), std::nullopt);
}

TEST_F(SourceCameraClientTest, ListingProgressOfAnUnknownCameraFinishesAtOnce) {
  EXPECT_EQ(client.listingProgress("CAM-9").next(), std::nullopt);
  attachCamera();
  auto progress = client.listingProgress("CAM-1");
  EXPECT_EQ(progress.next(), (CameraListingProgress{3, std::nullopt}));
}

TEST(SourceCameraClientValuesTest, TheTestValueReportsEveryOperation) {
  auto client = SourceCameraClient::testValue();
  {
    // Each block ends its expectation before the next begins, so an issue counts only for the
    // operation named.
    ExpectedIssues issues("Unimplemented: 'SourceCameraClient.slots'");
    EXPECT_THROW(client.slots("CAM-1"), UnimplementedError);
  }
  {
    ExpectedIssues issues("Unimplemented: 'SourceCameraClient.connectedCameras'");
    // Operations that cannot throw report the issue and then return something empty; slots above
    // throws instead.
    EXPECT_TRUE(client.connectedCameras().empty());
  }
  {
    ExpectedIssues issues("Unimplemented: 'SourceCameraClient.listingProgress'");
    EXPECT_EQ(client.listingProgress("CAM-1").next(), std::nullopt);
  }
  auto preview = SourceCameraClient::previewValue();
  EXPECT_TRUE(preview.scan({"CAM-1", "SD1"}).entries.empty());
  EXPECT_EQ(preview.changes().next(), std::nullopt);
}

}  // namespace
}  // namespace pelora
