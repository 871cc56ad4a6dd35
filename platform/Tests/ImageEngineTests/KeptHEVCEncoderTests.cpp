// The HEVC encoder whose x265 encoders are kept between pictures, against
// libheif's own x265 encoder, which opens a fresh one for every picture.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Concurrency/TaskLocal.h"
#include "Concurrency/Threads.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "IssueReporting/IssueReporting.h"
#include "TestImages.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A Y'CbCr 4:2:0 picture of `depth` bits: flat, or a texture of ramps, a
// pattern of every scale the coding trees split on and noise, whose colours
// stay within RGB (libheif decodes through RGB). Its colour is named sRGB
// in full range unless said otherwise.
struct KeptEncoderPicture {
  int width = 0, height = 0, depth = 10;
  bool flat = false;
  int seed = 0;
  bool named = true;
  bool fullRange = true;
};

// What the work that encodes a picture holds, as a task-local.
TaskLocal<std::shared_ptr<int>> workOfTheEncode;

std::shared_ptr<heif_image> makePicture(const KeptEncoderPicture& p) {
  heif_image* raw = nullptr;
  EXPECT_EQ(heif_image_create(p.width, p.height, heif_colorspace_YCbCr, heif_chroma_420, &raw).code, heif_error_Ok);
  std::shared_ptr<heif_image> image(raw, heif_image_release);
  const int maximum = (1 << p.depth) - 1;
  const heif_channel channels[] = {heif_channel_Y, heif_channel_Cb, heif_channel_Cr};
  for (int c = 0; c < 3; ++c) {
    const int w = c == 0 ? p.width : (p.width + 1) / 2, h = c == 0 ? p.height : (p.height + 1) / 2;
    heif_image_add_plane(image.get(), channels[c], w, h, p.depth);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image.get(), channels[c], &stride);
    std::uint32_t state = 2654435761u * static_cast<std::uint32_t>(p.seed + 1 + c);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        state = state * 1664525u + 1013904223u;
        const int noise = static_cast<int>(state >> 28) * maximum / 1023;
        int value = c == 0 ? maximum / 3 : (maximum + 1) / 2 + (c == 1 ? maximum / 20 : -maximum / 30);
        if (!p.flat && c == 0)
          value = maximum / 8 + x * maximum / (2 * w) + y * maximum / (4 * h) +
                  ((x / (4 + p.seed)) ^ (y / 3)) % 7 * maximum / 60 + noise;
        if (!p.flat && c > 0) value += (c == 1 ? x : y) * maximum / (12 * w) + ((x / 3) ^ (y / 5)) % 3 * maximum / 200;
        if (p.depth > 8) {
          const auto sample = static_cast<std::uint16_t>(value);
          std::memcpy(plane + static_cast<std::size_t>(y) * stride + 2 * x, &sample, 2);
        } else {
          plane[static_cast<std::size_t>(y) * stride + x] = static_cast<std::uint8_t>(value);
        }
      }
  }
  if (p.named) {
    heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
    nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
    nclx->full_range_flag = p.fullRange ? 1 : 0;
    heif_image_set_nclx_color_profile(image.get(), nclx);
    heif_nclx_color_profile_free(nclx);
  }
  return image;
}

// The settings of a small proxy, and libheif's defaults but for the
// quality.
using EncoderSettings = std::vector<std::pair<std::string, std::string>>;
const EncoderSettings kProxySettings = {{"preset", "ultrafast"},    {"x265:frame-threads", "1"},
                                        {"x265:pools", "none"},     {"x265:sao", "1"},
                                        {"x265:limit-sao", "1"},    {"x265:min-cu-size", "32"},
                                        {"x265:rd", "1"}};
// x265 refuses blocks larger than the least coding tree unit of a picture
// narrower or lower than them.
const EncoderSettings kTinyProxySettings = {{"preset", "ultrafast"}, {"x265:frame-threads", "1"},
                                            {"x265:pools", "none"},  {"x265:sao", "1"},
                                            {"x265:limit-sao", "1"}, {"x265:rd", "1"}};
