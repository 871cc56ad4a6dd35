/*
 * Turns arrays of numeric samples into PNG and TIFF files through libpng and libtiff, and builds
 * ICC profiles as byte vectors through lcms2. Both image writers check the sample count and the
 * bit depth, convert samples to integer codes or floats, pack them into rows or tiles and hand
 * those to the library. writeTIFF sends palettes, YCbCr, CMYK from RGB and low-bit grey to a
 * separate strip writer; both TIFF writers share createTIFF. The profile builders all end in
 * savedProfile, which serializes the profile and closes it. The colour helpers compute Lab, sRGB
 * and ink values, two of them through a pair of lcms2 transforms built on first use.
 */
#include "ImageFileFixtures/ImageFileFixtures.h"

#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>

#include "ImageEngine/Half.h"

namespace pelora::testing {

namespace {

// Clamping comes before scaling, so out-of-range samples saturate instead of wrapping in 16 bits.
// Halves round away from zero: 0.5 with a maximum of 255 is 127.5 and becomes 128.
std::uint16_t unorm(double value, double maximum) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * maximum));
}

// The writers index the samples without further bounds checks, so this has to pass before any
// encoding loop runs.
void checkSampleCount(std::size_t given, std::size_t expected) {
  if (given != expected) throw std::runtime_error("fixture: wrong number of samples");
}

// ---------------------------------------------------------------- PNG

