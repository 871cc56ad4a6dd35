#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>

#include "ByteCountFormatting/ByteCountFormatting.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"
#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

ImageSourceReference fileReference(const std::filesystem::path& path) {
  return ImageSourceReference::fromFileURL(URL::fileURL(path.string()));
}

// The constant colour is cropped to a rectangle at the origin so that the image has a definite
// size to render.
ImagePtr opaqueImage(double width, double height) {
  return Image::constant(PixelF{0.25f, 0.5f, 0.75f, 1})->croppedTo(Rect{0, 0, width, height});
}

TEST(ImageThumbnailClientTests, AnEmbeddedPreviewTooSmallGivesAThumbnailOfTheWholePhoto) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  // 1394 × 930 with an embedded 160 × 106 preview.
  ImageThumbnailService service;
  // The longer side is brought to 1024 and the other follows: 930 × 1024 / 1394 is about 683.2,
  // hence 683 rows. A result built from the 160 × 106 preview would miss these sizes.
  const auto thumbnail = service.fetchThumbnailImage(fileReference(fixtures / "exifr" / "IMG_5910.jpg"));
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->width(), 1024);
  EXPECT_EQ(thumbnail->height(), 683);
  EXPECT_EQ(thumbnail->format(), PixelFormat::rgba8);
  // The cost is the pixel bytes at four per pixel: 1024 × 683 × 4 = 2,797,568. The delegate must
  // have counted the same number for its one item.
  EXPECT_EQ(thumbnailByteCost(*thumbnail), 2'797'568);
  EXPECT_EQ(service.delegate().costCount(), 2'797'568);
  EXPECT_EQ(service.delegate().itemCount(), 1);
  // A photo, opaque: the centre pixel is neither blank nor see-through.
  const auto* centre = reinterpret_cast<const std::uint8_t*>(thumbnail->view().row(341)) + 512 * 4;
  // Row 341 is the middle of 683 rows and byte 512 × 4 starts the middle column, so index 3 is
  // alpha. The three colour bytes are added as ints and cannot wrap.
  EXPECT_EQ(centre[3], 255);
  EXPECT_GT(centre[0] + centre[1] + centre[2], 0);
}

TEST(ImageThumbnailClientTests, ConcurrentRequestsShareOneRead) {
  // Atomic because, if the sharing broke, two loader calls could count at the same time.
  std::atomic<int> reads = 0;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> started;
  ImageThumbnailService service(ImageThumbnailService::defaultCostLimit,
                                [&](const ImageSourceReference&, int maxPixelSize) {
                                  EXPECT_EQ(maxPixelSize, 1024);
                                  // Only the first call may set the promise: a second set_value
                                  // would throw and hide the real failure, which is a count of 2.
                                  if (reads++ == 0) started.set_value();
                                  released.wait();
                                  return opaqueImage(40, 30);
                                });
  const auto reference = fileReference("/photos/a.jpg");
  Task first([&] { return service.fetchThumbnailImage(reference); });
  // Waits until the first request is inside the loader, where it stays until release is set. The
  // second request therefore cannot start before the first read has begun.
  started.get_future().wait();
  // It may join the pending read or arrive once that has finished and find the thumbnail kept;
  // either way the loader must not run again.
  Task second([&] { return service.fetchThumbnailImage(reference); });
  release.set_value();
  const auto a = first.value();
  const auto b = second.value();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(a->data(), b->data());  // the same picture
  // A 40 × 30 picture is already under the 1024 limit and is not enlarged.
  EXPECT_EQ(a->width(), 40);
}

TEST(ImageThumbnailClientTests, AnAbsentThumbnailIsCachedAndAFailedReadIsNot) {
  std::atomic<int> reads = 0;
  ImageThumbnailService missing(ImageThumbnailService::defaultCostLimit,
                                [&](const ImageSourceReference& reference, int size) {
                                  ++reads;
                                  // Calls the real reading function, so the test also shows that a
                                  // path that does not exist gives an empty answer and not an
                                  // exception.
                                  return thumbnail(reference, size, true);
                                });
  const auto gone = fileReference("/nonexistent/folder/photo.jpg");
  EXPECT_EQ(missing.fetchThumbnailImage(gone), std::nullopt);
  EXPECT_EQ(missing.fetchThumbnailImage(gone), std::nullopt);
  EXPECT_EQ(reads, 1);  // the second answer came from the cache
  // The remembered absence is an entry in the cache but not an item in the delegate's count.
  EXPECT_EQ(missing.delegate().itemCount(), 0);

  int attempts = 0;
  ImageThumbnailService flaky(ImageThumbnailService::defaultCostLimit,
                              [&](const ImageSourceReference&, int) -> ImagePtr {
                                // The first read fails and later ones succeed. The exception must
                                // reach the caller with its type and leave nothing behind, or the
                                // second fetch could not return a picture.
                                if (attempts++ == 0) throw std::runtime_error("asset not found");
                                return opaqueImage(10, 10);
                              });
  const auto reference = fileReference("/photos/b.jpg");
  EXPECT_THROW(flaky.fetchThumbnailImage(reference), std::runtime_error);
  EXPECT_TRUE(flaky.fetchThumbnailImage(reference));
  EXPECT_EQ(attempts, 2);
}