const EncoderSettings kDefaultSettings = {{"x265:frame-threads", "1"}, {"x265:pools", "none"}};

EncoderSettings withSetting(EncoderSettings settings, std::string name, std::string value) {
  settings.emplace_back(std::move(name), std::move(value));
  return settings;
}

struct Encoded {
  heif_error_code code = heif_error_Ok;
  std::string message;
  std::vector<std::uint8_t> bytes;
};

// `picture` written as a HEIF file by the kept encoder or by libheif's; a
// setting either refuses fails it.
Encoded encodeWith(bool kept, const KeptEncoderPicture& picture, const EncoderSettings& settings, int quality = 80) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* raw = nullptr;
  const heif_error got = kept ? getKeptHEVCEncoder(context.get(), &raw)
                              : heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw);
  if (got.code != heif_error_Ok) return {got.code, got.message, {}};
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(raw, heif_encoder_release);
  heif_encoder_set_lossy_quality(encoder.get(), quality);
  for (const auto& [name, value] : settings) {
    const heif_error set = heif_encoder_set_parameter(encoder.get(), name.c_str(), value.c_str());
    if (set.code != heif_error_Ok) return {set.code, name + ": " + set.message, {}};
  }
  const auto image = makePicture(picture);
  // The picture's own colour named in the file, as the proxies do: libheif
  // hands the encoder the planes as they are.
  heif_color_profile_nclx* nclx = nullptr;
  heif_image_get_nclx_color_profile(image.get(), &nclx);
  std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(heif_encoding_options_alloc(),
                                                                                      heif_encoding_options_free);
  options->macOS_compatibility_workaround_no_nclx_profile = 0;
  options->output_nclx_profile = nclx;
  const heif_error encoded =
      heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr);
  heif_nclx_color_profile_free(nclx);
  if (encoded.code != heif_error_Ok) return {encoded.code, encoded.message, {}};
  Encoded result;
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = [](heif_context*, const void* data, size_t size, void* target) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(target);
    out.insert(out.end(), static_cast<const std::uint8_t*>(data), static_cast<const std::uint8_t*>(data) + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
  };
  EXPECT_EQ(heif_context_write(context.get(), &writer, &result.bytes).code, heif_error_Ok);
  return result;
}

// The decoded planes of a file, one after another, and its size.
struct Decoded {
  int width = 0, height = 0, depth = 0;
  std::vector<std::uint8_t> samples;
  bool operator==(const Decoded&) const = default;
};

Decoded decode(const std::vector<std::uint8_t>& bytes) {
  Decoded decoded;
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code !=
      heif_error_Ok)
    return decoded;
  heif_image_handle* handle = nullptr;
  heif_context_get_primary_image_handle(context.get(), &handle);
  heif_image* image = nullptr;
  const heif_error error = heif_decode_image(handle, &image, heif_colorspace_YCbCr, heif_chroma_420, nullptr);
  heif_image_handle_release(handle);
  if (error.code != heif_error_Ok) return decoded;
  decoded.width = heif_image_get_width(image, heif_channel_Y);
  decoded.height = heif_image_get_height(image, heif_channel_Y);
  decoded.depth = heif_image_get_bits_per_pixel_range(image, heif_channel_Y);
  for (const heif_channel channel : {heif_channel_Y, heif_channel_Cb, heif_channel_Cr}) {
    int stride = 0;
    const std::uint8_t* plane = heif_image_get_plane_readonly(image, channel, &stride);
    const int rowBytes = heif_image_get_width(image, channel) * (decoded.depth > 8 ? 2 : 1);
    for (int y = 0; y < heif_image_get_height(image, channel); ++y)
      decoded.samples.insert(decoded.samples.end(), plane + static_cast<std::size_t>(y) * stride,
                             plane + static_cast<std::size_t>(y) * stride + rowBytes);
  }
  heif_image_release(image);
  return decoded;
}

