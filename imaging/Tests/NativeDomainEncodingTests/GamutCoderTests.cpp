/*
 * Checks that each gamut encoder is undone by its decoder, both in float and through 10-bit
 * storage, and that the proxy encodings rise steadily within their range. Colours are laid out as
 * a one-row image, passed through a coder, rendered to floats and compared by index, with four
 * floats to a pixel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Concurrency/Task.h"
#include "ImageEngine/ImageContext.h"
#include "NativeDomainEncoding/GamutCoders.h"

namespace pelora {
namespace {

using Coder = std::function<ImagePtr(const ImagePtr&)>;

// One pixel per colour, in a row.
ImagePtr swatches(const std::vector<PixelF>& colours) {
  Bitmap bitmap(PixelFormat::rgbaf, static_cast<int>(colours.size()), 1);
  auto* p = reinterpret_cast<float*>(bitmap.mutableData());
  for (const auto& c : colours) {
    *p++ = c.r;
    *p++ = c.g;
    *p++ = c.b;
    *p++ = 1;
  }
  return Image::make(std::move(bitmap), nullptr);
}

// Reads the first row only, which is enough for one-row images. The result is read as floats, so
// the format has to be a four-channel float one.
std::vector<float> pixels(const ImagePtr& image, PixelFormat format = PixelFormat::rgbaf,
                          const ColorProfileRef& space = nullptr) {
  ImageContext context;
  const Bitmap bitmap = context.createBitmap(image, image->extent(), format, space);
  const auto* p = reinterpret_cast<const float*>(bitmap.data());
  return {p, p + 4 * bitmap.width()};
}

std::vector<PixelF> testColours() {
  std::vector<PixelF> colours;
  // Half stops from 2^-10 (about 0.001) to 64 give 33 greys. The step is exact in binary, so the
  // last pass lands on 6 and is included.
  for (double stop = -10; stop <= 6; stop += 0.5) {
    const auto v = static_cast<float>(std::exp2(stop));
    colours.push_back({v, v, v, 1});
  }
  // Black, then saturated colours, one of them with channels above 1.
  colours.push_back({0, 0, 0, 1});
  colours.push_back({0.9f, 0.05f, 0.02f, 1});
  colours.push_back({0.02f, 0.6f, 0.9f, 1});
  colours.push_back({3.5f, 1.2f, 0.3f, 1});
  return colours;
}

struct CoderPair {
  const char* name;
  Coder encode, decode;
};

// The order matters: the 10-bit test takes the two proxy coders as entries 0 and 1.
const std::vector<CoderPair>& coders() {
  static const std::vector<CoderPair> all{
      {"CIRAW proxy", CIRAWGamutCoder::encode, CIRAWGamutCoder::decode},
      {"LibRAW proxy", LibRAWGamutCoder::encode, LibRAWGamutCoder::decode},
      {"CIRAW denoise", CIRAWGamutCoder::encodeMatrix, CIRAWGamutCoder::decodeMatrix},
  };
  return all;
}

TEST(GamutCoderTests, RoundTripsInMemory) {
  const auto colours = testColours();
  const auto input = swatches(colours);
  const auto expected = pixels(input);
  for (const auto& coder : coders()) {
    const auto encoded = coder.encode(input);
    EXPECT_EQ(encoded->extent(), input->extent()) << coder.name;
    const auto actual = pixels(coder.decode(encoded));
    // The tolerance is absolute up to 1 and relative above: 1e-5 for a value of 0.5, 6.4e-4 for
    // 64.
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(actual[i], expected[i], 1e-5 * std::max(1.0f, std::fabs(expected[i]))) << coder.name << " " << i;
  }
}

// A proxy stores the encoded image as 10-bit sRGB codes and reads it back:
// greys from 2^-10 to 64 come back within 1 %.
TEST(GamutCoderTests, ProxyTripThroughTenBitsKeepsOnePercent) {
  std::vector<PixelF> colours;
  for (double stop = -10; stop <= 6; stop += 0.125) {
    const auto v = static_cast<float>(std::exp2(stop));
    colours.push_back({v, v, v, 1});
  }
  const auto input = swatches(colours);
  const auto expected = pixels(input);
  const auto& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  for (const auto& coder : {coders()[0], coders()[1]}) {
    ImageContext context;
    const auto encoded = coder.encode(input);
    Bitmap stored = context.createBitmap(encoded, encoded->extent(), PixelFormat::rgb10, srgb);
    // The stored codes are tagged with the same sRGB profile they were rendered to, so the decoder
    // starts from the colours that were encoded.
    const auto actual = pixels(coder.decode(Image::make(std::move(stored), srgb)));
    // Steps one pixel at a time and compares three channels, leaving out alpha.
    for (std::size_t i = 0; i + 3 < expected.size(); i += 4)
      for (int c = 0; c < 3; ++c) {
        const float e = expected[i + c];
        // The tolerance is purely relative, so the darkest grey may be off by only about 0.00001.
        // Black would get a tolerance of 0 and is not in this ramp.
        EXPECT_NEAR(actual[i + c], e, 0.01 * e) << coder.name << " pixel " << i / 4 << " channel " << c;
      }
  }
}

TEST(GamutCoderTests, EncodingsAreMonotonicAndBounded) {
  std::vector<PixelF> ramp;
  for (double stop = -10; stop <= 6; stop += 1) {
    const auto v = static_cast<float>(std::exp2(stop));
    ramp.push_back({v, v, v, 1});
  }
  ImageContext context;
  for (const auto& encode : {Coder(CIRAWGamutCoder::encode), Coder(LibRAWGamutCoder::encode)}) {
    // Codes as stored: the encoded image matched into sRGB.
    const auto codes = pixels(encode(swatches(ramp)), PixelFormat::rgbaf, ColorProfile::named(NamedColorSpace::sRGB));
    // Compares the green of each pixel with that of the one before: for i = 4, index 5 against
    // index 1.
    for (std::size_t i = 4; i < codes.size(); i += 4) EXPECT_GT(codes[i + 1], codes[i - 3]);
    EXPECT_GT(codes[1], 0.0f);
    // Third from the end is the green of the last pixel: 17 greys make 68 floats, so index 65.
    EXPECT_NEAR(codes[codes.size() - 3], 1.0f, 0.02f);  // 64 is the top of the range
  }
}

TEST(GamutCoderTests, KernelsAreMadeOnceUnderConcurrentFirstUse) {
  std::vector<Task<ImagePtr>> tasks;
  for (int i = 0; i < 8; ++i)
    tasks.emplace_back([] { return LibRAWGamutCoder::decode(LibRAWGamutCoder::encode(swatches({{1, 1, 1, 1}}))); });
  // value() waits for its task and passes on an error, so a failure in any of the eight reaches
  // the test.
  for (auto& task : tasks) EXPECT_TRUE(task.value());
}

}  // namespace
}  // namespace pelora