// Only trivial locals here: libpng's error jump skips destructors.
bool encodePNG(std::FILE* file, const PNGFixture& fixture, png_bytep* rows) {
  const double maximum = fixture.bitDepth == 16 ? 65535 : 255;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // The null test comes first because png_jmpbuf needs a live png struct. After setjmp, an error
  // inside any later libpng call lands here a second time, with a nonzero result, and takes the
  // same cleanup path.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  const int colorType = fixture.gray ? (fixture.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                     : (fixture.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  // The header fields go in before the optional chunks, and all of them must be set before
  // png_write_info, which emits the chunks that precede the image data.
  png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
               fixture.bitDepth, colorType, fixture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (fixture.gamma) png_set_gAMA(png, info, *fixture.gamma);
  if (fixture.chromaticities) {
    const auto& c = *fixture.chromaticities;
    png_set_cHRM(png, info, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
  }
  if (fixture.srgb) png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  if (fixture.transparentShade) {
    png_color_16 shade{};
    shade.gray = unorm(*fixture.transparentShade, maximum);
    png_set_tRNS(png, info, nullptr, 0, &shade);
  }
  if (!fixture.icc.empty()) {
    png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE, fixture.icc.data(),
                 static_cast<png_uint_32>(fixture.icc.size()));
  }
  png_write_info(png, info);
  // png_write_image takes the whole image at once and runs the seven Adam7 passes itself when
  // interlacing is on, so the caller prepares the same full rows in both cases.
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

// Validates the fixture, packs all samples into one buffer, builds the row pointers and only then
// creates the file, so a bad sample count or depth leaves nothing on disk.
void writePNG(const std::filesystem::path& path, const PNGFixture& fixture) {
  const int channels = (fixture.gray ? 1 : 3) + (fixture.alpha ? 1 : 0);
  // The width is widened before multiplying, so the product is formed in std::size_t and not in
  // int.
  checkSampleCount(fixture.samples.size(), static_cast<std::size_t>(fixture.width) * fixture.height * channels);
  const int bits = fixture.bitDepth;
  // PNG has 1, 2 and 4-bit samples for plain grey but not for RGB or for anything with alpha.
  if (bits < 8 && (!fixture.gray || fixture.alpha)) throw std::runtime_error("fixture: no such PNG bit depth");
  // The highest code of the depth: 1, 3, 15, 255 or 65535 for 1, 2, 4, 8 or 16 bits.
  const double maximum = (1 << bits) - 1;
  // Rows start on a byte; samples of fewer than 8 bits are packed, the
  // first in the high bits; 16-bit samples are big-endian in the file.
  const std::size_t rowBytes = (static_cast<std::size_t>(fixture.width) * channels * bits + 7) / 8;
  const std::size_t rowSamples = static_cast<std::size_t>(fixture.width) * channels;
  // The buffer starts zeroed, which the packed case relies on: it ORs samples into bytes and never
  // clears them.
  std::vector<png_byte> pixels(rowBytes * static_cast<std::size_t>(fixture.height));
  for (std::size_t i = 0; i < fixture.samples.size(); ++i) {
    const std::uint16_t v = unorm(fixture.samples[i], maximum);
    // Integer division gives the row and the remainder below the position in it. An image of zero
    // width has no samples, so the loop body never divides by zero.
    png_byte* row = pixels.data() + (i / rowSamples) * rowBytes;
    const std::size_t at = i % rowSamples;
    if (bits == 16) {
      row[2 * at] = static_cast<png_byte>(v >> 8);
      row[2 * at + 1] = static_cast<png_byte>(v & 0xFF);
    } else if (bits == 8) {
      row[at] = static_cast<png_byte>(v);
    } else {
      // For 2-bit samples, the sample at position 5 starts at bit 10: byte 1, two bits in, so it
      // is shifted left by 8 - 2 - 2 = 4.
      row[at * bits / 8] |= static_cast<png_byte>(v << (8 - bits - at * bits % 8));
    }
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(fixture.height));
  // The pointers refer into `pixels`, which must not be resized from here until encodePNG returns.
  for (int y = 0; y < fixture.height; ++y) rows[y] = pixels.data() + y * rowBytes;

  // The owner of the file lives here and not in encodePNG, so libpng's jump never crosses it and
  // the file is closed on the throwing paths as well.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error("fixture: cannot create " + path.string());
  if (!encodePNG(file.get(), fixture, rows.data())) {
    throw std::runtime_error("fixture: libpng refused " + path.string());
  }
}

// ---------------------------------------------------------------- TIFF

namespace {

// Both Lab encodings keep lightness in sample 0 and a*, b* in samples 1 and 2; encodeSample and
// the depth check in writeTIFF depend on that.
bool isLab(const TIFFFixture& fixture) {
  return fixture.photometric == TIFFFixture::Photometric::cieLab ||
         fixture.photometric == TIFFFixture::Photometric::iccLab;
}

// Sample `sample` of a pixel, `value`, into the row `row` as its `index`th
// sample: whole bytes in the machine's order (libtiff swaps them), or packed
// bits, the first sample in the high bits.
void encodeSample(const TIFFFixture& fixture, int sample, double value, std::uint8_t* row, std::size_t index) {
  const int bits = fixture.bitsPerSample;
  std::uint32_t code = 0;
  // Floating-point samples are stored as given, without clamping or scaling, so values below 0 or
  // above 1 reach the file. This holds for Lab too, since the branch returns before the Lab rules.
  if (fixture.kind == TIFFFixture::Kind::floatingPoint) {
    if (bits == 16) {
      const std::uint16_t half = floatToHalfBits(static_cast<float>(value));
      std::memcpy(row + 2 * index, &half, 2);
    } else {
      const auto single = static_cast<float>(value);
      std::memcpy(row + 4 * index, &single, 4);
    }
    return;
  }
  // Computed in double because 32-bit samples need 4294967295, which a shift of an int could not
  // produce.
  const double maximum = std::ldexp(1.0, bits) - 1;
  // Lightness arrives as 0 to 100 and spans the full code range: 50 in 8 bits is 127.5, stored as
  // 128. Samples after the third are extra channels and fall through to the plain 0 to 1 rule.
  if (isLab(fixture) && sample == 0) {
    code = static_cast<std::uint32_t>(std::lround(std::clamp(value / 100, 0.0, 1.0) * maximum));
  } else if (isLab(fixture) && sample < 3) {
    const double ab = std::clamp(value, -128.0, 127.0);
    if (fixture.photometric == TIFFFixture::Photometric::cieLab) {
      // CIELab stores a* and b* as two's complement, with 256 steps a unit in 16 bits. The mask
      // keeps the low bits of a negative number: -1 scales to -256 and becomes 0xFF00.
      const long scaled = std::lround(bits == 16 ? ab * 256 : ab);
      code = static_cast<std::uint32_t>(scaled) & static_cast<std::uint32_t>(maximum);
    } else {
      // ICCLab stores a* and b* unsigned with an offset of 128. Zero becomes 128 in 8 bits and 128
      // * 257 = 32896 in 16; the upper limit 127 becomes 255 or 65535.
      code = static_cast<std::uint32_t>(std::lround(bits == 16 ? (ab + 128) * 257 : ab + 128));
    }
  } else {
    // llround, because the largest 32-bit code does not fit a long on platforms where long has 32
    // bits.
    code = static_cast<std::uint32_t>(std::llround(std::clamp(value, 0.0, 1.0) * maximum));
  }
  if (bits == 8) {
    row[index] = static_cast<std::uint8_t>(code);
  } else if (bits == 16) {
    const auto v = static_cast<std::uint16_t>(code);
    std::memcpy(row + 2 * index, &v, 2);
  } else if (bits == 32) {
    std::memcpy(row + 4 * index, &code, 4);
  } else {
    // Handles depths that are not whole bytes, such as 12. The second 12-bit sample of a row
    // covers bits 12 to 23: the low half of byte 1 and all of byte 2. Bits are only ever set, so
    // the caller must pass a zeroed row.
    for (int b = 0; b < bits; ++b) {
      const std::size_t bit = index * static_cast<std::size_t>(bits) + static_cast<std::size_t>(b);
      if ((code >> (bits - 1 - b)) & 1u) row[bit / 8] |= static_cast<std::uint8_t>(0x80u >> (bit % 8));
    }
  }
}

using TIFFPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

// Covers both polarities. Samples of either are stored as codes without inversion, so under
// minIsWhite a sample of 1 gets the highest code, which stands for black.
bool isGrey(const TIFFFixture& fixture) {
  return fixture.photometric == TIFFFixture::Photometric::minIsBlack ||
         fixture.photometric == TIFFFixture::Photometric::minIsWhite;
}

// The file with the tags every layout has: its size, profile, camera and
// orientation.
TIFFPtr createTIFF(const std::filesystem::path& path, const TIFFFixture& fixture) {
  // libtiff reads the byte order and the container from the mode: "wl" is little-endian classic
  // TIFF, "wb8" is big-endian BigTIFF.
  const std::string mode = std::string(fixture.bigEndian ? "wb" : "wl") + (fixture.bigTIFF ? "8" : "");
  // TIFFClose is the deleter because closing also flushes pending data and writes the directory.
  // The file is therefore complete only once the returned pointer is destroyed.
  TIFFPtr tiff(TIFFOpen(path.c_str(), mode.c_str()), TIFFClose);
  if (!tiff) throw std::runtime_error("fixture: cannot create " + path.string());
  TIFF* t = tiff.get();
  // TIFFSetField is variadic, so nothing converts its arguments. The casts here and below give
  // each value the type libtiff reads for that tag.
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(fixture.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(fixture.height));
  if (!fixture.icc.empty()) {
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(fixture.icc.size()), fixture.icc.data());
  }
  if (!fixture.make.empty()) TIFFSetField(t, TIFFTAG_MAKE, fixture.make.c_str());
  if (!fixture.model.empty()) TIFFSetField(t, TIFFTAG_MODEL, fixture.model.c_str());
  if (fixture.orientation != 0) TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(fixture.orientation));
  if (fixture.whitePoint) {
    float white[2] = {static_cast<float>((*fixture.whitePoint)[0]), static_cast<float>((*fixture.whitePoint)[1])};
    TIFFSetField(t, TIFFTAG_WHITEPOINT, white);
  }
  return tiff;
}