// Additions and evictions are counted in the order they happen: the counts
// never go below zero and end at zero once everything has left.
TEST(ImageThumbnailClientTests, EvictionsUndoTheirAdditions) {
  LogCapture capture;
  // Room for two 64 × 64 thumbnails (16 KiB each).
  ImageThumbnailService service(40'000, [](const ImageSourceReference& reference, int) -> ImagePtr {
    // Absent thumbnails are mixed in with real ones to show that they change neither count,
    // whether they are added or dropped.
    if (reference.description().find("empty") != std::string::npos) return nullptr;
    return opaqueImage(64, 64);
  });
  std::vector<std::int64_t> costs;
  for (int i = 0; i < 6; ++i) {
    service.fetchThumbnailImage(fileReference("/photos/" + std::to_string(i) + ".jpg"));
    service.fetchThumbnailImage(fileReference("/photos/empty" + std::to_string(i) + ".jpg"));
    costs.push_back(service.delegate().costCount());
    // Holds after each round, not just at the end, so a count that dips when an eviction overtakes
    // its addition is noticed.
    EXPECT_GE(service.delegate().itemCount(), 1);
  }
  // Six pictures went in and two remain, so four evictions have already been subtracted from the
  // cost.
  EXPECT_EQ(costs.back(), 2 * 16384);
  EXPECT_EQ(service.delegate().itemCount(), 2);
  service.removeAll();
  EXPECT_EQ(service.delegate().costCount(), 0);
  EXPECT_EQ(service.delegate().itemCount(), 0);

  const auto lines = capture.messages("PhotoEditor", "ImageThumbnailClient");
  // The final eviction reports the totals after its own subtraction, which is why the line ends
  // with zero items and zero bytes of the limit.
  const std::string last = "ThumbnailCacheDelegate evicted " + formatByteCount(16384, ByteCountStyle::memory) +
                           " (64 \u00d7 64) - 0 items @ " + formatByteCount(0, ByteCountStyle::memory) + " of " +
                           formatByteCount(40'000, ByteCountStyle::memory);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), last);
  // Searched for among all the lines, as its position is not part of what is checked. The name
  // logged is the last path component, not the full path.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "fetch thumbnail \"0.jpg\""), lines.end())
      << "the first line: " << lines.front();
}

TEST(ImageThumbnailClientTests, TheTestValueIsUnimplemented) {
  const auto client = ImageThumbnailClient::testValue();
  // Declared before the call, because the unimplemented endpoint both reports this issue and
  // throws.
  ExpectedIssues issue("Unimplemented: 'ImageThumbnailClient.fetchThumbnailImage'");
  EXPECT_THROW(client.fetchThumbnailImage(fileReference("/photos/c.jpg")), UnimplementedError);
}

TEST(ImageThumbnailClientTests, TheKernelKeepsColourAndScalesAlphaWithinRange) {
  struct Case {
    PixelF input;  // unpremultiplied
    double opacity;
    PixelF expected;
  };
  // The second case halves alpha and leaves the unpremultiplied colour alone; the third shows 1.5
  // clamped to 1 and -0.25 to 0.
  const Case cases[] = {
      {{0.2f, 0.4f, 0.6f, 1}, 1, {0.2f, 0.4f, 0.6f, 1}},
      {{0.2f, 0.4f, 0.6f, 1}, 0.5, {0.2f, 0.4f, 0.6f, 0.5f}},
      {{1.5f, -0.25f, 0.5f, 1}, 1, {1, 0, 0.5f, 1}},
  };
  ImageContext context;
  for (const auto& c : cases) {
    const auto image = thumbnailKernel()->apply(Image::constant(c.input)->croppedTo(Rect{0, 0, 1, 1}),
                                                KernelArguments{c.opacity});
    // The point (0.5, 0.5) is the centre of the single pixel left by the crop.
    const PixelF out = context.readPixel(image, Point{0.5, 0.5});  // premultiplied
    EXPECT_NEAR(out.a, c.expected.a, 1e-6);
    // The pixel read back is premultiplied, so the expected colour is multiplied by its alpha: 0.2
    // at opacity 0.5 reads as 0.1.
    EXPECT_NEAR(out.r, c.expected.r * c.expected.a, 1e-6);
    EXPECT_NEAR(out.g, c.expected.g * c.expected.a, 1e-6);
    EXPECT_NEAR(out.b, c.expected.b * c.expected.a, 1e-6);
  }
  // Looking the kernel up by name must give the very kernel that thumbnailKernel() returns, not an
  // equal copy.
  EXPECT_EQ(KernelRegistry::shared().colorKernel("ci_thumbnail"), thumbnailKernel());
}

}  // namespace
}  // namespace pelora
