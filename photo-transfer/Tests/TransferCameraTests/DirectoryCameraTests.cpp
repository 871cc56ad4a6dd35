// A real libgphoto2 camera: its "Directory Browse" driver over a temporary
// folder, reached through the disk: port. The listing, ranged reads (which
// this driver serves from a spooled copy) and a copy run from the camera.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "TestSupport/TestSupport.h"
#include "TransferCamera/Camera.h"
#include "TransferCamera/CameraContentProvider.h"
#include "TransferCamera/GPhotoCameraDevice.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/TransferRunner.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> patterned(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  // A JPEG's first bytes, so that the driver sees an image.
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;
  return bytes;
}

struct DirectoryNamePlacement {
  struct Inputs {
    bool operator==(const Inputs&) const = default;
  };
  Inputs inputs(const SourceFile&) const { return {}; }
  std::string relativePath(const SourceFile& file, const SourceSurvey&, const Inputs&) const { return file.fileName(); }
};

class DirectoryCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(card() / "DCIM" / "100TEST");
    const std::size_t sizes[] = {1'500'000, 3'000'000, 40'000};
    for (int index = 0; index < 3; ++index) {
      std::string name = "IMG_000" + std::to_string(index + 1) + ".JPG";
      originals[name] = patterned(sizes[index], static_cast<std::uint32_t>(index));
      std::ofstream(card() / "DCIM" / "100TEST" / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(originals[name].data()),
                 static_cast<std::streamsize>(originals[name].size()));
    }
    device = GPhotoCameraDevice::make("Directory Browse", "disk:" + card().string());
    // The device's own thread lists in real time, so the camera waits on
    // the live clock.
    camera = Camera::make(device, ContinuousClock::make());
  }
  fs::path card() const { return temporary.path() / "card"; }

  pelora::testing::TemporaryDirectory temporary;
  std::map<std::string, std::vector<std::uint8_t>> originals;
  std::shared_ptr<GPhotoCameraDevice> device;
  std::shared_ptr<Camera> camera;
};

TEST_F(DirectoryCameraTest, TheCatalogListsTheFilesUnderTheTopFolder) {
  // A camera folder on a mounted volume is a card, at no USB location.
  EXPECT_EQ(device->usbLocationID(), 0u);
  EXPECT_NE(GPhotoCameraDevice::locationOfPort("usb:001,004"), 0u);
  EXPECT_EQ(GPhotoCameraDevice::locationOfPort("ptpip:192.168.0.1"), 0u);
  EXPECT_EQ(device->uuidString(), GPhotoCameraDevice::identifierOf("Directory Browse", "disk:" + card().string()));
  EXPECT_TRUE(UUID::fromString(*device->uuidString()));

  auto catalog = camera->catalog();
  ASSERT_EQ(catalog.files.size(), 3u);
  for (const auto& file : catalog.files) {
    EXPECT_EQ(file.slotName, "DCIM");
    EXPECT_TRUE(file.relativePath.starts_with("100TEST/IMG_000"));
    EXPECT_EQ(file.byteCount, static_cast<std::int64_t>(originals[fs::path(file.relativePath).filename()].size()));
    EXPECT_EQ(file.contentType, UTType::jpeg());
  }
  EXPECT_EQ(catalog.reportedFileCount, std::nullopt);
  EXPECT_EQ(TransferCamera::slotNames(catalog.files), std::vector<std::string>{"DCIM"});

  // A mebibyte from the middle of the second file, then the rest of it.
  const auto& second = catalog.files[1];
  const auto& bytes = originals[fs::path(second.relativePath).filename()];
  auto read = [&](std::int64_t offset, std::int64_t length) {
    return withContinuation<std::vector<std::uint8_t>>([&](Continuation<std::vector<std::uint8_t>> continuation) {
      second.request(offset, length, [continuation](std::optional<std::vector<std::uint8_t>> data, std::exception_ptr error) {
        if (error) return continuation.resume(error);
        continuation.resume(data.value_or(std::vector<std::uint8_t>()));
      });
    });
  };
  // The driver reads whole files only: the file is spooled into a
  // temporary folder until its end has been read.
  fs::create_directories(temporary.path() / "spool");
  pelora::testing::ScopedEnvironmentVariable spoolFolder("TMPDIR", (temporary.path() / "spool").string());
  auto spooled = [&] { return std::distance(fs::directory_iterator(temporary.path() / "spool"), fs::directory_iterator()); };
  EXPECT_EQ(read(1'000'000, 1 << 20), std::vector<std::uint8_t>(bytes.begin() + 1'000'000, bytes.begin() + 1'000'000 + (1 << 20)));
  EXPECT_EQ(spooled(), 1);
  auto tail = read(2'900'000, 1 << 20);
  EXPECT_EQ(tail, std::vector<std::uint8_t>(bytes.begin() + 2'900'000, bytes.end()));
  EXPECT_EQ(spooled(), 0);

  // Asking for a thumbnail never fails, whether the driver has one or not.
  camera->thumbnail(second.slotName, second.relativePath);
  camera->close();
  EXPECT_FALSE(camera->isReady());
}

TEST_F(DirectoryCameraTest, ACopyRunFromTheCameraDeliversTheOriginalBytes) {
  auto catalog = camera->catalog();
  auto scan = cameraSourceScan(*device->uuidString(), std::nullopt, catalog);
  ASSERT_EQ(scan.entries.size(), 3u);
  std::vector<SourceFile> files;
  for (const auto& entry : scan.entries) files.push_back(entry.file);
  auto provider = std::make_shared<CameraContentProvider>(catalog, [camera = camera] { return camera->isConnected(); });
  auto root = RootURL::fromFileSystemPath((temporary.path() / "Photos").string());
  TransferRunner runner(FileCopier{CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize, 256 * 1024,
                                   makeSHA256Hasher()},
                        1 << 20, DirectoryNamePlacement{}, provider);
  auto delivery = runner.run(SourceSurvey(scan.root, files, {}, {}, {}), {root}, TransferRunID::random(),
                             [](const TransferEvent&) {});
  EXPECT_EQ(delivery.status, TransferRunStatus::completed);
  ASSERT_EQ(delivery.deliveries.size(), 3u);
  for (const auto& [name, bytes] : originals) {
    auto copy = URL::fileURL((temporary.path() / "Photos" / name).string(), false);
    EXPECT_EQ(ContentHash::ofFile(copy, 65536, makeSHA256Hasher(), [](std::size_t) {}),
              ContentHash::of(bytes, makeSHA256Hasher()))
        << name;
  }
}

}  // namespace
}  // namespace pelora