// Palettes, YCbCr, CMYK and grey of fewer than 8 bits: the layouts that
// libtiff's RGBA reader serves. In strips, one row at a time.
void writeRGBAReaderTIFF(const std::filesystem::path& path, const TIFFFixture& fixture) {
  using P = TIFFFixture::Photometric;
  const auto width = static_cast<std::size_t>(fixture.width), height = static_cast<std::size_t>(fixture.height);
  // Grey fixtures carry one sample a pixel. The other layouts take RGB, even where the file ends
  // up holding palette indices or four inks.
  const std::size_t given = isGrey(fixture) ? 1 : 3;
  checkSampleCount(fixture.samples.size(), width * height * given);
  if (fixture.extraSamples != 0 || fixture.planar || fixture.tileSize != 0 || fixture.compressed ||
      fixture.kind != TIFFFixture::Kind::unsignedInteger) {
    throw std::runtime_error("fixture: this layout is written in strips of integer colour samples alone");
  }
  const int bits = fixture.bitsPerSample;
  const bool eightBitsOnly = fixture.photometric == P::ycbcr || fixture.photometric == P::separated;
  // JPEG-compressed YCbCr and the inks are written in 8 bits only; palettes and grey can be 1, 2,
  // 4 or 8.
  if (eightBitsOnly ? bits != 8 : (bits != 1 && bits != 2 && bits != 4 && bits != 8)) {
    throw std::runtime_error("fixture: no such bit depth for this layout");
  }
  // With libtiff's default 2x2 chroma subsampling a JPEG block row covers 16 image rows, so strips
  // have to hold whole block rows.
  if (fixture.photometric == P::ycbcr && fixture.rowsPerStrip % 16 != 0) {
    throw std::runtime_error("fixture: YCbCr strips are a multiple of 16 rows");
  }
  // The codes stored for each pixel: an index or a grey level, or 8-bit
  // samples (the RGB that libtiff turns into YCbCr, or four inks).
  const std::size_t stored = fixture.photometric == P::ycbcr ? 3 : fixture.photometric == P::separated ? 4 : 1;
  std::vector<std::uint16_t> codes(width * height * stored);
  std::vector<std::array<std::uint16_t, 3>> colours;
  for (std::size_t pixel = 0; pixel < width * height; ++pixel) {
    const auto rgb = [&](std::size_t c) { return unorm(fixture.samples[pixel * 3 + c], 255); };
    std::uint16_t* code = codes.data() + pixel * stored;
    if (fixture.photometric == P::palette) {
      const std::array<std::uint16_t, 3> colour = {rgb(0), rgb(1), rgb(2)};
      // Palette entries are numbered in order of first appearance, and a repeated colour reuses
      // its index. Matching is on the 8-bit codes, so samples that round to the same code share an
      // entry.
      auto found = std::find(colours.begin(), colours.end(), colour);
      if (found == colours.end()) {
        // An index of `bits` bits can name 2^bits colours, so a 1-bit palette fails on its third
        // distinct colour.
        if (colours.size() == (std::size_t{1} << bits)) throw std::runtime_error("fixture: too many palette colours");
        found = colours.insert(colours.end(), colour);
      }
      *code = static_cast<std::uint16_t>(found - colours.begin());
    } else if (fixture.photometric == P::ycbcr) {
      for (std::size_t c = 0; c < 3; ++c) code[c] = rgb(c);
    } else if (fixture.photometric == P::separated) {
      // Each ink is the complement of its channel and black stays at zero: (220, 40, 40) is stored
      // as (35, 215, 215, 0).
      for (std::size_t c = 0; c < 3; ++c) code[c] = static_cast<std::uint16_t>(255 - rgb(c));
      code[3] = 0;
    } else {
      *code = unorm(fixture.samples[pixel], (1 << bits) - 1);
    }
  }

  // The file is created after all codes are known, so a palette overflow throws before anything is
  // written.
  TIFFPtr tiff = createTIFF(path, fixture);
  TIFF* t = tiff.get();
  // The depth has to be set before the colour map, because libtiff derives the number of map
  // entries to read from it.
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(stored));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(fixture.rowsPerStrip));
  switch (fixture.photometric) {
    case P::palette: {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      std::array<std::vector<std::uint16_t>, 3> map;
      for (std::size_t c = 0; c < 3; ++c) {
        // libtiff reads 2^bits entries from each channel, whatever number of colours was found, so
        // the unused ones are filled with zero.
        map[c].assign(std::size_t{1} << bits, 0);
        // TIFF colour maps are 16-bit. Multiplying by 257 repeats the byte in both halves, so 255
        // becomes 65535 exactly.
        for (std::size_t i = 0; i < colours.size(); ++i) map[c][i] = static_cast<std::uint16_t>(colours[i][c] * 257);
      }
      TIFFSetField(t, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
      break;
    }
    case P::ycbcr:
      // The JPEG codec's own fields exist once the compression is set.
      TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
      TIFFSetField(t, TIFFTAG_JPEGQUALITY, 95);
      // Makes the codec accept RGB rows and convert them itself. Without it the rows would have to
      // hold subsampled YCbCr data already.
      TIFFSetField(t, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
      break;
    case P::separated:
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
      TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
      break;
    default:
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                   fixture.photometric == P::minIsWhite ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  }
  std::vector<std::uint8_t> row((width * stored * static_cast<std::size_t>(bits) + 7) / 8);
  for (std::size_t y = 0; y < height; ++y) {
    // Packed codes are ORed in below, so bits of the previous row would otherwise remain.
    std::fill(row.begin(), row.end(), 0);
    for (std::size_t i = 0; i < width * stored; ++i) {
      const std::uint16_t code = codes[y * width * stored + i];
      if (bits == 8) {
        row[i] = static_cast<std::uint8_t>(code);
      } else {
        const std::size_t bit = i * static_cast<std::size_t>(bits);
        // The first code goes into the high bits. For 2 bits, code 3 of a row starts at bit 6 and
        // is shifted by 8 - 2 - 6 = 0. The allowed depths divide 8, so a code never straddles two
        // bytes.
        row[bit / 8] |= static_cast<std::uint8_t>(code << (8 - bits - bit % 8));
      }
    }
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      throw std::runtime_error("fixture: libtiff refused a row");
    }
  }
}

}  // namespace

