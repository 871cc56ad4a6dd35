// The thumbnail client: file pictures bounded by their size and by the
// limiter of reads, and camera pictures rationed by the camera queue (two at
// once, the newest waiting request first, withdrawn when cancelled).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "Concurrency/ConcurrencyLimiter.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"
#include "TransferCore/SourceContent.h"
#include "TransferFeature/Clients/CameraThumbnailQueue.h"
#include "TransferFeature/Clients/ThumbnailClient.h"
#include "TransferModel/SourceCameraClient.h"

namespace pelora {
namespace {

// Runs the thumbnail client and its camera queue on real threads and checks counts, not timings.
// Requests run in tasks while the test thread holds slots by hand, then releases or cancels.
// waitUntil spins until a queue count or shared list shows that a step has happened; it has no
// time limit, so a state that is not reached hangs the test. Camera answers come from a
// SourceCameraClient installed through withDependencies, so requests meant to reach the camera are
// made inside its body.
template <class Done>
void waitUntil(Done done) {
  while (!done()) std::this_thread::yield();
}

SourceFile cameraFile(const std::string& name) {
  return {SourceRoot::camera({"cam-1", std::string("A")}), *RelativeURL::fromPath("DCIM/" + name), 10, std::nullopt};
}

// Five takes are matched by five releases: two by the test thread and three by the waiters, which
// do not release for themselves.
TEST(CameraThumbnailQueueTest, TwoAtOnceAndTheNewestWaiterFirst) {
  CameraThumbnailQueue queue;
  ASSERT_TRUE(queue.take(UUID::fromInteger(1)));
  ASSERT_TRUE(queue.take(UUID::fromInteger(2)));
  EXPECT_EQ(queue.sent(), 2);

  std::mutex mutex;
  std::vector<std::string> admitted;
  std::vector<Task<void>> waiters;
  for (const char* name : {"A", "B", "C"}) {
    // Letting one waiter join the queue before starting the next fixes the arrival order as A, B,
    // C. Started together, the threads could queue in any order and the expected result would not
    // hold.
    const auto before = queue.waitingCount();
    // The name is copied into the task because the loop variable changes, while the queue, mutex
    // and list are shared by reference and must outlive the waiters.
    waiters.emplace_back([&, name = std::string(name)] {
      if (!queue.take(UUID::random())) return;
      std::lock_guard lock(mutex);
      admitted.push_back(name);
    });
    waitUntil([&] { return queue.waitingCount() == before + 1; });
  }
  // A waiter records its name after take() returns, so the loop waits for that entry before
  // releasing again; two waiters admitted together could otherwise write their names in either
  // order. The freed slot goes straight to a waiter, which keeps sent() at 2.
  for (int i = 0; i < 3; ++i) {
    queue.release();
    waitUntil([&] {
      std::lock_guard lock(mutex);
      return admitted.size() == std::size_t(i + 1);
    });
    EXPECT_EQ(queue.sent(), 2);
  }
  // Waits for the tasks to finish, after which the list can be read without the mutex.
  for (auto& waiter : waiters) waiter.value();
  EXPECT_EQ(admitted, (std::vector<std::string>{"C", "B", "A"}));
  queue.release();
  queue.release();
  EXPECT_EQ(queue.sent(), 0);
}

// The queue is declared before the client because members are initialised in order and the client
// is built from it. The same queue and counter stay reachable from the test, which reads them
// while requests run.
struct CameraFixture {
  std::shared_ptr<CameraThumbnailQueue> queue = std::make_shared<CameraThumbnailQueue>();
  std::shared_ptr<std::atomic<int>> asked = std::make_shared<std::atomic<int>>(0);
  std::vector<std::uint8_t> data;
  ThumbnailClient client = ThumbnailClient::over(ThumbnailClient::imageFileRead(),
                                                 std::make_shared<ConcurrencyLimiter>(1, ConcurrencyLimiter::Order::fifo),
                                                 queue);
  // Copies the data at the moment of the call, so a test must fill it before calling prepare().
  // The counter is shared through its pointer, so calls made by the client show up in the fixture.
  std::function<void(DependencyValues&)> prepare() {
    return [asked = asked, data = data](DependencyValues& values) {
      auto camera = SourceCameraClient::testValue();
      camera.thumbnail = [asked, data](const SourceFile&) -> std::optional<std::vector<std::uint8_t>> {
        ++*asked;
        return data;
      };
      values.set<SourceCameraClient>(camera);
    };
  }
};

TEST(CameraThumbnailQueueTest, ACancelledRequestNeverReachesTheCamera) {
  CameraFixture f;
  f.data = {1, 2, 3};
  withDependencies(f.prepare(), [&] {
    // Both slots taken: the request waits, then its task is cancelled.
    ASSERT_TRUE(f.queue->take(UUID::fromInteger(1)));
    ASSERT_TRUE(f.queue->take(UUID::fromInteger(2)));
    Task<std::optional<Thumbnail>> waiting([&] { return f.client.cameraThumbnail(cameraFile("A.JPG")); });
    waitUntil([&] { return f.queue->waitingCount() == 1; });
    waiting.cancel();
    EXPECT_EQ(waiting.value(), std::nullopt);
    EXPECT_EQ(f.queue->waitingCount(), 0u);
    // The two slots are still those taken by hand: a withdrawn waiter neither used nor returned
    // one.
    EXPECT_EQ(f.queue->sent(), 2);

    // Admitted or withdrawn, whichever comes first: the camera is not asked
    // and no slot is lost.
    Task<std::optional<Thumbnail>> racing([&] { return f.client.cameraThumbnail(cameraFile("B.JPG")); });
    waitUntil([&] { return f.queue->waitingCount() == 1; });
    // Cancelling and releasing back to back lets either take effect first. If the request is
    // withdrawn, the release brings 2 down to 1; if it is admitted, it takes the freed slot and
    // must hand it back, which also ends at 1.
    racing.cancel();
    f.queue->release();
    EXPECT_EQ(racing.value(), std::nullopt);
    waitUntil([&] { return f.queue->waitingCount() == 0; });
    EXPECT_EQ(f.queue->sent(), 1);
    EXPECT_EQ(f.asked->load(), 0);

    // Bytes that are no image give nothing and give the slot back.
    EXPECT_EQ(f.client.cameraThumbnail(cameraFile("C.JPG")), std::nullopt);
    EXPECT_EQ(f.asked->load(), 1);
    EXPECT_EQ(f.queue->sent(), 1);
  });
}

// Files the camera keeps no preview for, as a camera serves them: read from
// the camera, here from files of the test's own.
struct FilesOnCamera final : SourceContentProviding {
  std::map<std::string, URL> files;
  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override {
    auto found = files.find(file.fileName());
    return found == files.end() ? nullptr : std::make_shared<FileContent>(found->second);
  }
  bool isAvailable(const SourceRoot&) const override { return true; }
};

// Three names lead to the same JPEG on disk, so a difference in the result can come only from the
// name or the byte count given in the SourceFile.
TEST(ThumbnailClientTest, ACameraImageWithoutAPreviewIsDecodedFromTheFileWithinBounds) {
  testing::TemporaryDirectory folder;
  const auto jpeg = folder.path() / "A.JPG";
  testing::writeJPEG(jpeg, {.width = 1200, .height = 800, .red = 30, .green = 200, .blue = 90});
  const auto size = static_cast<std::int64_t>(std::filesystem::file_size(jpeg));
  auto provider = std::make_shared<FilesOnCamera>();
  provider->files.emplace("A.JPG", URL::fileURL(jpeg.string(), false));
  provider->files.emplace("HUGE.JPG", URL::fileURL(jpeg.string(), false));
  provider->files.emplace("A.RAF", URL::fileURL(jpeg.string(), false));
  auto opened = std::make_shared<std::atomic<int>>(0);

  auto queue = std::make_shared<CameraThumbnailQueue>();
  auto client = ThumbnailClient::over(ThumbnailClient::imageFileRead(),
                                      std::make_shared<ConcurrencyLimiter>(1, ConcurrencyLimiter::Order::fifo), queue);
  withDependencies(
      [&](DependencyValues& values) {
        auto camera = SourceCameraClient::testValue();
        // An empty optional means that the camera has no preview, which is what sends the client
        // on to the content provider.
        camera.thumbnail = [](const SourceFile&) { return std::optional<std::vector<std::uint8_t>>(); };
        camera.contentProvider = [provider, opened](const CameraSource&) -> std::shared_ptr<const SourceContentProviding> {
          ++*opened;
          return provider;
        };
        values.set<SourceCameraClient>(camera);
      },
      [&] {
        auto file = [&](const std::string& name, std::int64_t byteCount) {
          return SourceFile{SourceRoot::camera({"cam-1", std::string("A")}), *RelativeURL::fromPath("DCIM/" + name),
                            byteCount, std::nullopt};
        };
        // On a card, the same file is decoded from its pixels too.
        auto onCard = client.thumbnail(URL::fileURL(jpeg.string(), false), 100);
        ASSERT_TRUE(onCard);
        // The request for 100 gives a width of 200, twice the size asked for, taken from the
        // longer side of the 1200 by 800 picture.
        EXPECT_EQ(onCard->image->width(), 200);

        auto picture = client.cameraThumbnail(file("A.JPG", size));
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->image->width(), 512);
        // The height follows from the aspect ratio: 512 * 800 / 1200 is 341.3, so one pixel is
        // allowed for rounding.
        EXPECT_NEAR(picture->image->height(), 341, 1);
        // Reads the first pixel as red, green and blue bytes. JPEG is lossy, so the written colour
        // comes back only approximately, hence the margin of 16.
        const auto* pixel = reinterpret_cast<const std::uint8_t*>(picture->image->data());
        EXPECT_NEAR(pixel[0], 30, 16);
        EXPECT_NEAR(pixel[1], 200, 16);
        EXPECT_NEAR(pixel[2], 90, 16);
        EXPECT_EQ(opened->load(), 1);
        EXPECT_EQ(queue->sent(), 0);  // the slot is given back

        // Too large to read for a picture, or a raw file: the camera is not read.
        EXPECT_EQ(client.cameraThumbnail(file("HUGE.JPG", std::int64_t(49) << 20)), std::nullopt);
        EXPECT_EQ(client.cameraThumbnail(file("A.RAF", size)), std::nullopt);
        EXPECT_EQ(opened->load(), 1);
      });
}

TEST(ThumbnailClientTest, TestValuesReportAndGiveNothing) {
  auto client = ThumbnailClient::testValue();
  {
    // The inner block ends this expectation before the next one begins, so the two reports are
    // counted apart.
    ExpectedIssues issue("Unimplemented: 'ThumbnailClient.thumbnail'");
    EXPECT_EQ(client.thumbnail(URL::fileURL("/a.jpg", false), 100), std::nullopt);
    EXPECT_EQ(issue.matched(), 1);
  }
  ExpectedIssues issue("Unimplemented: 'ThumbnailClient.cameraThumbnail'");
  EXPECT_EQ(client.cameraThumbnail(cameraFile("A.JPG")), std::nullopt);
  EXPECT_EQ(issue.matched(), 1);
}

TEST(ThumbnailClientTest, AFilePictureFitsTwiceItsSize) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  auto client = ThumbnailClient::liveValue();
  auto picture = client.thumbnail(URL::fileURL((fixtures / "exiv2" / "exiv2-nikon-d70.jpg").string(), false), 100);
  ASSERT_TRUE(picture);
  // The bound is twice the 100 asked for and applies to the longer side, whichever that is.
  EXPECT_LE(std::max(picture->image->width(), picture->image->height()), 200);
  EXPECT_GT(picture->image->width(), 0);

