// Each reader against the writers of its kind: sound files that Debian's
// encoders write in the layouts they offer, each decoded by Pelora and by
// its kind's own reference decoder, the two compared pixel by pixel within
// a tolerance. A row is a layout: the command that writes it from a source
// PNG, the command of the reference decoder that makes a PNG of it, and how
// far the two decodes may differ. A guard added to a reader is tried on
// this table: every sound layout is read, none is called damaged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// One layout of a kind, and how it is made and checked. In the commands
// {source} is the source PNG, {file} the file written and {reference} the
// reference decoder's PNG.
struct WriterLayout {
  std::string layout;
  std::string source;  // the name of a source picture (`sourcePictures`)
  std::string write;
  std::string reference;
  // Applied to the written file after the encoder, for a layout no Debian
  // encoder writes (an AVIF's alpha in limited range).
  std::function<void(const fs::path&)> amend{};
  // The largest root mean square and the largest single difference of a
  // channel, in levels of 8-bit sRGB.
  double rms = 1.0;
  double largest = 8.0;
};

// The source pictures, 256 × 128 (a 2 × 2 grid of 128 × 64 tiles): smooth
// ramps of each channel, so that chroma subsampling costs little, 8- and
// 16-bit, with and without a ramp of alpha.
void writeSources(const fs::path& folder) {
  constexpr int width = 256, height = 128;
  for (const bool alpha : {false, true}) {
    for (const int depth : {8, 16}) {
      std::vector<double> samples;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          samples.push_back(0.1 + 0.8 * x / (width - 1));
          samples.push_back(0.1 + 0.8 * y / (height - 1));
          samples.push_back(0.9 - 0.7 * (x + y) / (width + height - 2));
          if (alpha) samples.push_back(x < width / 4 ? 0.0 : (x - width / 4.0) / (width * 0.75 - 1));
        }
      testing::writePNG(folder / ((alpha ? "rgba" : "rgb") + std::to_string(depth) + ".png"),
                        {.width = width, .height = height, .bitDepth = depth, .gray = false, .alpha = alpha,
                         .samples = samples});
    }
  }
}

std::string replaced(std::string command, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = command.find(key)) != std::string::npos;) command.replace(at, key.size(), "'" + value + "'");
  return command;
}

// The picture in sRGB as 32-bit floats, premultiplied, top row first.
Bitmap sRGBPixels(const ImagePtr& image) {
  const ImageContext context;
  return context.createBitmap(image, image->extent(), PixelFormat::rgbaf, ColorProfile::named(NamedColorSpace::sRGB));
}

struct Difference {
  double rms = 0, largest = 0;
};

Difference compare(const Bitmap& a, const Bitmap& b) {
  Difference difference;
  double squares = 0;
  std::size_t count = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* left = reinterpret_cast<const float*>(a.view().row(y));
    const auto* right = reinterpret_cast<const float*>(b.view().row(y));
    for (int i = 0; i < a.width() * 4; ++i) {
      const double d = std::abs(double(left[i]) - double(right[i])) * 255;
      squares += d * d;
      difference.largest = std::max(difference.largest, d);
      ++count;
    }
  }
  difference.rms = std::sqrt(squares / double(count));
  return difference;
}

// Whether the programs are on the PATH.
bool present(std::initializer_list<const char*> programs) {
  return std::all_of(programs.begin(), programs.end(), [](const char* program) {
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
  });
}

