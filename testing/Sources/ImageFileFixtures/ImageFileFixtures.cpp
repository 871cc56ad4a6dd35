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

std::uint16_t unorm(double value, double maximum) {
  return static_cast<std::uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * maximum));
}

void checkSampleCount(std::size_t given, std::size_t expected) {
  if (given != expected) throw std::runtime_error("fixture: wrong number of samples");
}

// ---------------------------------------------------------------- PNG

// Only trivial locals here: libpng's error jump skips destructors.
bool encodePNG(std::FILE* file, const PNGFixture& fixture, png_bytep* rows) {
  const double maximum = fixture.bitDepth == 16 ? 65535 : 255;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return false;
  }
  png_init_io(png, file);
  const int colorType = fixture.gray ? (fixture.alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                     : (fixture.alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(fixture.width), static_cast<png_uint_32>(fixture.height),
               fixture.bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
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
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void writePNG(const std::filesystem::path& path, const PNGFixture& fixture) {
  const int channels = (fixture.gray ? 1 : 3) + (fixture.alpha ? 1 : 0);
  checkSampleCount(fixture.samples.size(), static_cast<std::size_t>(fixture.width) * fixture.height * channels);
  const int bytes = fixture.bitDepth / 8;
  const double maximum = fixture.bitDepth == 16 ? 65535 : 255;
  std::vector<png_byte> pixels(fixture.samples.size() * bytes);
  for (std::size_t i = 0; i < fixture.samples.size(); ++i) {
    const std::uint16_t v = unorm(fixture.samples[i], maximum);
    if (bytes == 2) {
      pixels[2 * i] = static_cast<png_byte>(v >> 8);  // big-endian in the file
      pixels[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
    } else {
      pixels[i] = static_cast<png_byte>(v);
    }
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(fixture.height));
  const std::size_t rowBytes = static_cast<std::size_t>(fixture.width) * channels * bytes;
  for (int y = 0; y < fixture.height; ++y) rows[y] = pixels.data() + y * rowBytes;

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error("fixture: cannot create " + path.string());
  if (!encodePNG(file.get(), fixture, rows.data())) {
    throw std::runtime_error("fixture: libpng refused " + path.string());
  }
}

// ---------------------------------------------------------------- TIFF

namespace {

void encodeSample(const TIFFFixture& fixture, double value, std::uint8_t* out) {
  if (fixture.kind == TIFFFixture::Kind::floatingPoint) {
    if (fixture.bitsPerSample == 16) {
      const std::uint16_t half = floatToHalfBits(static_cast<float>(value));
      std::memcpy(out, &half, 2);
    } else {
      const auto single = static_cast<float>(value);
      std::memcpy(out, &single, 4);
    }
  } else if (fixture.bitsPerSample == 16) {
    const std::uint16_t v = unorm(value, 65535);
    std::memcpy(out, &v, 2);
  } else {
    *out = static_cast<std::uint8_t>(unorm(value, 255));
  }
}

using TIFFPtr = std::unique_ptr<TIFF, void (*)(TIFF*)>;

bool isGrey(const TIFFFixture& fixture) {
  return fixture.photometric == TIFFFixture::Photometric::minIsBlack ||
         fixture.photometric == TIFFFixture::Photometric::minIsWhite;
}

// The file with the tags every layout has: its size, profile, camera and
// orientation.
TIFFPtr createTIFF(const std::filesystem::path& path, const TIFFFixture& fixture) {
  const std::string mode = std::string(fixture.bigEndian ? "wb" : "wl") + (fixture.bigTIFF ? "8" : "");
  TIFFPtr tiff(TIFFOpen(path.c_str(), mode.c_str()), TIFFClose);
  if (!tiff) throw std::runtime_error("fixture: cannot create " + path.string());
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(fixture.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(fixture.height));
  if (!fixture.icc.empty()) {
    TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(fixture.icc.size()), fixture.icc.data());
  }
  if (!fixture.make.empty()) TIFFSetField(t, TIFFTAG_MAKE, fixture.make.c_str());
  if (!fixture.model.empty()) TIFFSetField(t, TIFFTAG_MODEL, fixture.model.c_str());
  if (fixture.orientation != 0) TIFFSetField(t, TIFFTAG_ORIENTATION, static_cast<std::uint16_t>(fixture.orientation));
  return tiff;
}

// Palettes, YCbCr, CMYK and grey of fewer than 8 bits: the layouts that
// libtiff's RGBA reader serves. In strips, one row at a time.
void writeRGBAReaderTIFF(const std::filesystem::path& path, const TIFFFixture& fixture) {
  using P = TIFFFixture::Photometric;
  const auto width = static_cast<std::size_t>(fixture.width), height = static_cast<std::size_t>(fixture.height);
  const std::size_t given = isGrey(fixture) ? 1 : 3;
  checkSampleCount(fixture.samples.size(), width * height * given);
  if (fixture.extraSamples != 0 || fixture.planar || fixture.tileSize != 0 || fixture.compressed ||
      fixture.kind != TIFFFixture::Kind::unsignedInteger) {
    throw std::runtime_error("fixture: this layout is written in strips of integer colour samples alone");
  }
  const int bits = fixture.bitsPerSample;
  const bool eightBitsOnly = fixture.photometric == P::ycbcr || fixture.photometric == P::separated;
  if (eightBitsOnly ? bits != 8 : (bits != 1 && bits != 2 && bits != 4 && bits != 8)) {
    throw std::runtime_error("fixture: no such bit depth for this layout");
  }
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
      auto found = std::find(colours.begin(), colours.end(), colour);
      if (found == colours.end()) {
        if (colours.size() == (std::size_t{1} << bits)) throw std::runtime_error("fixture: too many palette colours");
        found = colours.insert(colours.end(), colour);
      }
      *code = static_cast<std::uint16_t>(found - colours.begin());
    } else if (fixture.photometric == P::ycbcr) {
      for (std::size_t c = 0; c < 3; ++c) code[c] = rgb(c);
    } else if (fixture.photometric == P::separated) {
      for (std::size_t c = 0; c < 3; ++c) code[c] = static_cast<std::uint16_t>(255 - rgb(c));
      code[3] = 0;
    } else {
      *code = unorm(fixture.samples[pixel], (1 << bits) - 1);
    }
  }

  TIFFPtr tiff = createTIFF(path, fixture);
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(bits));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(stored));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(fixture.rowsPerStrip));
  switch (fixture.photometric) {
    case P::palette: {
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_PALETTE);
      std::array<std::vector<std::uint16_t>, 3> map;
      for (std::size_t c = 0; c < 3; ++c) {
        map[c].assign(std::size_t{1} << bits, 0);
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
    std::fill(row.begin(), row.end(), 0);
    for (std::size_t i = 0; i < width * stored; ++i) {
      const std::uint16_t code = codes[y * width * stored + i];
      if (bits == 8) {
        row[i] = static_cast<std::uint8_t>(code);
      } else {
        const std::size_t bit = i * static_cast<std::size_t>(bits);
        row[bit / 8] |= static_cast<std::uint8_t>(code << (8 - bits - bit % 8));
      }
    }
    if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), 0) < 0) {
      throw std::runtime_error("fixture: libtiff refused a row");
    }
  }
}

}  // namespace

