// The camera session on the fake device and the test clock: shared session
// requests, the readiness time-out, open errors and removal; the PTP file
// count; the listing wait; the catalog's restart, order and duplicates.
#include <gtest/gtest.h>

#include <chrono>

#include "CameraTestSupport.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using testing::bytesOf;
using testing::cameraFile;

// Reads the transaction ID of a PTP command from bytes 8 to 11, lowest byte first, so 1, 0, 0, 0
// gives 1. The command must hold at least 12 bytes. The last byte is widened to unsigned before
// its shift, since a promoted int would carry a set top bit into the sign.
std::uint32_t transactionOf(const std::vector<std::uint8_t>& command) {
  return command[8] | command[9] << 8 | command[10] << 16 | static_cast<std::uint32_t>(command[11]) << 24;
}

class CameraSessionTest : public testing::CameraTest {};

TEST_F(CameraSessionTest, OpeningAReadyCameraAsksNothing) {
  start([this] { camera->open(); }).value();
  settle();
  ASSERT_TRUE(camera->isReady());
  // Taken only after settling, because an opening is followed by a refresh that sends commands of
  // its own; counted earlier, those would look like the work of the second open().
  auto commands = device->ptpCommands().size();
  camera->open();
  EXPECT_EQ(device->openRequests(), 1);
  EXPECT_EQ(device->ptpCommands().size(), commands);
}

TEST_F(CameraSessionTest, ConcurrentOpenersShareOneRequestAndOneTimer) {
  device->setOpenAnswer(FakeCameraDevice::OpenAnswer::openOnly);
  auto first = start([this] { camera->open(); });
  auto second = start([this] { camera->open(); });
  // Both openers have to be waiting before the counts mean anything. One request and one sleeper
  // for two callers show that the second joined the wait of the first.
  settle();
  EXPECT_EQ(device->openRequests(), 1);
  EXPECT_EQ(clock->sleeperCount(), 1u);
  EXPECT_FALSE(first.isFinished());
  device->becomeReady();
  first.value();
  second.value();
  EXPECT_TRUE(camera->isReady());
  settle();
  // Readiness also has to end the time-out's sleep, or a stale timer would outlive the opening it
  // belonged to.
  EXPECT_EQ(clock->sleeperCount(), 0u);
}

TEST_F(CameraSessionTest, NoReadinessWithinAMinuteTimesOutAndALateOneCounts) {
  device->setOpenAnswer(FakeCameraDevice::OpenAnswer::silent);
  auto opening = start([this] { camera->open(); });
  // The opener must be asleep on the test clock before time moves; otherwise its minute would
  // start late and the steps of 59 s and 1 s would not meet at its end.
  settle();
  clock->advance(59s);
  settle();
  EXPECT_FALSE(opening.isFinished());
  clock->advance(1s);
  // The inner handler compares the error's value and rethrows it, as EXPECT_THROW by itself checks
  // just the type.
  EXPECT_THROW(
      try { opening.value(); } catch (const CameraError& error) {
        EXPECT_EQ(error, CameraError::timedOut());
        throw;
      },
      CameraError);
  EXPECT_FALSE(camera->isReady());

  // The time-out ends the wait, not the request: the device's late answer still makes the camera
  // ready, and the next open() returns without a second request.
  device->becomeReady();
  EXPECT_TRUE(camera->isReady());
  camera->open();
  EXPECT_EQ(device->openRequests(), 1);
}

TEST_F(CameraSessionTest, AnOpenErrorReachesEveryWaiter) {
  device->setOpenAnswer(FakeCameraDevice::OpenAnswer::error, "The camera is busy.");
  // The error is returned as the task's value, so that each waiter's outcome can be compared on
  // its own.
  auto first = start([this]() -> std::optional<CameraError> {
    try {
      camera->open();
    } catch (const CameraError& error) {
      return error;
    }
    return std::nullopt;
  });
  auto second = start([this]() -> std::optional<CameraError> {
    try {
      camera->open();
    } catch (const CameraError& error) {
      return error;
    }
    return std::nullopt;
  });
  EXPECT_EQ(first.value(), CameraError::sessionFailed("The camera is busy."));
  EXPECT_EQ(second.value(), CameraError::sessionFailed("The camera is busy."));
  EXPECT_FALSE(camera->isReady());
  // Nothing settles between the two starts, so the second opener may join the first request or
  // arrive after it has failed and send its own. Both orders are valid, hence a bound and not an
  // exact count.
  EXPECT_LE(device->openRequests(), 2);
}