void checkLayouts(const std::vector<WriterLayout>& rows) {
  testing::TemporaryDirectory folder;
  writeSources(folder.path());
  for (const WriterLayout& row : rows) {
    SCOPED_TRACE(row.layout);
    const fs::path file = folder.path() / "written", reference = folder.path() / "reference.png";
    fs::remove(file);
    fs::remove(reference);
    const std::string write = replaced(replaced(row.write, "{source}", (folder.path() / row.source).string()), "{file}",
                                       file.string());
    if (std::system((write + " >/dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << "the encoder failed: " << write;
      continue;
    }
    if (row.amend) row.amend(file);
    const std::string decode = replaced(replaced(row.reference, "{file}", file.string()), "{reference}",
                                        reference.string());
    if (std::system((decode + " >/dev/null 2>&1").c_str()) != 0) {
      ADD_FAILURE() << "the reference decoder failed: " << decode;
      continue;
    }
    ImagePtr ours, theirs;
    try {
      ours = readImageFileOrThrow(file);
    } catch (const std::exception& error) {
      ADD_FAILURE() << "Pelora did not read it: " << error.what();
      continue;
    }
    theirs = readImageFileOrThrow(reference);
    if (ours->extent() != theirs->extent()) {
      ADD_FAILURE() << "Pelora's picture is " << ours->extent().width << " × " << ours->extent().height
                    << ", the reference's " << theirs->extent().width << " × " << theirs->extent().height;
      continue;
    }
    const Difference difference = compare(sRGBPixels(ours), sRGBPixels(theirs));
    EXPECT_LE(difference.rms, row.rms) << "largest " << difference.largest;
    EXPECT_LE(difference.largest, row.largest) << "rms " << difference.rms;
  }
}

// libheif's heif-enc (x265 and libaom) and libavif's avifenc: 8, 10 and 12
// bits, 4:2:0 and 4:4:4, alpha in full and limited range, grids, and the
// container's rotation and mirroring; against heif-convert for HEVC and
// avifdec for AV1 (heif-convert where avifdec leaves the rotation and the
// mirroring to its caller).
TEST(EncoderLayouts, HEIFAndAVIFFilesOfDebiansEncodersAreReadAsTheirReferenceDecodersReadThem) {
  if (!present({"heif-enc", "heif-convert", "avifenc", "avifdec"}))
    GTEST_SKIP() << "libheif-examples and libavif-bin are not installed (scripts/setup)";
  const std::string heifConvert = "heif-convert {file} {reference}";
  const std::string avifdec = "avifdec {file} {reference}";
  const std::string avifdec16 = "avifdec -d 16 {file} {reference}";
  const auto heifEnc = [](const std::string& options) { return "heif-enc -q 90 " + options + " -o {file} {source}"; };
  const auto avifenc = [](const std::string& options) { return "avifenc -s 8 --min 4 --max 12 " + options + " {source} -o {file}"; };
  const std::vector<WriterLayout> rows = {
      {"heif-enc, 8-bit 4:2:0", "rgb8.png", heifEnc(""), heifConvert},
      {"heif-enc, 8-bit 4:4:4", "rgb8.png", heifEnc("-p chroma=444"), heifConvert},
      {"heif-enc, 10-bit 4:2:0", "rgb16.png", heifEnc("-b 10"), heifConvert},
      {"heif-enc, 12-bit 4:4:4", "rgb16.png", heifEnc("-b 12 -p chroma=444"), heifConvert},
      {"heif-enc, 8-bit with alpha", "rgba8.png", heifEnc(""), heifConvert},
      {"heif-enc, 10-bit with alpha", "rgba16.png", heifEnc("-b 10"), heifConvert},
      {"heif-enc, lossless 4:4:4 RGB", "rgb8.png", heifEnc("-L -p chroma=444 --matrix_coefficients=0"), heifConvert},
      {"heif-enc AVIF, 8-bit 4:2:0", "rgb8.png", heifEnc("-A"), avifdec},
      // heif-enc's deeper AVIF ends in libaom's assertion (libheif 1.15).
      {"heif-enc AVIF, 8-bit 4:4:4", "rgb8.png", heifEnc("-A -p chroma=444"), avifdec},
      {"heif-enc AVIF, 8-bit with alpha", "rgba8.png", heifEnc("-A"), avifdec},
      {"avifenc, 8-bit 4:2:0", "rgb8.png", avifenc("-d 8 -y 420"), avifdec},
      {"avifenc, 8-bit 4:4:4", "rgb8.png", avifenc("-d 8 -y 444"), avifdec},
      {"avifenc, 8-bit 4:2:0 limited range", "rgb8.png", avifenc("-d 8 -y 420 -r limited"), avifdec},
      {"avifenc, 10-bit 4:2:0", "rgb16.png", avifenc("-d 10 -y 420"), avifdec16},
      {"avifenc, 12-bit 4:4:4", "rgb16.png", avifenc("-d 12 -y 444"), avifdec16},
      // libavif and libheif turn grey into RGB a little apart.
      {"avifenc, monochrome", "rgb8.png", avifenc("-d 8 -y 400"), avifdec, {}, 1.5},
      {"avifenc, 8-bit alpha in full range", "rgba8.png", avifenc("-d 8 -y 444"), avifdec},
      {"avifenc, 10-bit alpha in full range", "rgba16.png", avifenc("-d 10 -y 420"), avifdec16},
      {"avifenc, 8-bit alpha in limited range", "rgba8.png", avifenc("-d 8 -y 444"), avifdec,
       testing::markAVIFAlphaLimited},
      {"avifenc, 10-bit alpha in limited range", "rgba16.png", avifenc("-d 10 -y 444"), avifdec16,
       testing::markAVIFAlphaLimited},
      {"avifenc, a 2 × 2 grid", "rgb8.png", avifenc("-d 8 -y 444 --grid 2x2"), avifdec},
      {"avifenc, a 2 × 2 grid with alpha", "rgba8.png", avifenc("-d 8 -y 444 --grid 2x2"), avifdec},
      {"avifenc, a 2 × 2 grid with alpha in limited range", "rgba8.png", avifenc("-d 8 -y 444 --grid 2x2"), avifdec,
       testing::markAVIFAlphaLimited},
      {"avifenc, turned a quarter (irot 1)", "rgb8.png", avifenc("-d 8 -y 444 --irot 1"), heifConvert},
      {"avifenc, turned three quarters (irot 3)", "rgb8.png", avifenc("-d 8 -y 444 --irot 3"), heifConvert},
      {"avifenc, mirrored top to bottom (imir 0)", "rgb8.png", avifenc("-d 8 -y 444 --imir 0"), heifConvert},
      {"avifenc, mirrored left to right (imir 1)", "rgb8.png", avifenc("-d 8 -y 444 --imir 1"), heifConvert},
      {"avifenc, turned and mirrored", "rgb8.png", avifenc("-d 8 -y 444 --irot 1 --imir 1"), heifConvert},
  };
  checkLayouts(rows);
}

}  // namespace
}  // namespace pelora