// Writes the remaining layouts, contiguous or planar, in tiles or strips. Validation comes before
// createTIFF, so an unsupported combination throws without creating a file.
void writeTIFF(const std::filesystem::path& path, const TIFFFixture& fixture) {
  using P = TIFFFixture::Photometric;
  if (fixture.photometric == P::palette || fixture.photometric == P::ycbcr || fixture.photometric == P::separated ||
      (isGrey(fixture) && fixture.bitsPerSample < 8)) {
    writeRGBAReaderTIFF(path, fixture);
    return;
  }
  // `inks` takes four ink samples a pixel as given, unlike `separated`, which was dispatched above
  // and derives its inks from RGB.
  const int colorChannels = fixture.photometric == P::rgb || isLab(fixture) ? 3 : fixture.photometric == P::inks ? 4 : 1;
  const int samples = colorChannels + fixture.extraSamples;
  const auto width = static_cast<std::size_t>(fixture.width), height = static_cast<std::size_t>(fixture.height);
  checkSampleCount(fixture.samples.size(), width * height * samples);
  if (fixture.bigEndian && fixture.compressed && fixture.kind == TIFFFixture::Kind::floatingPoint) {
    throw std::runtime_error("fixture: libtiff writes big-endian floating-point predictor data wrongly");
  }
  const int bits = fixture.bitsPerSample;
  const bool integer = fixture.kind == TIFFFixture::Kind::unsignedInteger;
  // Integer samples can be 8 or 16 bits in all layouts here, and 12 or 32 bits outside Lab.
  // Floating-point samples are 16 or 32 bits.
  if (integer ? (bits != 8 && bits != 16 && ((bits != 12 && bits != 32) || isLab(fixture)))
              : (bits != 16 && bits != 32)) {
    throw std::runtime_error("fixture: no such bit depth for this layout");
  }
  if (bits == 12 && fixture.compressed) throw std::runtime_error("fixture: 12-bit samples are written uncompressed");
  // planes * perPlane equals `samples`. RGB with one extra sample is either 4 planes of 1 sample
  // or 1 plane of 4, and the loops below serve both.
  const int planes = fixture.planar ? samples : 1;
  const int perPlane = fixture.planar ? 1 : samples;
  // The bytes of a row of `pixels` pixels of one plane.
  auto rowBytesOf = [&](std::size_t pixels) { return (pixels * perPlane * static_cast<std::size_t>(bits) + 7) / 8; };
  // The samples of plane `plane` at (x, y), perPlane of them, encoded as
  // the `column`th pixel of `row`.
  auto encodePixel = [&](std::size_t x, std::size_t y, int plane, std::uint8_t* row, std::size_t column) {
    // The fixture's samples are interleaved by pixel even for a planar file. Only the destination
    // changes: a planar row holds one sample a pixel, taken from channel `plane`.
    for (int s = 0; s < perPlane; ++s) {
      const int sample = fixture.planar ? plane : s;
      encodeSample(fixture, sample, fixture.samples[(y * width + x) * samples + sample], row,
                   column * perPlane + static_cast<std::size_t>(s));
    }
  };

  TIFFPtr tiff = createTIFF(path, fixture);
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(fixture.bitsPerSample));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
               fixture.kind == TIFFFixture::Kind::floatingPoint ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  const std::uint16_t photometric = fixture.photometric == P::rgb          ? PHOTOMETRIC_RGB
                                    : fixture.photometric == P::minIsWhite ? PHOTOMETRIC_MINISWHITE
                                    : fixture.photometric == P::inks       ? PHOTOMETRIC_SEPARATED
                                    : fixture.photometric == P::cieLab     ? PHOTOMETRIC_CIELAB
                                    : fixture.photometric == P::iccLab     ? PHOTOMETRIC_ICCLAB
                                                                           : PHOTOMETRIC_MINISBLACK;
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  if (fixture.photometric == P::inks) TIFFSetField(t, TIFFTAG_INKSET, INKSET_CMYK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, fixture.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (fixture.extraSamples > 0) {
    // Only the first extra sample is marked as alpha, associated or not; any further ones stay
    // unspecified.
    std::vector<std::uint16_t> types(static_cast<std::size_t>(fixture.extraSamples), EXTRASAMPLE_UNSPECIFIED);
    types[0] = fixture.associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(types.size()), types.data());
  }
  if (fixture.compressed) {
    // The compression has to be set first: the predictor tag belongs to the codec and is unknown
    // to libtiff until the codec is chosen.
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR,
                 fixture.kind == TIFFFixture::Kind::floatingPoint ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
  }
  if (fixture.tileSize > 0) {
    const auto tile = static_cast<std::size_t>(fixture.tileSize);
    // libtiff accepts only multiples of 16 for both tile dimensions when writing.
    TIFFSetField(t, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(tile));
    TIFFSetField(t, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(tile));
    const std::size_t tileRowBytes = rowBytesOf(tile);
    std::vector<std::uint8_t> buffer(tile * tileRowBytes);
    for (int plane = 0; plane < planes; ++plane) {
      for (std::size_t y0 = 0; y0 < height; y0 += tile) {
        for (std::size_t x0 = 0; x0 < width; x0 += tile) {
          // libtiff takes whole tiles, also at the right and bottom edges. At a width of 100 with
          // tiles of 64, the second tile has 36 real columns; clearing leaves the rest zero
          // instead of repeating the previous tile. Packed 12-bit samples need the zeroes as well.
          std::fill(buffer.begin(), buffer.end(), 0);
          for (std::size_t r = 0; r < tile && y0 + r < height; ++r) {
            for (std::size_t c = 0; c < tile && x0 + c < width; ++c) {
              encodePixel(x0 + c, y0 + r, plane, buffer.data() + r * tileRowBytes, c);
            }
          }
          if (TIFFWriteTile(t, buffer.data(), static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0), 0,
                            static_cast<std::uint16_t>(plane)) < 0) {
            throw std::runtime_error("fixture: libtiff refused a tile");
          }
        }
      }
    }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(fixture.rowsPerStrip));
    std::vector<std::uint8_t> row(rowBytesOf(width));
    // Rows go out plane by plane, each from top to bottom, so strips are filled in sequence.
    for (int plane = 0; plane < planes; ++plane) {
      for (std::size_t y = 0; y < height; ++y) {
        // Clearing is needed for packed 12-bit samples, and each row is encoded afresh because
        // libtiff may swap bytes or apply the predictor in the caller's buffer.
        std::fill(row.begin(), row.end(), 0);
        for (std::size_t x = 0; x < width; ++x) encodePixel(x, y, plane, row.data(), x);
        if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0) {
          throw std::runtime_error("fixture: libtiff refused a row");
        }
      }
    }
  }
}

