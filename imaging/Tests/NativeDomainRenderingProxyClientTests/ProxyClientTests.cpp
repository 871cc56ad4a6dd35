#include <gtest/gtest.h>
#include <libheif/heif.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>

#include "Concurrency/Task.h"
#include "Concurrency/TaskPool.h"
#include "Dependencies/Dependencies.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "NativeDomainRenderingProxyClient/BitmapDiskCache.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A generated photo: smooth ramps with a ripple, so scaling and coding
// errors show. Display-domain values are sRGB-encoded 0...1; open-domain
// ones linear 0...`peak`.
ImagePtr generatedPhoto(int width, int height, bool openDomain, float peak = 8) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<float*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / width, v = static_cast<float>(y) / height;
      const float ripple = 0.5f + 0.5f * std::sin(static_cast<float>(x + y) / 40.0f);
      float rgb[3] = {u, v, 0.2f + 0.6f * ripple};
      for (int c = 0; c < 3; ++c) row[4 * x + c] = openDomain ? peak * rgb[c] * rgb[c] + 0.01f : rgb[c];
      row[4 * x + 3] = 1;
    }
  }
  return Image::make(bitmap, openDomain ? ColorProfile::working() : ColorProfile::named(NamedColorSpace::sRGB));
}

struct FakeDecoder {
  ImagePtr image;
  std::atomic<int> decodes{0};
  std::function<void()> during;

  NativeDomainClient client(bool openDomain) {
    auto client = NativeDomainClient::testValue();
    auto answer = [this, openDomain](auto&&) {
      ++decodes;
      if (during) during();
      return openDomain ? NativeDomainImage::openDomain(ManagedImage(image))
                        : NativeDomainImage::displayDomain(ManagedImage(image));
    };
    client.openCIImageData = answer;
    client.openCIRAWData = answer;
    client.openLibRAWData = answer;
    return client;
  }
};

// Mean absolute difference of two images over `rect`, in the working space,
// relative to the mean level of `reference`.
double relativeMeanDifference(const ImagePtr& reference, const ImagePtr& image, const Rect& rect) {
  ImageContext context;
  const Bitmap a = context.createBitmap(reference, rect, PixelFormat::rgbaf);
  const Bitmap b = context.createBitmap(image, rect, PixelFormat::rgbaf);
  double difference = 0, level = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* ra = reinterpret_cast<const float*>(a.view().row(y));
    const auto* rb = reinterpret_cast<const float*>(b.view().row(y));
    for (int x = 0; x < a.width(); ++x) {
      for (int c = 0; c < 3; ++c) {
        difference += std::fabs(ra[4 * x + c] - rb[4 * x + c]);
        level += std::fabs(ra[4 * x + c]);
      }
    }
  }
  return difference / level;
}

class ProxyClientTest : public ::testing::Test {
 protected:
  URL proxiesURL() const { return URL::fileURL((temporary_.path() / "Proxies").string(), true); }
  ImageSource source() const { return ImageSource::fromFileURL(URL::fileURL("/photos/IMG_1.jpg", false), "IMG_1_v1"); }

  template <class F>
  void withDecoder(FakeDecoder& decoder, bool openDomain, F&& body) {
    withDependencies([&](DependencyValues& values) { values.set<NativeDomainClient>(decoder.client(openDomain)); },
                     std::forward<F>(body));
  }

  std::string path(const PipelineInputType& type, const ImageSize& size) const {
    const BitmapDiskCache cache(proxiesURL(), std::make_shared<Heif8BitReaderWriter>(),
                                std::make_shared<Heif10BitWriter>());
    return cache.url({type, source(), size}).fileSystemPath();
  }

  testing::TemporaryDirectory temporary_;
};