TEST_F(CameraSessionTest, RemovalDuringTheWaitDisconnectsForGood) {
  device->setOpenAnswer(FakeCameraDevice::OpenAnswer::silent);
  auto opening = start([this]() -> std::optional<CameraError> {
    try {
      camera->open();
    } catch (const CameraError& error) {
      return error;
    }
    return std::nullopt;
  });
  settle();
  // Being connected does not depend on being ready: the camera counts as connected while its
  // session is still opening, so the later false comes from the removal.
  ASSERT_TRUE(camera->isConnected());
  device->unplug();
  EXPECT_EQ(opening.value(), CameraError::disconnected());
  EXPECT_FALSE(camera->isConnected());
  // A ready signal after the removal must not bring the camera back.
  device->becomeReady();
  EXPECT_FALSE(camera->isConnected());
}

TEST_F(CameraSessionTest, ClosingACameraThatIsNotReadySendsNothing) {
  camera->close();
  EXPECT_EQ(device->closeRequests(), 0);
  camera->open();
  camera->close();
  EXPECT_EQ(device->closeRequests(), 1);
  EXPECT_FALSE(camera->isReady());
}

// With 5 objects, 2 of them folders, the count is 3. If the folder count gets no answer, there is
// no difference to form and the result is empty rather than 5, although both commands were sent.
TEST_F(CameraSessionTest, TheReportedCountIsObjectsLessFolders) {
  device->setObjectCounts(5, 2);
  start([this] { camera->open(); }).value();
  settle();
  EXPECT_EQ(camera->reportedFileCount(), 3);

  auto other = FakeCameraDevice::make("CAM-2");
  other->setObjectCounts(5, std::nullopt);
  auto second = Camera::make(other, clock);
  start([&] { second->open(); }).value();
  settle();
  EXPECT_EQ(second->reportedFileCount(), std::nullopt);
  EXPECT_EQ(other->ptpCommands().size(), 2u);
}

// Closing does not reset the transaction counter. One command from each of the two refreshes and
// one from the direct objectCount() call must carry the IDs 1, 2 and 3.
TEST_F(CameraSessionTest, TransactionsCountOnAcrossSessions) {
  // Without an answer the refresh after each opening stops at one command.
  start([this] { camera->open(); }).value();
  settle();
  camera->close();
  start([this] { camera->open(); }).value();
  settle();
  camera->objectCount(Camera::ObjectFormat::all);
  auto commands = device->ptpCommands();
  ASSERT_EQ(commands.size(), 3u);
  for (std::uint32_t index = 0; index < 3; ++index) EXPECT_EQ(transactionOf(commands[index]), index + 1);
}

TEST_F(CameraSessionTest, MalformedResponsesGiveNoCount) {
  // Builds a response of `size` zero bytes and fills in what fits: the length in byte 0, the type
  // in byte 4, the code in bytes 6 and 7 with the low byte first, and 9 as the low byte of the
  // first parameter. 0x2001 is stored as 01 20. The size must be from 1 to 255, as just one length
  // byte is written.
  auto ok = [](std::size_t size, std::uint8_t type, std::uint16_t code) {
    std::vector<std::uint8_t> response(size, 0);
    response[0] = static_cast<std::uint8_t>(size);
    if (size > 7) {
      response[4] = type;
      response[6] = static_cast<std::uint8_t>(code);
      response[7] = static_cast<std::uint8_t>(code >> 8);
    }
    if (size > 12) response[12] = 9;
    return response;
  };
  EXPECT_EQ(Camera::ptpResponseParameter(ok(16, 3, 0x2001)), 9);
  // The parameter takes bytes 12 to 15, so 15 bytes are one too few. The next two cases keep the
  // full length and change only the type or only the code.
  EXPECT_EQ(Camera::ptpResponseParameter(ok(15, 3, 0x2001)), std::nullopt);
  EXPECT_EQ(Camera::ptpResponseParameter(ok(16, 2, 0x2001)), std::nullopt);
  EXPECT_EQ(Camera::ptpResponseParameter(ok(16, 3, 0x2019)), std::nullopt);

  device->setPTPResponse(ok(16, 3, 0x2019));
  EXPECT_EQ(camera->objectCount(Camera::ObjectFormat::all), std::nullopt);
  device->setPTPResponse(ok(16, 3, 0x2001));
  EXPECT_EQ(camera->objectCount(Camera::ObjectFormat::all), 9);
}