// The peak signal to noise ratio of the decoded luma against the picture's.
double lumaPSNR(const KeptEncoderPicture& picture, const Decoded& decoded) {
  if (decoded.width != picture.width || decoded.height != picture.height) return 0;
  const auto source = makePicture(picture);
  int stride = 0;
  const std::uint8_t* plane = heif_image_get_plane_readonly(source.get(), heif_channel_Y, &stride);
  const int bytes = picture.depth > 8 ? 2 : 1;
  double squares = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      int a = 0, b = 0;
      std::memcpy(&a, plane + static_cast<std::size_t>(y) * stride + bytes * x, bytes);
      std::memcpy(&b, decoded.samples.data() + (static_cast<std::size_t>(y) * picture.width + x) * bytes, bytes);
      squares += static_cast<double>(a - b) * (a - b);
    }
  const double maximum = (1 << picture.depth) - 1;
  return 10 * std::log10(maximum * maximum * picture.width * picture.height / std::max(squares, 1e-9));
}

int threadsOfTheProcess() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Waits, a few seconds at most, until `done` holds.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// libheif's file of `picture`, checked to come out the same twice: x265
// codes it from the picture alone.
std::vector<std::uint8_t> reference(const KeptEncoderPicture& picture, const EncoderSettings& settings, int quality) {
  const Encoded first = encodeWith(false, picture, settings, quality);
  const Encoded again = encodeWith(false, picture, settings, quality);
  EXPECT_EQ(first.code, heif_error_Ok) << first.message;
  EXPECT_FALSE(first.bytes.empty());
  EXPECT_TRUE(first.bytes == again.bytes) << "libheif's encoder codes the picture differently from one run to the next";
  return first.bytes;
}

// Every picture an encoder kept from pictures before codes comes out byte
// for byte as libheif's encoder, opened for that picture alone, writes it,
// and decodes as that does: from its encoder's first picture through more
// than x265's 31 numbers of a picture in its stream (it sets a slice flag
// by that number), its pictures in turn with another of its size and
// settings (flat, or of another texture). Textured and flat, 8 and 10 bits,
// a size libheif pads to its least (64) and sides x265 pads, with the
// settings of a small proxy and with libheif's own.
TEST(KeptHEVCEncoders, CodeEveryPictureByteForByteAsAFreshEncoder) {
  closeIdleHEVCEncoders();
  struct Case {
    KeptEncoderPicture picture, other;
    const EncoderSettings* settings;
    int quality = 80;
  };
  const Case cases[] = {
      {{.width = 320, .height = 240}, {.width = 320, .height = 240, .flat = true}, &kProxySettings},
      {{.width = 320, .height = 213, .seed = 2}, {.width = 320, .height = 213, .seed = 7}, &kProxySettings},
      {{.width = 208, .height = 144, .depth = 8, .seed = 1},
       {.width = 208, .height = 144, .depth = 8, .seed = 5},
       &kProxySettings},
      {{.width = 200, .height = 150, .depth = 8, .seed = 3},
       {.width = 200, .height = 150, .depth = 8, .flat = true},
       &kTinyProxySettings},
      {{.width = 40, .height = 24, .seed = 2}, {.width = 40, .height = 24, .seed = 6}, &kTinyProxySettings},
      {{.width = 96, .height = 64, .seed = 4}, {.width = 96, .height = 64, .seed = 8}, &kDefaultSettings, 50},
  };
  constexpr int kRounds = 17;  // two pictures each: numbers 0 to 33 in each encoder's stream
  const auto before = keptHEVCEncoderCounts();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width) + " x " + std::to_string(c.picture.height) + ", " +
                 std::to_string(c.picture.depth) + " bits");
    const KeptEncoderPicture pictures[] = {c.picture, c.other};
    std::vector<std::uint8_t> references[2];
    Decoded decodedReferences[2];
    for (int p = 0; p < 2; ++p) {
      references[p] = reference(pictures[p], *c.settings, c.quality);
      decodedReferences[p] = decode(references[p]);
      ASSERT_EQ(decodedReferences[p].width, pictures[p].width);
      ASSERT_EQ(decodedReferences[p].height, pictures[p].height);
      EXPECT_GT(lumaPSNR(pictures[p], decodedReferences[p]), 30);
    }
    for (int round = 0; round < kRounds; ++round) {
      for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE("picture " + std::to_string(2 * round + p) + " of its encoder");
        const Encoded kept = encodeWith(true, pictures[p], *c.settings, c.quality);
        ASSERT_EQ(kept.code, heif_error_Ok) << kept.message;
        EXPECT_EQ(kept.bytes.size(), references[p].size());
        EXPECT_TRUE(kept.bytes == references[p]);
        EXPECT_TRUE(decode(kept.bytes) == decodedReferences[p]);
      }
    }
  }
  const auto after = keptHEVCEncoderCounts();
  // One encoder for each case, kept for all its pictures; those of the
  // first cases may have outlived their lifetime since.
  EXPECT_EQ(after.opened - before.opened, static_cast<int>(std::size(cases)));
  EXPECT_EQ(after.reused - before.reused, static_cast<int>(std::size(cases)) * (2 * kRounds - 1));
  EXPECT_EQ(after.recoded - before.recoded, 0);
  EXPECT_GE(after.idle, 1);
  EXPECT_LE(after.idle, static_cast<int>(std::size(cases)));
  closeIdleHEVCEncoders();
}

