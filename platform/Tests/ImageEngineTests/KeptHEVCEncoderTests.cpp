// The HEVC encoder whose x265 encoders are kept between pictures, against
// libheif's own x265 encoder with the same settings.
#include <gtest/gtest.h>
#include <libheif/heif.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Concurrency/Threads.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// A Y'CbCr 4:2:0 picture of `depth` bits: flat, or a texture of ramps, a
// pattern of every scale the coding trees split on and noise, whose colours
// stay within RGB (libheif decodes through RGB).
struct KeptEncoderPicture {
  int width = 0, height = 0, depth = 10;
  bool flat = false;
  int seed = 0;
};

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
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
  nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
  nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
  nclx->full_range_flag = 1;
  heif_image_set_nclx_color_profile(image.get(), nclx);
  heif_nclx_color_profile_free(nclx);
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

struct Encoded {
  heif_error_code code = heif_error_Ok;
  std::string message;
  std::vector<std::uint8_t> bytes;
};

// `picture` written as a HEIF file by the kept encoder or by libheif's.
Encoded encodeWith(bool kept, const KeptEncoderPicture& picture, const EncoderSettings& settings, int quality = 80) {
  std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* raw = nullptr;
  const heif_error got = kept ? getKeptHEVCEncoder(context.get(), &raw)
                              : heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &raw);
  if (got.code != heif_error_Ok) return {got.code, got.message, {}};
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(raw, heif_encoder_release);
  heif_encoder_set_lossy_quality(encoder.get(), quality);
  for (const auto& [name, value] : settings) heif_encoder_set_parameter(encoder.get(), name.c_str(), value.c_str());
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

int threadsOfTheProcess() {
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// The peak signal to noise ratio of the decoded luma against the picture's.
double lumaPSNR(const KeptEncoderPicture& picture, const Decoded& decoded) {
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

// Each picture decodes as libheif's encoder codes it, and its file is as
// long, whether its encoder was opened for it or kept from pictures before
// (of its own size, after pictures of others): textured and flat pictures
// (a picture whose complexity x265 measures as nothing), 8 and 10 bits, one
// libheif pads to its least size, with the settings of a small proxy and
// with libheif's own. A picture whose lookahead x265 pads with what its
// memory held before (a side not a multiple of 16) is coded differently
// from run to run by either encoder: the kept one's is as close to the
// picture as libheif's.
TEST(KeptHEVCEncoders, CodeEachPictureAsLibheifsEncoderDoes) {
  closeIdleHEVCEncoders();
  struct Case {
    KeptEncoderPicture picture;
    const EncoderSettings* settings;
    bool exact = true;
  };
  const Case cases[] = {
      {{.width = 320, .height = 240, .depth = 10}, &kProxySettings},
      {{.width = 320, .height = 240, .depth = 10, .flat = true}, &kProxySettings},
      {{.width = 320, .height = 240, .depth = 10, .seed = 3}, &kProxySettings},
      {{.width = 208, .height = 144, .depth = 8, .seed = 1}, &kProxySettings},
      {{.width = 40, .height = 24, .depth = 10, .seed = 2}, &kTinyProxySettings},
      {{.width = 96, .height = 64, .depth = 10, .seed = 4}, &kDefaultSettings},
      {{.width = 200, .height = 150, .depth = 10, .seed = 5}, &kProxySettings, false},
  };
  std::vector<Decoded> references;
  std::vector<std::size_t> sizes;
  // The lowest and highest luma PSNR of libheif's codings of a picture it
  // codes differently from run to run.
  std::vector<std::pair<double, double>> spreads;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture.width) + " x " + std::to_string(c.picture.height));
    const Encoded reference = encodeWith(false, c.picture, *c.settings);
    ASSERT_EQ(reference.code, heif_error_Ok) << reference.message;
    references.push_back(decode(reference.bytes));
    ASSERT_EQ(references.back().width, c.picture.width);
    sizes.push_back(reference.bytes.size());
    auto& spread = spreads.emplace_back(lumaPSNR(c.picture, references.back()), lumaPSNR(c.picture, references.back()));
    for (int run = 0; run < (c.exact ? 0 : 4); ++run) {
      const double psnr = lumaPSNR(c.picture, decode(encodeWith(false, c.picture, *c.settings).bytes));
      spread = {std::min(spread.first, psnr), std::max(spread.second, psnr)};
    }
  }
  const auto before = keptHEVCEncoderCounts();
  // Each case three times, the cases in turn.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(cases); ++i) {
      SCOPED_TRACE("round " + std::to_string(round) + ", case " + std::to_string(i));
      const Encoded kept = encodeWith(true, cases[i].picture, *cases[i].settings);
      ASSERT_EQ(kept.code, heif_error_Ok) << kept.message;
      const Decoded decoded = decode(kept.bytes);
      if (cases[i].exact) {
        EXPECT_EQ(kept.bytes.size(), sizes[i]);
        EXPECT_TRUE(decoded == references[i]);
      } else {
        const double psnr = lumaPSNR(cases[i].picture, decoded);
        EXPECT_GE(psnr, spreads[i].first - 0.05);
        EXPECT_LE(psnr, spreads[i].second + 0.05);
      }
    }
  }
  const auto after = keptHEVCEncoderCounts();
  // The three pictures of 320 × 240 share an encoder: five in all.
  EXPECT_EQ(after.opened - before.opened, 5);
  EXPECT_EQ(after.reused - before.reused, 3 * 7 - 5);
  EXPECT_EQ(after.idle, 5);
  closeIdleHEVCEncoders();
}