// Builds one fixture for each layout, all of the same size, and returns it beside the quadrant
// colours it was made from, so that a reader's result can be compared with them.
std::vector<QuadrantTIFF> rgbaReaderQuadrantTIFFs() {
  using P = TIFFFixture::Photometric;
  using Quadrants = std::array<std::array<std::uint8_t, 3>, 4>;
  constexpr int width = 64, height = 48;
  const Quadrants colours = {{{{220, 40, 40}}, {{40, 200, 40}}, {{40, 60, 220}}, {{230, 230, 230}}}};
  // Multiples of 85 are exact in 4 bits: 85 is code 5 of 15 and 170 is code 10, so reducing the
  // depth loses nothing.
  const Quadrants greys = {{{{0, 0, 0}}, {{85, 85, 85}}, {{170, 170, 170}}, {{255, 255, 255}}}};
  // Only two distinct colours, as a 1-bit palette has room for no more.
  const Quadrants blackAndWhite = {{{{0, 0, 0}}, {{255, 255, 255}}, {{255, 255, 255}}, {{255, 255, 255}}}};
  const auto make = [&](std::string layout, P photometric, int bits, const Quadrants& quadrants) {
    TIFFFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.photometric = photometric;
    fixture.bitsPerSample = bits;
    // Sixteen rows meet the YCbCr rule in writeRGBAReaderTIFF and split the 48 rows into three
    // strips.
    fixture.rowsPerStrip = 16;
    fixture.samples = quadrantSamples(width, height, quadrants);
    if (photometric == P::minIsBlack) {
      // One grey sample a pixel: the quadrants' red.
      std::vector<double> grey;
      for (std::size_t i = 0; i < fixture.samples.size(); i += 3) grey.push_back(fixture.samples[i]);
      fixture.samples = std::move(grey);
    }
    return QuadrantTIFF{std::move(layout), std::move(fixture), quadrants};
  };
  return {
      make("palette, 8 bits", P::palette, 8, colours),
      make("palette, 4 bits", P::palette, 4, colours),
      make("palette, 1 bit", P::palette, 1, blackAndWhite),
      make("grey, 4 bits", P::minIsBlack, 4, greys),
      make("grey, 1 bit", P::minIsBlack, 1, blackAndWhite),
      make("YCbCr, JPEG", P::ycbcr, 8, colours),
      make("CMYK", P::separated, 8, colours),
  };
}