// A kernel whose rows say they have begun and then hold their render until
// released: a frame under way for as long as a test needs.
ColorKernelRef heldFrameKernel(const char* name, std::atomic<bool>& begun, const std::atomic<bool>& released) {
  return KernelRegistry::shared().add(ColorKernel::make(name, {}, [&begun, &released](const KernelArguments&) {
    return ColorKernel::RowFunction([&begun, &released](const PlanarRow&) {
      begun = true;
      while (!released) std::this_thread::yield();
    });
  }));
}

// Whether `done` comes true within a minute, however busy the machine.
bool comesTrue(const std::atomic<bool>& done) {
  for (const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       !done && std::chrono::steady_clock::now() < guard;)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done;
}

// A picture given to an encoder while an interactive render is under way (a
// look pressed while an import makes its proxies) is coded once that render
// has ended, so that the frame has the cores meanwhile; it is coded as any
// other.
std::atomic<bool> heldFrameReleased{false};
std::atomic<bool> heldFrameBegun{false};
TEST(KeptHEVCEncoders, APictureIsCodedOnceTheInteractiveRenderUnderWayHasEnded) {
  static const ColorKernelRef held =
      heldFrameKernel("heldUntilReleasedForEncoderTests", heldFrameBegun, heldFrameReleased);
  heldFrameReleased = false;
  heldFrameBegun = false;
  const KeptEncoderPicture picture{.width = 96, .height = 64, .seed = 4};
  const std::vector<std::uint8_t> expected = reference(picture, kProxySettings, 80);
  // No bound on the wait here: the order is the point, on a busy machine too.
  const auto bound = detail::setLongestBackgroundWait(std::chrono::hours(1));
  ImageContext::Options options;
  options.interactive = true;
  options.workingFormat = PixelFormat::rgbaf;
  const ImageContext frame(options);
  std::thread frameThread([&] {
    Bitmap pixels(PixelFormat::rgbaf, 16, 16);
    frame.render(held->apply(testing::noiseImage(16, 16, 3), {}), Rect{0, 0, 16, 16}, pixels.mutableView());
  });
  while (!heldFrameBegun) std::this_thread::yield();
  const int waitingBefore = detail::backgroundRendersWaiting();
  std::atomic<bool> coded{false};
  Encoded encoded;
  std::thread coder([&] {
    encoded = encodeWith(true, picture, kProxySettings);
    coded = true;
  });
  while (detail::backgroundRendersWaiting() == waitingBefore && !coded) std::this_thread::yield();
  EXPECT_FALSE(coded.load()) << "the picture was coded while the interactive render was under way";
  heldFrameReleased = true;
  frameThread.join();
  coder.join();
  detail::setLongestBackgroundWait(bound);
  ASSERT_EQ(encoded.code, heif_error_Ok) << encoded.message;
  EXPECT_EQ(encoded.bytes, expected);
}