TEST_F(ProxyClientTest, WritesTenBitProxiesOnceAndReadsThemBack) {
  FakeDecoder decoder;
  decoder.image = generatedPhoto(3000, 2000, false);
  withDecoder(decoder, false, [&] {
    const auto client = NativeDomainRenderingProxyClient::live(proxiesURL());
    const auto type = PipelineInputType::displayDomainInput();
    const std::vector<ImageSize> sizes = {ImageSize::shortEdge(1024), ImageSize::native()};
    client.writeFiles({type, source(), sizes});
    EXPECT_EQ(decoder.decodes, 1);
    struct Expected {
      ImageSize size;
      Rect extent;
    };
    for (const Expected& e : {Expected{sizes[0], {0, 0, 1536, 1024}}, Expected{sizes[1], {0, 0, 3000, 2000}}}) {
      const auto file = path(type, e.size);
      heif_context* context = heif_context_alloc();
      ASSERT_EQ(heif_context_read_from_file(context, file.c_str(), nullptr).code, heif_error_Ok) << file;
      heif_image_handle* handle = nullptr;
      heif_context_get_primary_image_handle(context, &handle);
      EXPECT_EQ(heif_image_handle_get_luma_bits_per_pixel(handle), 10);
      EXPECT_EQ(heif_image_handle_get_color_profile_type(handle), heif_color_profile_type_nclx);
      heif_image_handle_release(handle);
      heif_context_free(context);

      const auto image = client.readFile({type, source(), e.size});
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->domain(), NativeDomainImage::Domain::displayDomain);
      EXPECT_EQ(image->ciImage()->extent(), e.extent);
      const auto rendered = withLanczosScaleImageSize(decoder.image, e.size);
      EXPECT_LT(relativeMeanDifference(rendered, image->ciImage(), e.extent), 0.01);
    }

    // Everything exists: nothing is decoded or touched.
    const auto modified = fs::last_write_time(path(type, sizes[0]));
    client.writeFiles({type, source(), sizes});
    client.writeFiles({type, source(), {}});
    EXPECT_EQ(decoder.decodes, 1);
    EXPECT_EQ(fs::last_write_time(path(type, sizes[0])), modified);
    EXPECT_FALSE(client.readFile({type, source(), ImageSize::longEdge(512)}).has_value());
  });
}

// A write asked on a thread of the task pool decodes on a thread of its
// own: a pool thread that ran oneTBB's work (a decode's) would stay attached
// to its scheduler, whose workers could then not be joined at exit.
TEST_F(ProxyClientTest, AWriteAskedOnAPoolThreadDecodesOffThePool) {
  FakeDecoder decoder;
  decoder.image = generatedPhoto(64, 48, false);
  std::atomic<bool> onPool{true};
  decoder.during = [&] { onPool = TaskPool::isWorkerThread(); };
  withDecoder(decoder, false, [&] {
    const auto client = NativeDomainRenderingProxyClient::live(proxiesURL());
    Task<void> write([&] {
      withExtendedNativeDomainAccess(NativeDomainAccessPriority::background, [&] {
        client.writeFiles({PipelineInputType::displayDomainInput(), source(), {ImageSize::native()}});
      });
    });
    write.value();
  });
  EXPECT_EQ(decoder.decodes, 1);
  EXPECT_FALSE(onPool.load());
}

TEST_F(ProxyClientTest, OpenDomainProxiesKeepTheirRangeAndDomain) {
  FakeDecoder decoder;
  decoder.image = generatedPhoto(600, 400, true);
  withDecoder(decoder, true, [&] {
    const auto client = NativeDomainRenderingProxyClient::live(proxiesURL());
    for (const auto& type : {PipelineInputType::usingLibRAW(), PipelineInputType::usingCIRAW()}) {
      client.writeFiles({type, source(), {ImageSize::native()}});
      const auto image = client.readFile({type, source(), ImageSize::native()});
      ASSERT_TRUE(image.has_value());
      EXPECT_EQ(image->domain(), NativeDomainImage::Domain::openDomain);
      // The storage curve spreads 18 stops over 1024 codes, about 1.2 % of
      // linear value per code, so a code or two of lossy coding shows.
      EXPECT_LT(relativeMeanDifference(decoder.image, image->ciImage(), {0, 0, 600, 400}), 0.03);
    }
    EXPECT_EQ(decoder.decodes, 2);
  });
}

// Made without its file, a proxy is what its file gives once written: the
// same size and domain, the same picture but for the file's coding.
TEST_F(ProxyClientTest, AProxyMadeWithoutItsFileIsTheOneItsFileGives) {
  FakeDecoder decoder;
  decoder.image = generatedPhoto(600, 400, true);
  withDecoder(decoder, true, [&] {
    const auto client = NativeDomainRenderingProxyClient::live(proxiesURL());
    for (const auto& type : {PipelineInputType::usingLibRAW(), PipelineInputType::usingCIRAW()}) {
      const NativeDomainDiskProxyReadRequest request{type, source(), ImageSize::longEdge(300)};
      const NativeDomainImage made = client.makeUnstored(request);
      EXPECT_FALSE(fs::exists(path(type, request.size))) << "no file";
      client.writeFiles({type, source(), {request.size}});
      const auto read = client.readFile(request);
      ASSERT_TRUE(read.has_value());
      EXPECT_EQ(made.domain(), read->domain());
      EXPECT_EQ(made.ciImage()->extent(), read->ciImage()->extent());
      // The file's coding of this small picture differs from run to run
      // (0.016 to 0.039): the HEVC encoder's rate decisions read padding of
      // its own pictures that it never sets. A picture of the wrong domain,
      // size or content is far beyond either.
      EXPECT_LT(relativeMeanDifference(made.ciImage(), read->ciImage(), read->ciImage()->extent()), 0.05);
    }
  });
}