TEST_F(CameraSessionTest, TheGetNumObjectsCommandIsOneContainer) {
  device->setObjectCounts(4, 1);
  camera->objectCount(Camera::ObjectFormat::association);
  auto command = device->ptpCommands().at(0);
  // The length of 24 is a 12-byte header and three 4-byte parameters, all with the low byte first:
  // type 1, operation 0x1006, transaction 1, then 0xFFFFFFFF, 0x3001 for the association format,
  // and 0. Without parameters only the header's 12 bytes remain.
  EXPECT_EQ(command, (std::vector<std::uint8_t>{24, 0, 0, 0, 1, 0, 0x06, 0x10, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0x01, 0x30, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Camera::ptpCommand(0x1006, 7, {}).size(), 12u);
}

TEST_F(CameraSessionTest, AReportedCountOfZeroEndsTheListingAtOnce) {
  device->setObjectCounts(0, 0);
  auto catalog = start([this] { return camera->catalog(); });
  settle();
  // The clock has not moved, so the listing ended on the count alone and not on a quiet period.
  ASSERT_TRUE(catalog.isFinished());
  EXPECT_EQ(catalog.value().reportedFileCount, 0);
  EXPECT_TRUE(catalog.value().files.empty());
}

TEST_F(CameraSessionTest, AnUnknownCountWaitsTwoQuietSecondsAndAdditionsExtendIt) {
  device->addFiles({cameraFile({"DCIM"}, "A.JPG")});
  auto catalog = start([this] { return camera->catalog(); });
  settle();
  clock->advance(1s);
  device->addFiles({cameraFile({"DCIM"}, "B.JPG")});
  // The clock now stands at 2.9 s. Counted from the first file the wait would have ended at 2 s;
  // the addition at 1 s moved its end to 3 s, which the last 100 ms reach.
  clock->advance(1900ms);
  settle();
  EXPECT_FALSE(catalog.isFinished());
  clock->advance(100ms);
  auto files = catalog.value().files;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(catalog.value().reportedFileCount, std::nullopt);
  EXPECT_EQ(clock->now().time_since_epoch(), std::chrono::nanoseconds(3s));
}

TEST_F(CameraSessionTest, AFileWithoutFolderRestartsTheSessionOnce) {
  auto loose = cameraFile({}, "LOOSE.JPG");
  loose.hasParentFolder = false;
  device->addFiles({loose});
  // A reported count of 1 lets catalog() finish on the test's own thread, where nobody could
  // advance the clock for a quiet wait.
  device->setObjectCounts(1, 0);
  auto catalog = camera->catalog();
  // One close and two opens are exactly one restart. A file that still has no folder is then
  // listed without a slot instead of causing another.
  EXPECT_EQ(device->closeRequests(), 1);
  EXPECT_EQ(device->openRequests(), 2);
  ASSERT_EQ(catalog.files.size(), 1u);
  EXPECT_EQ(catalog.files[0].slotName, std::nullopt);
}

TEST_F(CameraSessionTest, TheCatalogSortsBySlotThenPathAndKeepsDuplicates) {
  // The first folder becomes the slot and the rest the relative path, so this is slot A with
  // a/D.JPG. The duplicate has the same key and differs in size, 20 against 10, and in thumbnail.
  auto first = cameraFile({"A", "a"}, "D.JPG");
  first.thumbnail = bytesOf("first");
  auto duplicate = cameraFile({"A", "a"}, "D.JPG", 20);
  duplicate.thumbnail = bytesOf("second");
  device->addFiles({cameraFile({"B"}, "A.JPG"), cameraFile({"A", "b"}, "C.JPG"), first, cameraFile({}, "Z.JPG"),
                    duplicate});
  device->setObjectCounts(5, 0);
  auto catalog = camera->catalog();
  std::vector<std::string> listed;
  for (const auto& file : catalog.files) listed.push_back(file.slotName.value_or("-") + ":" + file.relativePath);
  // A file without a slot sorts ahead of the named slots. Entries with equal keys keep the order
  // in which the device added them, which the byte count of 10 at index 1 confirms; the thumbnail
  // lookup also takes the first of them.
  EXPECT_EQ(listed, (std::vector<std::string>{"-:Z.JPG", "A:a/D.JPG", "A:a/D.JPG", "A:b/C.JPG", "B:A.JPG"}));
  EXPECT_EQ(catalog.files[1].byteCount, 10);
  EXPECT_EQ(catalog.reportedFileCount, 5);
  EXPECT_EQ(camera->thumbnail(std::string("A"), "a/D.JPG"), bytesOf("first"));
  EXPECT_EQ(camera->thumbnail(std::string("A"), "nothing.JPG"), std::nullopt);
}

TEST_F(CameraSessionTest, AThumbnailBeforeAnyCatalogAsksNothing) {
  device->addFiles({cameraFile({"A"}, "F.JPG")});
  // The device does hold this file, but thumbnails are looked up among catalogued files, so the
  // answer is empty until a catalog was made.
  EXPECT_EQ(camera->thumbnail(std::string("A"), "F.JPG"), std::nullopt);
}

TEST_F(CameraSessionTest, ListingProgressStartsWithTheCurrentValueAndFollowsAdditions) {
  device->addFiles({cameraFile({"A"}, "1.JPG")});
  auto progress = camera->listingProgress();
  EXPECT_EQ(progress.next(), (CameraListingProgress{1, std::nullopt}));
  // Only the newest of two updates waits for a consumer that lags.
  device->addFiles({cameraFile({"A"}, "2.JPG")});
  device->addFiles({cameraFile({"A"}, "3.JPG")});
  EXPECT_EQ(progress.next(), (CameraListingProgress{3, std::nullopt}));
}

}  // namespace
}  // namespace pelora