// While interactive renders follow one another (the frames of a drag), a
// picture is coded only once they pause: not in the gap between two of
// them, and only after the last has been over for the pause's 50 ms. A
// picture somebody waits for (coded within an AwaitedWork) is coded once
// the frames in flight at its arrival have ended, while the next is under
// way. Through renders that never pause it is coded after the longest wait.
std::atomic<bool> firstFrameReleased{false}, secondFrameReleased{false};
std::atomic<bool> firstFrameBegun{false}, secondFrameBegun{false};
TEST(KeptHEVCEncoders, APictureIsCodedOnceTheInteractiveRendersPause) {
  static const ColorKernelRef first =
      heldFrameKernel("firstFrameHeldForEncoderTests", firstFrameBegun, firstFrameReleased);
  static const ColorKernelRef second =
      heldFrameKernel("secondFrameHeldForEncoderTests", secondFrameBegun, secondFrameReleased);
  const KeptEncoderPicture picture{.width = 96, .height = 64, .seed = 5};
  const std::vector<std::uint8_t> expected = reference(picture, kProxySettings, 80);
  ImageContext::Options options;
  options.interactive = true;
  options.workingFormat = PixelFormat::rgbaf;
  const ImageContext frames(options);
  const auto render = [&](const ColorKernelRef& kernel) {
    Bitmap pixels(PixelFormat::rgbaf, 16, 16);
    frames.render(kernel->apply(testing::noiseImage(16, 16, 3), {}), Rect{0, 0, 16, 16}, pixels.mutableView());
  };
  using Clock = std::chrono::steady_clock;
  for (const bool awaited : {false, true}) {
    SCOPED_TRACE(awaited ? "awaited" : "in the background");
    firstFrameReleased = secondFrameReleased = false;
    firstFrameBegun = secondFrameBegun = false;
    // No bound on the wait here: the order is the point, on a busy machine too.
    const auto bound = detail::setLongestBackgroundWait(std::chrono::hours(1));
    std::thread firstFrame([&] { render(first); });
    while (!firstFrameBegun) std::this_thread::yield();
    const int waitingBefore = detail::backgroundRendersWaiting();
    std::atomic<bool> coded{false};
    Encoded encoded;
    Clock::time_point codedAt;
    std::thread coder([&] {
      std::optional<AwaitedWork> awaitedWork;
      if (awaited) awaitedWork.emplace();
      encoded = encodeWith(true, picture, kProxySettings);
      codedAt = Clock::now();
      coded = true;
    });
    while (detail::backgroundRendersWaiting() == waitingBefore && !coded) std::this_thread::yield();
    EXPECT_FALSE(coded.load()) << "the picture was coded while the first frame was under way";
    // The next frame begins before the first ends, as a drag's do.
    std::thread secondFrame([&] { render(second); });
    while (!secondFrameBegun) std::this_thread::yield();
    firstFrameReleased = true;
    firstFrame.join();
    if (awaited) {
      EXPECT_TRUE(comesTrue(coded)) << "the awaited picture waited for the next frame";
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      EXPECT_FALSE(coded.load()) << "the picture was coded while the next frame was under way";
    }
    const auto released = Clock::now();
    secondFrameReleased = true;
    secondFrame.join();
    coder.join();
    detail::setLongestBackgroundWait(bound);
    if (!awaited) EXPECT_GE(codedAt - released, std::chrono::milliseconds(50));
    ASSERT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    EXPECT_EQ(encoded.bytes, expected);
  }
  {
    firstFrameReleased = false;
    firstFrameBegun = false;
    const auto bound = detail::setLongestBackgroundWait(std::chrono::milliseconds(100));
    std::thread frame([&] { render(first); });
    while (!firstFrameBegun) std::this_thread::yield();
    std::atomic<bool> coded{false};
    Encoded encoded;
    std::thread coder([&] {
      encoded = encodeWith(true, picture, kProxySettings);
      coded = true;
    });
    EXPECT_TRUE(comesTrue(coded)) << "the picture waited past the longest wait";
    firstFrameReleased = true;
    frame.join();
    coder.join();
    detail::setLongestBackgroundWait(bound);
    ASSERT_EQ(encoded.code, heif_error_Ok) << encoded.message;
    EXPECT_EQ(encoded.bytes, expected);
  }
}