// An encoder is kept for the next picture of its size, settings and
// niceness, not for another; a picture of a quarter of a megapixel or more
// gets one of its own, closed after it; of the idle encoders the newest
// are kept.
TEST(KeptHEVCEncoders, AnEncoderServesPicturesOfItsSizeSettingsAndNicenessAlone) {
  closeIdleHEVCEncoders();
  const KeptEncoderPicture small{.width = 64, .height = 48};
  const auto opensFor = [](const std::function<void()>& encode) {
    const int before = keptHEVCEncoderCounts().opened;
    encode();
    return keptHEVCEncoderCounts().opened - before;
  };
  const auto encode = [](const KeptEncoderPicture& picture, int quality = 80) {
    const Encoded encoded = encodeWith(true, picture, kProxySettings, quality);
    EXPECT_EQ(encoded.code, heif_error_Ok) << encoded.message;
  };
  EXPECT_EQ(opensFor([&] { encode(small); }), 1);
  EXPECT_EQ(opensFor([&] { encode(small); }), 0);
  EXPECT_EQ(opensFor([&] { encode({.width = 64, .height = 66}); }), 1);
  EXPECT_EQ(opensFor([&] { encode(small, 60); }), 1);
  EXPECT_EQ(opensFor([&] {
              std::thread lowered([&] {
                ASSERT_TRUE(lowerThreadPriority());
                encode(small);
              });
              lowered.join();
            }),
            1);
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 4);
  const KeptEncoderPicture large{.width = 512, .height = 512};
  EXPECT_EQ(opensFor([&] { encode(large); }), 1);
  EXPECT_EQ(opensFor([&] { encode(large); }), 1);
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 4);
  // Pictures of more sizes than are kept: the oldest go.
  for (int size = 0; size < kIdleEncodersKept; ++size) encode({.width = 80 + 2 * size, .height = 48});
  EXPECT_EQ(keptHEVCEncoderCounts().idle, kIdleEncodersKept);
  EXPECT_EQ(opensFor([&] { encode({.width = 80, .height = 48}); }), 0);
  EXPECT_EQ(opensFor([&] { encode(small); }), 1);
  closeIdleHEVCEncoders();
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 0);
}

// A kept encoder holds its frame thread while it waits for a picture, and
// lets it go when it is closed: by `closeIdleHEVCEncoders`, or once it has
// been idle for its lifetime.
TEST(KeptHEVCEncoders, AnIdleEncoderAndItsThreadAreClosedAfterItsLifetime) {
  closeIdleHEVCEncoders();
  const KeptEncoderPicture picture{.width = 64, .height = 48};
  const int threadsBefore = threadsOfTheProcess();
  ASSERT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 1);
  EXPECT_GT(threadsOfTheProcess(), threadsBefore);
  closeIdleHEVCEncoders();
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 0);

  ASSERT_EQ(encodeWith(true, picture, kProxySettings).code, heif_error_Ok);
  const auto encoded = std::chrono::steady_clock::now();
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 1);
  const auto deadline = encoded + kIdleEncoderLifetime + std::chrono::seconds(10);
  while (keptHEVCEncoderCounts().idle > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(keptHEVCEncoderCounts().idle, 0);
  EXPECT_GE(std::chrono::steady_clock::now() - encoded, kIdleEncoderLifetime);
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