void writeTIFF(const std::filesystem::path& path, const TIFFFixture& fixture) {
  using P = TIFFFixture::Photometric;
  if (fixture.photometric == P::palette || fixture.photometric == P::ycbcr || fixture.photometric == P::separated ||
      (isGrey(fixture) && fixture.bitsPerSample < 8)) {
    writeRGBAReaderTIFF(path, fixture);
    return;
  }
  const int colorChannels = fixture.photometric == TIFFFixture::Photometric::rgb ? 3 : 1;
  const int samples = colorChannels + fixture.extraSamples;
  const auto width = static_cast<std::size_t>(fixture.width), height = static_cast<std::size_t>(fixture.height);
  checkSampleCount(fixture.samples.size(), width * height * samples);
  if (fixture.bigEndian && fixture.compressed && fixture.kind == TIFFFixture::Kind::floatingPoint) {
    throw std::runtime_error("fixture: libtiff writes big-endian floating-point predictor data wrongly");
  }
  const std::size_t bytes = static_cast<std::size_t>(fixture.bitsPerSample) / 8;
  const int planes = fixture.planar ? samples : 1;
  const int perPlane = fixture.planar ? 1 : samples;
  // The sample of plane `plane` at (x, y), perPlane of them, encoded.
  auto encodePixel = [&](std::size_t x, std::size_t y, int plane, std::uint8_t* out) {
    for (int s = 0; s < perPlane; ++s) {
      const int sample = fixture.planar ? plane : s;
      encodeSample(fixture, fixture.samples[(y * width + x) * samples + sample], out + s * bytes);
    }
  };

  TIFFPtr tiff = createTIFF(path, fixture);
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(fixture.bitsPerSample));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(samples));
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT,
               fixture.kind == TIFFFixture::Kind::floatingPoint ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
  const std::uint16_t photometric = fixture.photometric == TIFFFixture::Photometric::rgb ? PHOTOMETRIC_RGB
                                    : fixture.photometric == TIFFFixture::Photometric::minIsWhite
                                        ? PHOTOMETRIC_MINISWHITE
                                        : PHOTOMETRIC_MINISBLACK;
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, fixture.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  if (fixture.extraSamples > 0) {
    std::vector<std::uint16_t> types(static_cast<std::size_t>(fixture.extraSamples), EXTRASAMPLE_UNSPECIFIED);
    types[0] = fixture.associatedAlpha ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, static_cast<std::uint16_t>(types.size()), types.data());
  }
  if (fixture.compressed) {
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(t, TIFFTAG_PREDICTOR,
                 fixture.kind == TIFFFixture::Kind::floatingPoint ? PREDICTOR_FLOATINGPOINT : PREDICTOR_HORIZONTAL);
  }
  const std::size_t pixelBytes = bytes * perPlane;
  if (fixture.tileSize > 0) {
    const auto tile = static_cast<std::size_t>(fixture.tileSize);
    TIFFSetField(t, TIFFTAG_TILEWIDTH, static_cast<std::uint32_t>(tile));
    TIFFSetField(t, TIFFTAG_TILELENGTH, static_cast<std::uint32_t>(tile));
    std::vector<std::uint8_t> buffer(tile * tile * pixelBytes);
    for (int plane = 0; plane < planes; ++plane) {
      for (std::size_t y0 = 0; y0 < height; y0 += tile) {
        for (std::size_t x0 = 0; x0 < width; x0 += tile) {
          std::fill(buffer.begin(), buffer.end(), 0);
          for (std::size_t r = 0; r < tile && y0 + r < height; ++r) {
            for (std::size_t c = 0; c < tile && x0 + c < width; ++c) {
              encodePixel(x0 + c, y0 + r, plane, buffer.data() + (r * tile + c) * pixelBytes);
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
    std::vector<std::uint8_t> row(width * pixelBytes);
    for (int plane = 0; plane < planes; ++plane) {
      for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) encodePixel(x, y, plane, row.data() + x * pixelBytes);
        if (TIFFWriteScanline(t, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(plane)) < 0) {
          throw std::runtime_error("fixture: libtiff refused a row");
        }
      }
    }
  }
}

std::vector<QuadrantTIFF> rgbaReaderQuadrantTIFFs() {
  using P = TIFFFixture::Photometric;
  using Quadrants = std::array<std::array<std::uint8_t, 3>, 4>;
  constexpr int width = 64, height = 48;
  const Quadrants colours = {{{{220, 40, 40}}, {{40, 200, 40}}, {{40, 60, 220}}, {{230, 230, 230}}}};
  const Quadrants greys = {{{{0, 0, 0}}, {{85, 85, 85}}, {{170, 170, 170}}, {{255, 255, 255}}}};
  const Quadrants blackAndWhite = {{{{0, 0, 0}}, {{255, 255, 255}}, {{255, 255, 255}}, {{255, 255, 255}}}};
  const auto make = [&](std::string layout, P photometric, int bits, const Quadrants& quadrants) {
    TIFFFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.photometric = photometric;
    fixture.bitsPerSample = bits;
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
  if (cmsSaveProfileToMem(profile, nullptr, &size)) {
    bytes.resize(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
  }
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
  cmsSetProfileVersion(profile, version);
  cmsMLU* mlu = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(mlu, "en", "US", description);
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, mlu);
  cmsMLUfree(mlu);
  return profile;
}

double srgbDecoded(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

}  // namespace

std::vector<std::uint8_t> grayGammaProfile(double gamma) {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return savedProfile(profile, "grey profile");
}

std::vector<std::uint8_t> cameraSRGBProfile() {
  std::vector<cmsUInt16Number> table(1024);
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = static_cast<cmsUInt16Number>(std::lround(srgbDecoded(static_cast<double>(i) / 1023) * 65535));
  }
  const double primaries[6] = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, static_cast<cmsUInt32Number>(table.size()), table.data());
  return savedProfile(rgbProfile(primaries, curve, 2.1, "sRGB IEC61966-2.1"), "sRGB profile");
}

std::vector<std::uint8_t> displayP3Profile() {
  const cmsFloat64Number p[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
  const double primaries[6] = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
  cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, p);
  return savedProfile(rgbProfile(primaries, curve, 4.3, "Display P3"), "Display P3 profile");
}

}  // namespace pelora::testing