// After a picture, an encoder is kept for the next one of its size and
// settings only: a picture that differs in anything x265 is opened with
// gets an encoder of its own, and comes out as libheif's encoder writes it.
// A setting the kept encoder cannot code (another chroma) is refused, not
// dropped.
TEST(KeptHEVCEncoders, APictureOfOtherSizeOrSettingsNeverTakesAnotherPicturesEncoder) {
  const KeptEncoderPicture first{.width = 64, .height = 64, .seed = 1};
  struct Case {
    const char* change;
    KeptEncoderPicture picture;
    EncoderSettings settings = kProxySettings;
    int quality = 80;
    bool lowered = false;
    bool reused = false;
  };
  const Case cases[] = {
      {"none, another texture", {.width = 64, .height = 64, .seed = 2}, kProxySettings, 80, false, true},
      // Of the same coded size (libheif pads it to 64), but a smaller coding
      // tree unit.
      {"a column fewer", {.width = 63, .height = 64, .seed = 2}},
      {"two rows fewer", {.width = 64, .height = 62, .seed = 2}},
      {"wider", {.width = 96, .height = 64, .seed = 2}},
      {"8 bits", {.width = 64, .height = 64, .depth = 8, .seed = 2}},
      {"limited range", {.width = 64, .height = 64, .seed = 2, .fullRange = false}},
      {"no colour named", {.width = 64, .height = 64, .seed = 2, .named = false}},
      {"quality", {.width = 64, .height = 64, .seed = 2}, kProxySettings, 60},
      {"preset", {.width = 64, .height = 64, .seed = 2}, withSetting(kProxySettings, "preset", "superfast")},
      {"an x265 setting", {.width = 64, .height = 64, .seed = 2}, withSetting(kProxySettings, "x265:rd", "2")},
      {"a lowered niceness", {.width = 64, .height = 64, .seed = 2}, kProxySettings, 80, true},
  };
  // Tests run at the background niceness already lower no thread further.
  const bool canLower = ::getpriority(PRIO_PROCESS, 0) < kBackgroundThreadNiceness;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("changed: ") + c.change);
    if (c.lowered && !canLower) continue;
    closeIdleHEVCEncoders();
    ASSERT_EQ(encodeWith(true, first, kProxySettings).code, heif_error_Ok);
    ASSERT_EQ(keptHEVCEncoderCounts().idle, 1);
    const std::vector<std::uint8_t> expected = reference(c.picture, c.settings, c.quality);
    const int opened = keptHEVCEncoderCounts().opened;
    Encoded kept;
    std::thread coder([&] {
      if (c.lowered) ASSERT_TRUE(lowerThreadPriority());
      kept = encodeWith(true, c.picture, c.settings, c.quality);
    });
    coder.join();
    ASSERT_EQ(kept.code, heif_error_Ok) << kept.message;
    EXPECT_TRUE(kept.bytes == expected);
    EXPECT_EQ(keptHEVCEncoderCounts().opened - opened, c.reused ? 0 : 1);
    EXPECT_EQ(keptHEVCEncoderCounts().idle, c.reused ? 1 : 2);
  }
  const Encoded other = encodeWith(true, first, withSetting(kProxySettings, "chroma", "444"));
  EXPECT_NE(other.code, heif_error_Ok);
  EXPECT_EQ(encodeWith(false, first, withSetting(kProxySettings, "chroma", "444")).code, heif_error_Ok);
  closeIdleHEVCEncoders();
}