  const auto text = std::filesystem::temp_directory_path() / "pelora-thumbnail-test.txt";
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the client opens it.
  std::ofstream(text) << "not an image";
  EXPECT_EQ(client.thumbnail(URL::fileURL(text.string(), false), 100), std::nullopt);
  std::filesystem::remove(text);

  // Camera data goes through the same readers.
  std::ifstream jpeg(fixtures / "exiv2" / "exiv2-nikon-d70.jpg", std::ios::binary);
  // The extra parentheses around the first iterator are needed: without them the line would
  // declare a function instead of a vector.
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(jpeg)), std::istreambuf_iterator<char>());
  EXPECT_TRUE(ThumbnailClient::decode(bytes));
}

TEST(ThumbnailClientTest, FileReadsStayWithinTheLimiter) {
  constexpr int slots = 4;
  auto reads = std::make_shared<ConcurrencyLimiter>(slots, ConcurrencyLimiter::Order::fifo);
  auto active = std::make_shared<std::atomic<int>>(0);
  auto most = std::make_shared<std::atomic<int>>(0);
  auto count = std::make_shared<std::atomic<int>>(0);
  auto client = ThumbnailClient::over(
      [=](const URL&, int maxPixelSize) -> std::optional<Thumbnail> {
        const int now = ++*active;
        int seen = most->load();
        // Raises the recorded maximum without a lock. A failed exchange reloads seen: with now at
        // 3 and seen at 2, another thread storing 4 first makes seen 4 and ends the loop, so a
        // higher value is not overwritten.
        while (now > seen && !most->compare_exchange_weak(seen, now)) {
        }
        EXPECT_EQ(maxPixelSize, 200);
        ++*count;
        --*active;
        return std::nullopt;
      },
      reads, std::make_shared<CameraThumbnailQueue>());
  std::vector<Task<std::optional<Thumbnail>>> requests;
  // The requests share one URL, yet the count must reach 400, so each has to run the reader itself
  // and none may be answered from another's result.
  for (int i = 0; i < 400; ++i)
    requests.emplace_back([client] { return client.thumbnail(URL::fileURL("/media/jo/CARD/A.JPG", false), 100); });
  for (auto& request : requests) request.value();
  EXPECT_EQ(count->load(), 400);
  // An upper bound, not an equality, because the scheduler need not let four reads overlap.
  EXPECT_LE(most->load(), slots);
  EXPECT_EQ(reads->availableSlots(), slots);

  // A request cancelled while it waits for a slot reads nothing.
  reads->acquireSlot();
  reads->acquireSlot();
  reads->acquireSlot();
  reads->acquireSlot();
  Task<std::optional<Thumbnail>> waiting([client] { return client.thumbnail(URL::fileURL("/b.jpg", false), 100); });
  waitUntil([&] { return reads->waitingCount() == 1; });
  waiting.cancel();
  EXPECT_EQ(waiting.value(), std::nullopt);
  EXPECT_EQ(count->load(), 400);
  for (int i = 0; i < slots; ++i) reads->releaseSlot();
}

}  // namespace
}  // namespace pelora