// ---------------------------------------------------------------- ICC

namespace {

// Saves and closes `profile`.
std::vector<std::uint8_t> savedProfile(cmsHPROFILE profile, const char* what) {
  if (profile == nullptr) throw std::runtime_error(std::string("fixture: lcms2 made no ") + what);
  cmsUInt32Number size = 0;
  std::vector<std::uint8_t> bytes;
  // The first call, without a buffer, only reports the size needed; the second fills the buffer.
  if (cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
  // Closed before the empty check, so the throwing path releases the profile too.
  cmsCloseProfile(profile);
  if (bytes.empty()) throw std::runtime_error(std::string("fixture: lcms2 saved no ") + what);
  return bytes;
}

// An RGB matrix/curve profile of the given primaries with a D65 white.
cmsHPROFILE rgbProfile(const double primaries[6], cmsToneCurve* curve, double version, const char* description) {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE colorants = {{primaries[0], primaries[1], 1.0},
                                     {primaries[2], primaries[3], 1.0},
                                     {primaries[4], primaries[5], 1.0}};
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &colorants, curves);
  cmsFreeToneCurve(curve);
  if (profile == nullptr) return nullptr;
  // Set after creation, which assigns a version of its own, and before the description is written,
  // because lcms2 chooses the stored tag type by version.
  cmsSetProfileVersion(profile, version);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  return profile;
}

// The sRGB transfer function from encoded to linear light: a straight segment up to 0.04045, then
// a power curve. An encoded 0.5 decodes to about 0.214.
double srgbDecoded(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace

// Moves all the darkness shared by the channels into black. For (0.5, 0.25, 0) the brightest
// channel is 0.5, giving inks (0, 0.5, 1, 0.5); (1 - ink) * (1 - black) returns the input.
std::array<double, 4> cmykInks(const std::array<double, 3>& rgb) {
  const double light = std::max({rgb[0], rgb[1], rgb[2]});
  std::array<double, 4> inks = {0, 0, 0, 1 - light};
  // Pure black would divide by zero, so it keeps the initial inks (0, 0, 0, 1).
  if (light > 0)
    for (std::size_t c = 0; c < 3; ++c) inks[c] = 1 - rgb[c] / light;
  return inks;
}

namespace {

// Holds both directions between sRGB and D50 Lab in doubles. The profiles can be closed in the
// constructor because a finished transform no longer needs them.
struct LabTransform {
  cmsHTRANSFORM toLab, toSRGB;
  LabTransform() {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
    toLab = cmsCreateTransform(srgb, TYPE_RGB_DBL, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    toSRGB = cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsCloseProfile(srgb);
    cmsCloseProfile(lab);
  }
};
const LabTransform& labTransform() {
  // Built on the first call, with initialization guarded by the language against concurrent first
  // calls. There is no destructor, so the handles last as long as the process.
  static const LabTransform transform;
  return transform;
}

// The L*a*b* (ICC's 16-bit encoding) of the half-black profile's inks.
cmsInt32Number halfBlackInks(const cmsUInt16Number in[], cmsUInt16Number out[], void*) {
  double rgb[3], lab[3];
  const double black = in[3] / 65535.0;
  // Full black ink only halves the light: with no other ink it leaves every channel at 0.5, where
  // the usual ink formula would give 0.
  for (int c = 0; c < 3; ++c) rgb[c] = (1 - in[c] / 65535.0) * (1 - black / 2);
  cmsDoTransform(labTransform().toLab, rgb, lab, 1);
  const cmsCIELab value = {lab[0], lab[1], lab[2]};
  cmsFloat2LabEncoded(out, &value);
  return 1;
}

}  // namespace

std::vector<std::uint8_t> halfBlackInkProfile() {
  cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
  if (profile == nullptr) throw std::runtime_error("fixture: lcms2 made no CMYK profile");
  // Version and colour spaces are set before any tag is written, since lcms2 picks the stored form
  // of the table and the description by the version.
  cmsSetProfileVersion(profile, 4.3);
  cmsSetDeviceClass(profile, cmsSigInputClass);
  cmsSetColorSpace(profile, cmsSigCmykData);
  cmsSetPCS(profile, cmsSigLabData);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 4, 3);
  // Nine grid points on each of the four ink axes make 9^4 = 6561 nodes with three outputs each.
  // Passing no table leaves them to be filled by the sampling below.
  cmsStage* table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
  cmsStageSampleCLut16bit(table, halfBlackInks, nullptr, 0);
  // Identity curves around the table: the form of lcms2's A-to-B tags.
  cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, cmsStageAllocToneCurves(nullptr, 4, nullptr));
  // Inserting hands the stage to the pipeline, so `table` is not freed separately; cmsPipelineFree
  // releases it.
  cmsPipelineInsertStage(pipeline, cmsAT_END, table);
  cmsPipelineInsertStage(pipeline, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
  cmsWriteTag(profile, cmsSigAToB0Tag, pipeline);
  // cmsWriteTag stores a duplicate, so the pipeline can be freed at once, as can the description
  // below.
  cmsPipelineFree(pipeline);
  cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", "Half-black inks");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  return savedProfile(profile, "CMYK profile");
}

// Returns sRGB on a 0 to 255 scale without rounding it to whole codes. Without a white, the Lab
// values are taken as relative to D50.
std::array<double, 3> labToSRGB(const std::array<double, 3>& lab, const std::optional<std::array<double, 2>>& white) {
  double rgb[3];
  if (!white) {
    cmsDoTransform(labTransform().toSRGB, lab.data(), rgb, 1);
  } else {
    // lcms2's L*a*b* profiles all speak of D50: the colour's XYZ relative
    // to its own white, adapted to D50 by lcms2's Bradford, into sRGB.
    const cmsCIExyY xyY = {(*white)[0], (*white)[1], 1.0};
    cmsCIEXYZ whiteXYZ, xyz, xyzD50;
    cmsxyY2XYZ(&whiteXYZ, &xyY);
    const cmsCIELab value = {lab[0], lab[1], lab[2]};
    // Lab 100, 0, 0 gives exactly the source white here, which the adaptation moves to D50 and the
    // transform turns into sRGB white, about 255 in each channel.
    cmsLab2XYZ(&whiteXYZ, &xyz, &value);
    cmsAdaptToIlluminant(&xyzD50, &whiteXYZ, cmsD50_XYZ(), &xyz);
    cmsHPROFILE xyzProfile = cmsCreateXYZProfile(), srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(xyzProfile, TYPE_XYZ_DBL, srgb, TYPE_RGB_DBL,
                                                 INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsDoTransform(transform, &xyzD50, rgb, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(xyzProfile);
    cmsCloseProfile(srgb);
  }
  return {rgb[0] * 255, rgb[1] * 255, rgb[2] * 255};
}

// The profile keeps its own copy of the curve, so the curve is freed before saving; savedProfile
// deals with a failed creation.
std::vector<std::uint8_t> grayGammaProfile(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return savedProfile(profile, "grey profile");
}

std::vector<std::uint8_t> cameraSRGBProfile() {
  std::vector<cmsUInt16Number> table(1024);
  // Samples the sRGB decoding curve at 1024 even steps. Dividing by 1023 puts the last entry at
  // exactly 1, stored as 65535.
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<cmsUInt16Number>(std::lround(srgbDecoded(static_cast<double>(i) / 1023) * 65535));
  }
  const double primaries[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
  // rgbProfile frees the curve and savedProfile closes the profile, so nothing is left to release
  // here.
  return savedProfile(rgbProfile(primaries, curve, 2.1, "sRGB IEC61966-2.1"), "sRGB profile");
}

std::vector<std::uint8_t> displayP3Profile() {
  // The parameters of lcms2's type 4 curve in the order g, a, b, c, d: (a * x + b)^g from d
  // upwards and c * x below. These values give the function of srgbDecoded, stored as a formula
  // instead of a table.
  const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  const double primaries[6] = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, p);
  return savedProfile(rgbProfile(primaries, curve, 4.3, "Display P3"), "Display P3 profile");
}

}  // namespace pelora::testing