// An encoder is opened for a picture alone, and closed after it, where x265
// codes part of what it pads the picture with as its memory held it (a
// side padded to its least coding unit past the next multiple of 16: no
// two encoders code such a picture alike), and for a picture of a quarter
// of a megapixel or more; one just below is kept. Each decodes to its
// picture.
TEST(KeptHEVCEncoders, PicturesX265PadsFromItsMemoryAndLargePicturesGetAnEncoderOfTheirOwn) {
  closeIdleHEVCEncoders();
  struct Case {
    KeptEncoderPicture picture;
    bool kept;
  };
  const Case cases[] = {
      {{.width = 200, .height = 144, .depth = 8, .seed = 1}, false},  // 200 padded to 224
      {{.width = 320, .height = 166, .seed = 2}, false},              // 166 padded to 192
      {{.width = 512, .height = 512, .seed = 3}, false},
      {{.width = 511, .height = 511, .seed = 3}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width) + " x " + std::to_string(c.picture.height));
    for (int run = 0; run < 2; ++run) {
      const auto before = keptHEVCEncoderCounts();
      const Encoded kept = encodeWith(true, c.picture, kProxySettings);
      ASSERT_EQ(kept.code, heif_error_Ok) << kept.message;
      const auto after = keptHEVCEncoderCounts();
      EXPECT_EQ(after.opened - before.opened, c.kept && run > 0 ? 0 : 1);
      EXPECT_EQ(after.idle, before.idle + (c.kept && run == 0 ? 1 : 0));
      EXPECT_GT(lumaPSNR(c.picture, decode(kept.bytes)), 30);
    }
  }
  closeIdleHEVCEncoders();
}

// Pictures coded at once on several threads each take an encoder no other
// thread codes with: every one comes out as libheif's encoder writes it.
TEST(KeptHEVCEncoders, PicturesCodedAtOnceNeverShareAnEncoder) {
  closeIdleHEVCEncoders();
  const KeptEncoderPicture pictures[] = {{.width = 160, .height = 96, .seed = 1},
                                         {.width = 160, .height = 96, .seed = 2},
                                         {.width = 96, .height = 160, .seed = 3},
                                         {.width = 96, .height = 160, .flat = true}};
  std::vector<std::vector<std::uint8_t>> references;
  for (const auto& picture : pictures) references.push_back(reference(picture, kProxySettings, 80));
  constexpr int kThreads = 8;
  constexpr int kPicturesEach = 16;
  std::atomic<int> wrong{0}, failed{0};
  std::vector<std::thread> coders;
  for (int t = 0; t < kThreads; ++t) {
    coders.emplace_back([&, t] {
      for (int i = 0; i < kPicturesEach; ++i) {
        const std::size_t which = static_cast<std::size_t>(t + i) % std::size(pictures);
        const Encoded kept = encodeWith(true, pictures[which], kProxySettings);
        if (kept.code != heif_error_Ok) ++failed;
        if (kept.bytes != references[which]) ++wrong;
      }
    });
  }
  for (auto& coder : coders) coder.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(wrong.load(), 0);
  const auto counts = keptHEVCEncoderCounts();
  EXPECT_LE(counts.idle, kIdleEncodersKept);
  EXPECT_EQ(counts.recoded, 0);
  closeIdleHEVCEncoders();
}

// Of the idle encoders the newest are kept, at most kIdleEncodersKept: the
// oldest is closed for a picture of another size, a picture of one of the
// newest takes its encoder.
TEST(KeptHEVCEncoders, AtMostTheNewestIdleEncodersAreKept) {
  closeIdleHEVCEncoders();
  const auto opensFor = [](const KeptEncoderPicture& picture) {
    const int before = keptHEVCEncoderCounts().opened;
    EXPECT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
    return keptHEVCEncoderCounts().opened - before;
  };
  const KeptEncoderPicture oldest{.width = 64, .height = 48};
  EXPECT_EQ(opensFor(oldest), 1);
  for (int size = 0; size < kIdleEncodersKept; ++size) opensFor({.width = 80 + 16 * size, .height = 48});
  EXPECT_EQ(keptHEVCEncoderCounts().idle, kIdleEncodersKept);
  EXPECT_EQ(opensFor({.width = 80 + 16 * (kIdleEncodersKept - 1), .height = 48}), 0);
  EXPECT_EQ(opensFor({.width = 80, .height = 48}), 0);
  EXPECT_EQ(opensFor(oldest), 1);
  EXPECT_EQ(keptHEVCEncoderCounts().idle, kIdleEncodersKept);
  closeIdleHEVCEncoders();
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 0);
}