TEST_F(ProxyClientTest, ADamagedProxyIsWrittenAgain) {
  FakeDecoder decoder;
  decoder.image = generatedPhoto(300, 200, false);
  withDecoder(decoder, false, [&] {
    const auto client = NativeDomainRenderingProxyClient::live(proxiesURL());
    const auto type = PipelineInputType::displayDomainInput();
    client.writeFiles({type, source(), {ImageSize::native()}});
    const auto file = path(type, ImageSize::native());
    fs::resize_file(file, fs::file_size(file) / 3);
    EXPECT_FALSE(client.readFile({type, source(), ImageSize::native()}).has_value());
    client.writeFiles({type, source(), {ImageSize::native()}});
    EXPECT_EQ(decoder.decodes, 2);
    EXPECT_TRUE(client.readFile({type, source(), ImageSize::native()}).has_value());
  });
}

// An import's small photo gives its decode slot back once its proxies are
// rendered, so that the next photo decodes while its files are encoded; a
// larger photo keeps it until its files are written, which bounds their
// bitmaps' memory with the decodes', and so does a photo someone waits for.
TEST_F(ProxyClientTest, OnlyASmallPhotoInTheBackgroundGivesItsDecodeSlotBackBeforeItsFilesAreWritten) {
  struct Case {
    int width, height;
    NativeDomainAccessPriority priority;
    bool heldAfterwards;
  };
  using enum NativeDomainAccessPriority;
  for (const Case c : {Case{320, 240, background, false}, Case{640, 480, background, true},
                       Case{320, 240, foreground, true}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                 (c.priority == background ? ", background" : ", foreground"));
    testing::TemporaryDirectory folder;
    FakeDecoder decoder;
    decoder.image = generatedPhoto(c.width, c.height, false);
    // As the live decoder does, the decode runs under the work's slot.
    decoder.during = [] { withNativeDomainAccess([] {}); };
    withDecoder(decoder, false, [&] {
      const auto client = NativeDomainRenderingProxyClient::live(URL::fileURL((folder.path() / "P").string(), true));
      const auto type = PipelineInputType::displayDomainInput();
      const auto limiter = dependency<DecodeLimiterClient>();
      const bool held = withExtendedNativeDomainAccess(c.priority, [&] {
        client.writeFiles({type, source(), {ImageSize::native()}});
        return NativeDomainAccess::current.get()->isHeld();
      });
      EXPECT_EQ(held, c.heldAfterwards);
      EXPECT_EQ(limiter.getUsage(), (DecodeLimiterUsage{0, 0}));
      EXPECT_EQ(decoder.decodes, 1);
      EXPECT_TRUE(client.readFile({type, source(), ImageSize::native()}).has_value());
    });
  }
}

TEST_F(ProxyClientTest, ConcurrentWritersOfOnePhotoShareDecodes) {
  for (const bool disjoint : {false, true}) {
    testing::TemporaryDirectory folder;
    FakeDecoder decoder;
    decoder.image = generatedPhoto(300, 200, false);
    std::mutex mutex;
    std::condition_variable condition;
    bool entered = false, released = false;
    decoder.during = [&] {
      std::unique_lock lock(mutex);
      entered = true;
      condition.notify_all();
      condition.wait(lock, [&] { return released; });
    };
    LogCapture capture;
    withDecoder(decoder, false, [&] {
      const auto client = NativeDomainRenderingProxyClient::live(URL::fileURL((folder.path() / "P").string(), true));
      const auto type = PipelineInputType::displayDomainInput();
      const std::vector<ImageSize> first = {ImageSize::shortEdge(100), ImageSize::native()};
      const std::vector<ImageSize> second = disjoint ? std::vector{ImageSize::longEdge(64)} : first;
      Task<void> a([&] { client.writeFiles({type, source(), first}); });
      {
        std::unique_lock lock(mutex);
        condition.wait(lock, [&] { return entered; });
      }
      Task<void> b([&] { client.writeFiles({type, source(), second}); });
      for (;;) {
        const auto messages = capture.messages("PhotoEditor", "NativeDomainDecodeCoalescer");
        if (std::find(messages.begin(), messages.end(), "DecodeCoalescer joined an in-flight decode") != messages.end())
          break;
        std::this_thread::yield();
      }
      {
        std::lock_guard lock(mutex);
        released = true;
        condition.notify_all();
      }
      a.value();
      b.value();
      EXPECT_EQ(decoder.decodes, disjoint ? 2 : 1);
      for (const auto& size : second) {
        EXPECT_TRUE(client.readFile({type, source(), size}).has_value()) << size.description();
      }
    });
  }
}

}  // namespace
}  // namespace pelora