// A kept encoder holds its frame thread while it waits for a picture, and
// lets it go once it has been idle for its lifetime; the thread that closes
// encoders waits for more a while, and `closeIdleHEVCEncoders` closes the
// idle ones and ends it at once: no thread is left behind.
TEST(KeptHEVCEncoders, AnIdleEncoderIsClosedAfterItsLifetimeAndLeavesNoThreadBehind) {
  closeIdleHEVCEncoders();
  const KeptEncoderPicture picture{.width = 64, .height = 48};
  const int threadsBefore = threadsOfTheProcess();
  // Before the encode: its encoder's lifetime begins within it.
  const auto encoding = std::chrono::steady_clock::now();
  ASSERT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 1);
  EXPECT_GT(threadsOfTheProcess(), threadsBefore);  // its frame thread and the closing one
  EXPECT_TRUE(eventually([] { return keptHEVCEncoderCounts().idle == 0; }, kIdleEncoderLifetime * 5));
  EXPECT_GE(std::chrono::steady_clock::now() - encoding, kIdleEncoderLifetime);
  EXPECT_TRUE(eventually([&] { return threadsOfTheProcess() <= threadsBefore + 1; }));

  ASSERT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 1);
  closeIdleHEVCEncoders();
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 0);
  // A joined thread leaves /proc a moment after its join returns.
  EXPECT_TRUE(eventually([&] { return threadsOfTheProcess() <= threadsBefore; }));
}

// The closing of idle encoders serves the whole process: it holds nothing
// of the work whose encoder it waits to close (that work's task-locals, a
// project's dependencies among them), which goes as soon as its encode is
// over while the encoder stays idle.
TEST(KeptHEVCEncoders, TheClosingOfAnIdleEncoderHoldsNothingOfTheWorkThatGaveItBack) {
  closeIdleHEVCEncoders();
  const KeptEncoderPicture picture{.width = 64, .height = 48};
  auto work = std::make_shared<int>(1);
  const std::weak_ptr<int> watched = work;
  {
    const TaskLocal<std::shared_ptr<int>>::Binding bound(workOfTheEncode, std::move(work));
    ASSERT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
  }
  ASSERT_EQ(keptHEVCEncoderCounts().idle, 1) << "the encoder is closed already";
  EXPECT_TRUE(watched.expired()) << "the closing holds the task-locals of the work that gave its encoder back";
  closeIdleHEVCEncoders();
}

// Opening an encoder whose thread the system refuses fails with an error
// that says so; the encoder kept from the next attempt codes the next
// picture of its size without a thread.
TEST(KeptHEVCEncoders, ARefusedThreadFailsTheOpeningAndAKeptEncoderNeedsNone) {
  closeIdleHEVCEncoders();
  const KeptEncoderPicture picture{.width = 64, .height = 48};
  ExpectedIssues refusal("refused to start another thread");
  {
    RefusedThreadStarts refused(1);
    const Encoded encoded = encodeWith(true, picture, kProxySettings);
    EXPECT_NE(encoded.code, heif_error_Ok);
    EXPECT_TRUE(isHEVCEncoderThreadRefusal({encoded.code, heif_suberror_Unspecified, encoded.message.c_str()}))
        << encoded.message;
    EXPECT_EQ(refused.refused(), 1);
  }
  ASSERT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
  {
    RefusedThreadStarts refused(1);
    EXPECT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
    EXPECT_EQ(refused.refused(), 0);
  }
  EXPECT_EQ(refusal.matched(), 1);
  EXPECT_FALSE(isHEVCEncoderThreadRefusal({heif_error_Encoder_plugin_error, heif_suberror_Unspecified, "other"}));
  closeIdleHEVCEncoders();
}

}  // namespace
}  // namespace pelora
