// Every reader against the writers of its kind: one table of sound files
// that Debian's encoders make in the layouts they offer, each read by Pelora
// and compared with what its kind's own reference decoder shows of it
// (libtiff's tiff2rgba, djpeg, pngtopnm, heif-convert, avifdec; ImageMagick
// where the reference decoder has no way to show a layout), within a
// tolerance; a layout Pelora does not read is named, never called damaged.
// A guard added to a reader is tried on this table.
//
// The encoders run as the test runs, each row in a folder of its own, from
// source pictures the harness writes (PNM, PNG or TIFF); a row whose tools
// are not installed skips, naming the package (scripts/setup installs them
// all). A row is a few commands with the files they read and write named in
// braces: {source.ppm}, {source.pam}, {alpha.pgm}, {source.png} and
// {source.tif} are the picture, {out} is the file under test, any other name
// a file of the row's folder; "> {name}" sends a command's output there. A
// row may amend the file its encoder wrote, for a layout no Debian encoder
// writes.
#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestImages.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// ------------------------------------------------------------ the pictures

// A source picture: grey, grey and alpha, RGB or RGBA (1 to 4 channels) of
// `depth` bits a sample (1, 2, 4, 8 or 16). Its colours change along both
// axes and from pixel to pixel, so that a tile, strip or plane put in the
// wrong place shows; with `colours`, the picture holds that many colours
// at most (for palettes). `floating` writes the TIFF source with 32-bit
// floating-point samples, `minIsWhite` its grey with white at zero,
// `planar` its samples in planes (tiffcp changes planes of 8-bit samples
// alone). A `smooth` picture is of ramps alone, red along the rows, green
// down the columns, blue across both, its alpha transparent over the first
// quarter of each row and a ramp after: lossy coders that subsample chroma
// are compared on it, as their reference decoders upsample chroma each in a
// way of its own that noise would show as their difference, not Pelora's.
struct Picture {
  int width = 64, height = 48;
  int channels = 3;
  int depth = 8;
  int colours = 0;
  bool floating = false;
  bool minIsWhite = false;
  bool planar = false;
  bool smooth = false;

  bool alpha() const { return channels == 2 || channels == 4; }
  int colourChannels() const { return channels >= 3 ? 3 : 1; }
  std::uint32_t maximum() const { return (1u << depth) - 1; }
};

std::uint32_t mix(std::uint32_t value) {
  value ^= value >> 16;
  value *= 0x7FEB352Du;
  value ^= value >> 15;
  value *= 0x846CA68Bu;
  return value ^ (value >> 16);
}

// Sample `c` of pixel (x, y), 0...1.
double sampleAt(const Picture& picture, int x, int y, int c) {
  const bool isAlpha = picture.alpha() && c == picture.channels - 1;
  const auto noise = [&](int salt) {
    return (mix(static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                static_cast<std::uint32_t>(salt) * 83492791u) &
            0xFFFF) /
           65535.0;
  };
  if (picture.colours > 0) {
    // Blocks of 8 × 8 pixels, each of one of the colours.
    const auto index = static_cast<std::uint32_t>((x / 8 + 3 * (y / 8)) % picture.colours);
    const double value = (mix(index * 31u + static_cast<std::uint32_t>(c)) & 0xFF) / 255.0;
    return isAlpha ? 0.25 + 0.75 * value : value;
  }
  if (picture.depth == 1) return ((x ^ y) >> 2 & 1) != 0 ? 1.0 : 0.0;
  const double u = picture.width > 1 ? static_cast<double>(x) / (picture.width - 1) : 0.5;
  const double v = picture.height > 1 ? static_cast<double>(y) / (picture.height - 1) : 0.5;
  if (picture.smooth) {
    const double quarter = picture.width / 4.0;
    if (isAlpha) return x < quarter ? 0.0 : (x - quarter) / (picture.width - quarter - 1);
    if (picture.colourChannels() == 1 || c == 0) return 0.1 + 0.8 * u;
    if (c == 1) return 0.1 + 0.8 * v;
    return 0.9 - 0.7 * (x + y) / (picture.width + picture.height - 2);
  }
  if (isAlpha) return 0.25 + 0.75 * ((x + 2 * y) % 64) / 63.0;
  if (picture.colourChannels() == 1) return 0.6 * u + 0.3 * v + 0.1 * noise(0);
  switch (c) {
    case 0: return 0.85 * u + 0.15 * noise(1);
    case 1: return 0.85 * v + 0.15 * noise(2);
    default: return noise(3);
  }
}

std::uint32_t codeAt(const Picture& picture, int x, int y, int c) {
  return static_cast<std::uint32_t>(std::lround(sampleAt(picture, x, y, c) * picture.maximum()));
}

// Netpbm: P5 or P6 of the colour channels, P7 (PAM) with alpha, or P5 of
// the alpha channel alone.
enum class PNMPart { colour, all, alpha };
void writePNM(const fs::path& path, const Picture& picture, PNMPart part) {
  const int first = part == PNMPart::alpha ? picture.channels - 1 : 0;
  const int count = part == PNMPart::alpha ? 1 : part == PNMPart::colour ? picture.colourChannels() : picture.channels;
  std::ofstream out(path, std::ios::binary);
  if (count == 1 || count == 3) {
    out << (count == 1 ? "P5" : "P6") << "\n" << picture.width << " " << picture.height << "\n" << picture.maximum() << "\n";
  } else {
    out << "P7\nWIDTH " << picture.width << "\nHEIGHT " << picture.height << "\nDEPTH " << count << "\nMAXVAL "
        << picture.maximum() << "\nTUPLTYPE " << (count == 2 ? "GRAYSCALE_ALPHA" : "RGB_ALPHA") << "\nENDHDR\n";
  }
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = first; c < first + count; ++c) {
        const std::uint32_t code = codeAt(picture, x, y, c);
        if (picture.maximum() > 255) out.put(static_cast<char>(code >> 8));
        out.put(static_cast<char>(code & 0xFF));
      }
}

std::vector<double> fixtureSamples(const Picture& picture) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(picture.width) * picture.height * picture.channels);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      for (int c = 0; c < picture.channels; ++c)
        samples.push_back(static_cast<double>(codeAt(picture, x, y, c)) / picture.maximum());
  return samples;
}

void writeSourcePNG(const fs::path& path, const Picture& picture) {
  testing::PNGFixture f;
  f.width = picture.width;
  f.height = picture.height;
  f.bitDepth = picture.depth;
  f.gray = picture.colourChannels() == 1;
  f.alpha = picture.alpha();
  f.samples = fixtureSamples(picture);
  testing::writePNG(path, f);
}

// An uncompressed TIFF in strips, which tiffcp lays out anew.
void writeSourceTIFF(const fs::path& path, const Picture& picture) {
  using P = testing::TIFFFixture::Photometric;
  testing::TIFFFixture f;
  f.width = picture.width;
  f.height = picture.height;
  f.bitsPerSample = picture.floating ? 32 : picture.depth;
  f.kind = picture.floating ? testing::TIFFFixture::Kind::floatingPoint : testing::TIFFFixture::Kind::unsignedInteger;
  f.photometric = picture.colourChannels() == 3 ? P::rgb : picture.minIsWhite ? P::minIsWhite : P::minIsBlack;
  f.extraSamples = picture.alpha() ? 1 : 0;
  f.planar = picture.planar;
  f.rowsPerStrip = 16;
  f.samples = fixtureSamples(picture);
  testing::writeTIFF(path, f);
}

// ------------------------------------------------------------ the tools

// Debian's package of each tool.
const char* packageOf(const std::string& tool) {
  if (tool == "tiffcp" || tool == "tiff2rgba") return "libtiff-tools";
  if (tool == "convert") return "imagemagick";
  if (tool == "cjpeg" || tool == "djpeg") return "libjpeg-turbo-progs";
  if (tool == "pnmtopng" || tool == "pngtopnm") return "netpbm";
  if (tool == "heif-enc" || tool == "heif-convert") return "libheif-examples";
  if (tool == "avifenc" || tool == "avifdec") return "libavif-bin";
  return "?";
}

// Debian installs them here; a tool of the same name elsewhere on the path
// may be a stand-in.
fs::path toolPath(const std::string& tool) { return fs::path("/usr/bin") / tool; }

using Command = std::vector<std::string>;

// Runs a row's command in `folder`, each braced name of an argument made a
// path of that folder ({out} the file under test) and "> {name}" sending
// its output there; what it prints goes to `log`. Why it failed, when it
// did.
std::optional<std::string> runRow(const Command& command, const fs::path& folder, const std::string& outName,
                                  const fs::path& log) {
  std::vector<std::string> arguments;
  fs::path output;
  for (std::size_t i = 0; i < command.size(); ++i) {
    std::string argument = command[i];
    const auto open = argument.find('{'), close = argument.find('}');
    if (open != std::string::npos && close != std::string::npos && open < close) {
      const std::string name = argument.substr(open + 1, close - open - 1);
      argument.replace(open, close - open + 1, (folder / (name == "out" ? outName : name)).string());
    }
    if (argument == ">") continue;
    if (i > 0 && command[i - 1] == ">") output = argument;
    else arguments.push_back(argument);
  }
  const std::string tool = toolPath(arguments.front()).string();
  arguments.erase(arguments.begin());
  return testing::runTool(tool, arguments, {.output = output, .log = log});
}

std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ------------------------------------------------------------ the references

// A reference decoder's picture: RGBA, premultiplied, 0...1, top row first.
struct Shown {
  int width = 0, height = 0;
  std::vector<std::array<double, 4>> pixels;
};

// A Netpbm file as Netpbm and ImageMagick write them: P4 (bits, 1 black),
// P5, P6 or P7 of 8 or 16 bits a sample (the colours straight, alpha in the
// PAM's last channel).
std::optional<Shown> readPNM(const fs::path& path, std::string& failure) {
  const std::string bytes = fileText(path);
  std::size_t at = 0;
  const auto token = [&] {
    for (;;) {
      while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
      if (at < bytes.size() && bytes[at] == '#') {
        while (at < bytes.size() && bytes[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const std::size_t start = at;
    while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
    return bytes.substr(start, at - start);
  };
  const std::string magic = token();
  int width = 0, height = 0, depth = 0;
  long maximum = 0;
  if (magic == "P4") {
    width = std::stoi(token());
    height = std::stoi(token());
    ++at;
    const std::size_t rowBytes = (static_cast<std::size_t>(std::max(width, 0)) + 7) / 8;
    if (width <= 0 || height <= 0 || bytes.size() < at + rowBytes * height) {
      failure = path.filename().string() + " is a damaged PBM file";
      return std::nullopt;
    }
    Shown shown{width, height, {}};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const auto byte = static_cast<std::uint8_t>(bytes[at + y * rowBytes + x / 8]);
        const double value = (byte >> (7 - x % 8) & 1) != 0 ? 0.0 : 1.0;
        shown.pixels.push_back({value, value, value, 1});
      }
    return shown;
  }
  if (magic == "P5" || magic == "P6") {
    width = std::stoi(token());
    height = std::stoi(token());
    maximum = std::stol(token());
    depth = magic == "P5" ? 1 : 3;
  } else if (magic == "P7") {
    for (std::string key = token(); key != "ENDHDR" && !key.empty(); key = token()) {
      if (key == "WIDTH") width = std::stoi(token());
      else if (key == "HEIGHT") height = std::stoi(token());
      else if (key == "DEPTH") depth = std::stoi(token());
      else if (key == "MAXVAL") maximum = std::stol(token());
      else if (key == "TUPLTYPE") token();
    }
  } else {
    failure = path.filename().string() + " is no PNM file this harness reads (" + magic + ")";
    return std::nullopt;
  }
  ++at;  // the one white-space character before the samples
  const int bytesPerSample = maximum > 255 ? 2 : 1;
  const std::size_t needed = static_cast<std::size_t>(width) * height * depth * bytesPerSample;
  if (width <= 0 || height <= 0 || depth < 1 || depth > 4 || maximum <= 0 || bytes.size() < at + needed) {
    failure = path.filename().string() + " is a damaged PNM file";
    return std::nullopt;
  }
  Shown shown{width, height, {}};
  shown.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < shown.pixels.size(); ++i) {
    double s[4] = {0, 0, 0, 1};
    for (int c = 0; c < depth; ++c) {
      const std::size_t offset = at + (i * depth + c) * bytesPerSample;
      long code = static_cast<std::uint8_t>(bytes[offset]);
      if (bytesPerSample == 2) code = code << 8 | static_cast<std::uint8_t>(bytes[offset + 1]);
      s[c] = static_cast<double>(code) / maximum;
    }
    const bool alpha = depth == 2 || depth == 4;
    const double a = alpha ? s[depth - 1] : 1;
    const double r = s[0], g = depth >= 3 ? s[1] : s[0], b = depth >= 3 ? s[2] : s[0];
    shown.pixels[i] = {r * a, g * a, b * a, a};
  }
  return shown;
}

// A TIFF as tiff2rgba writes it, read through libtiff's RGBA reader: its
// colours premultiplied.
std::optional<Shown> readRGBATIFF(const fs::path& path, std::string& failure) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(path.c_str(), "r"), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  std::uint32_t width = 0, height = 0;
  if (tiff) {
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  }
  std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
  if (!tiff || width == 0 || height == 0 ||
      !TIFFReadRGBAImageOriented(tiff.get(), width, height, raster.data(), ORIENTATION_TOPLEFT, 1)) {
    failure = path.filename().string() + " is no TIFF libtiff's RGBA reader reads";
    return std::nullopt;
  }
  Shown shown{static_cast<int>(width), static_cast<int>(height), {}};
  for (const std::uint32_t p : raster)
    shown.pixels.push_back({TIFFGetR(p) / 255.0, TIFFGetG(p) / 255.0, TIFFGetB(p) / 255.0, TIFFGetA(p) / 255.0});
  return shown;
}

// A PNG as heif-convert and avifdec write them, its samples as stored.
std::optional<Shown> readStoredPNG(const fs::path& path, std::string& failure) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  png_structp png = file ? png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr) : nullptr;
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    failure = path.filename().string() + " cannot be read";
    return std::nullopt;
  }
  Shown shown;
  std::vector<std::uint16_t> samples;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    failure = path.filename().string() + " is a PNG libpng does not read";
    return std::nullopt;
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_set_expand(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
  png_set_expand_16(png);
  png_set_swap(png);
  png_read_update_info(png, info);
  shown.width = static_cast<int>(png_get_image_width(png, info));
  shown.height = static_cast<int>(png_get_image_height(png, info));
  samples.resize(static_cast<std::size_t>(shown.width) * shown.height * 4);
  std::vector<png_bytep> rows(static_cast<std::size_t>(shown.height));
  for (int y = 0; y < shown.height; ++y)
    rows[y] = reinterpret_cast<png_bytep>(samples.data() + static_cast<std::size_t>(y) * shown.width * 4);
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  for (std::size_t i = 0; i < samples.size(); i += 4) {
    const double a = samples[i + 3] / 65535.0;
    shown.pixels.push_back({samples[i] / 65535.0 * a, samples[i + 1] / 65535.0 * a, samples[i + 2] / 65535.0 * a, a});
  }
  return shown;
}

// The reference decoders: the commands that show the file under test, and
// the file they write it to.
// avifdec writes a 16-bit PNG of deeper samples where it is told, and reads
// what its strict checks refuse where it is told not to be strict.
enum class Reference {
  tiff2rgba, djpeg, pngtopnm, heifConvert, avifdec, avifdec16, avifdecNotStrict, imageMagick, none
};

struct ReferenceDecoder {
  std::vector<Command> commands;
  std::string shown;            // the file the commands write
  std::string alpha = {};       // a grey file of the alpha channel beside it
};

ReferenceDecoder referenceDecoder(Reference reference) {
  switch (reference) {
    case Reference::tiff2rgba: return {{{"tiff2rgba", "{out}", "{shown.tif}"}}, "shown.tif"};
    case Reference::djpeg: return {{{"djpeg", "-pnm", "-outfile", "{shown.pnm}", "{out}"}}, "shown.pnm"};
    case Reference::pngtopnm:
      return {{{"pngtopnm", "{out}", ">", "{shown.pnm}"}, {"pngtopnm", "-alpha", "{out}", ">", "{shown-alpha.pgm}"}},
              "shown.pnm",
              "shown-alpha.pgm"};
    case Reference::heifConvert: return {{{"heif-convert", "{out}", "{shown.png}"}}, "shown.png"};
    case Reference::avifdec: return {{{"avifdec", "{out}", "{shown.png}"}}, "shown.png"};
    case Reference::avifdec16: return {{{"avifdec", "-d", "16", "{out}", "{shown.png}"}}, "shown.png"};
    case Reference::avifdecNotStrict: return {{{"avifdec", "--no-strict", "{out}", "{shown.png}"}}, "shown.png"};
    case Reference::imageMagick:
      return {{{"convert", "{out}", "-colorspace", "sRGB", "-depth", "16", "{shown.pam}"}}, "shown.pam"};
    case Reference::none: return {};
  }
  return {};
}

std::optional<Shown> readShown(const fs::path& folder, const ReferenceDecoder& decoder, std::string& failure) {
  const fs::path path = folder / decoder.shown;
  const std::string extension = path.extension().string();
  std::optional<Shown> shown = extension == ".tif"   ? readRGBATIFF(path, failure)
                               : extension == ".png" ? readStoredPNG(path, failure)
                                                     : readPNM(path, failure);
  if (!shown || decoder.alpha.empty()) return shown;
  // pngtopnm gives the colours as stored and the alpha beside them.
  const std::optional<Shown> alpha = readPNM(folder / decoder.alpha, failure);
  if (!alpha || alpha->pixels.size() != shown->pixels.size()) return std::nullopt;
  for (std::size_t i = 0; i < shown->pixels.size(); ++i) {
    const double a = alpha->pixels[i][0];
    for (int c = 0; c < 3; ++c) shown->pixels[i][c] *= a;
    shown->pixels[i][3] = a;
  }
  return shown;
}

// ------------------------------------------------------------ the table

// What libtiff must find in a TIFF row's file, so that the row is sure to
// hold the layout it names: tiles of that size (0: strips), planes, the
// compression.
struct TIFFShape {
  std::uint32_t tileWidth = 0, tileHeight = 0;
  bool planar = false;
  std::uint16_t compression = COMPRESSION_NONE;
};

struct Layout {
  std::string name;
  Picture picture;
  std::string extension;  // of the file under test
  std::vector<Command> encode;
  Reference reference;
  // The greatest root mean square and single difference from the
  // reference allowed, in 255ths, over every channel of every pixel
  // (premultiplied).
  double rms = 0.6, most = 1.01;
  // The reason a layout Pelora does not read is refused with; empty for
  // a layout that is read.
  std::string refusal = {};
  std::optional<TIFFShape> shape = {};
  // Compared in sRGB, for a layout whose colours Pelora turns into the
  // working space (L*a*b*) or whose colour space the file names by code
  // points rather than by a profile (a HEIF's `nclx`, sRGB here), as the
  // reference decoders show the samples they decode; otherwise in the
  // file's own colour space, the samples as stored.
  bool inSRGB = false;
  // Amends the file the encoder wrote, for a layout no Debian encoder
  // writes.
  std::function<void(const fs::path&)> afterEncode = {};
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

Picture picture(int width, int height, int channels, int depth = 8) {
  Picture p;
  p.width = width;
  p.height = height;
  p.channels = channels;
  p.depth = depth;
  return p;
}

Picture withColours(Picture p, int colours) {
  p.colours = colours;
  return p;
}

// tiffcp from the TIFF source, with its options.
Layout tiffcp(std::string name, Picture source, Command options, TIFFShape shape, double rms = 0.6,
              double most = 1.01) {
  Command command = {"tiffcp"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"{source.tif}", "{out}"});
  return {std::move(name), source, ".tif", {command}, Reference::tiff2rgba, rms, most, {}, shape};
}

// ImageMagick from the PAM source, with its options.
Layout magickTIFF(std::string name, Picture source, Command options, std::optional<TIFFShape> shape = {},
                  Reference reference = Reference::tiff2rgba, double rms = 0.6, double most = 1.01) {
  Command command = {"convert", "{source.pam}"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back("{out}");
  return {std::move(name), source, ".tif", {command}, reference, rms, most, {}, shape};
}

Layout withReference(Layout layout, Reference reference) {
  layout.reference = reference;
  return layout;
}

Layout inSRGB(Layout layout) {
  layout.inSRGB = true;
  return layout;
}

Layout refusedTIFF(std::string name, Picture source, Command options, std::string kind) {
  Layout layout = magickTIFF(std::move(name), source, std::move(options), {}, Reference::none);
  layout.refusal = "the TIFF image is of a kind Pelora does not read (" + kind + ")";
  return layout;
}

TIFFShape tiles(std::uint32_t width, std::uint32_t height, std::uint16_t compression, bool planar = false) {
  return {width, height, planar, compression};
}
TIFFShape strips(std::uint16_t compression, bool planar = false) { return {0, 0, planar, compression}; }

std::vector<Layout> tiffLayouts() {
  const Picture strip = picture(100, 40, 3), panorama = picture(3000, 200, 3), wide = picture(3000, 480, 3);
  const Picture square = picture(300, 300, 3), small = picture(20, 10, 3);
  const Picture rgb16 = picture(100, 40, 3, 16), grey = picture(100, 40, 1), grey16 = picture(100, 40, 1, 16);
  const Picture rgba = picture(100, 40, 4), greyAlpha16 = picture(100, 40, 2, 16), bilevel = picture(100, 40, 1, 1);
  Picture minIsWhite = grey;
  minIsWhite.minIsWhite = true;
  Picture floats = picture(100, 40, 3, 16);
  floats.floating = true;
  Picture planar16 = picture(300, 300, 3, 16);
  planar16.planar = true;
  Picture rgb16Planar = rgb16;
  rgb16Planar.planar = true;
  const auto tile = [](int side) {
    return Command{"-define", "tiff:tile-geometry=" + std::to_string(side) + "x" + std::to_string(side)};
  };
  const auto with = [](Command a, const Command& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Command tiled256 = {"-t", "-w", "256", "-l", "256"};
  return {
      // Tiles of a fixed size, as image editors and ImageMagick write them
      // whatever the picture's: larger than the picture, and over pictures
      // many tiles wide but less than one high.
      magickTIFF("magick_tile256_100x40_rgb16_deflate", rgb16, with(tile(256), {"-depth", "16", "-compress", "zip"}),
                 tiles(256, 256, COMPRESSION_ADOBE_DEFLATE)),
      magickTIFF("magick_tile256_100x40_rgb8", strip, tile(256), tiles(256, 256, COMPRESSION_NONE)),
      magickTIFF("magick_tile256_3000x200_rgb8", panorama, tile(256), tiles(256, 256, COMPRESSION_NONE)),
      magickTIFF("magick_tile512_3000x480_rgb8_lzw", wide, with(tile(512), {"-compress", "lzw"}),
                 tiles(512, 512, COMPRESSION_LZW)),
      magickTIFF("magick_tile256_300x300_rgb8", square, tile(256), tiles(256, 256, COMPRESSION_NONE)),
      magickTIFF("magick_tile128_20x10_rgba8_deflate", picture(20, 10, 4), with(tile(128), {"-compress", "zip"}),
                 tiles(128, 128, COMPRESSION_ADOBE_DEFLATE)),
      // libtiff's own writer: tiles of 16 to 512 over pictures smaller and
      // larger than a tile, in each compression.
      tiffcp("tiffcp_tile16_100x40_rgb8", strip, {"-t", "-w", "16", "-l", "16"}, tiles(16, 16, COMPRESSION_NONE)),
      tiffcp("tiffcp_tile16_17x33_rgb8", picture(17, 33, 3), {"-t", "-w", "16", "-l", "16"},
             tiles(16, 16, COMPRESSION_NONE)),
      tiffcp("tiffcp_tile32x16_20x10_rgb8", small, {"-t", "-w", "32", "-l", "16"}, tiles(32, 16, COMPRESSION_NONE)),
      tiffcp("tiffcp_tile64_100x40_rgb8_lzw_predictor", strip, {"-c", "lzw:2", "-t", "-w", "64", "-l", "64"},
             tiles(64, 64, COMPRESSION_LZW)),
      tiffcp("tiffcp_tile128_100x40_rgb16_deflate_predictor", rgb16, {"-c", "zip:2", "-t", "-w", "128", "-l", "128"},
             tiles(128, 128, COMPRESSION_ADOBE_DEFLATE)),
      tiffcp("tiffcp_tile256_100x40_grey8_packbits", grey, with({"-c", "packbits"}, tiled256),
             tiles(256, 256, COMPRESSION_PACKBITS)),
      tiffcp("tiffcp_tile256_1x1_grey16", picture(1, 1, 1, 16), tiled256, tiles(256, 256, COMPRESSION_NONE)),
      tiffcp("tiffcp_tile512_100x40_rgba8_planar_deflate", rgba,
             {"-c", "zip", "-p", "separate", "-t", "-w", "512", "-l", "512"},
             tiles(512, 512, COMPRESSION_ADOBE_DEFLATE, true)),
      tiffcp("tiffcp_tile256_300x300_rgb16_planar_lzw", planar16, with({"-c", "lzw:2"}, tiled256),
             tiles(256, 256, COMPRESSION_LZW, true)),
      tiffcp("tiffcp_tile256_3000x200_rgb8_zstd", panorama, with({"-c", "zstd"}, tiled256),
             tiles(256, 256, COMPRESSION_ZSTD)),
      tiffcp("tiffcp_tile32_100x40_rgb8_lzma", strip, {"-c", "lzma", "-t", "-w", "32", "-l", "32"},
             tiles(32, 32, COMPRESSION_LZMA)),
      tiffcp("tiffcp_tile256_100x40_rgb8_webp", strip, with({"-c", "webp"}, tiled256),
             tiles(256, 256, COMPRESSION_WEBP)),
      tiffcp("tiffcp_tile256_100x40_rgb16_lerc", rgb16, with({"-c", "lerc"}, tiled256),
             tiles(256, 256, COMPRESSION_LERC)),
      tiffcp("tiffcp_tile256_100x40_rgb8_jpeg_ycbcr", strip, with({"-c", "jpeg"}, tiled256),
             tiles(256, 256, COMPRESSION_JPEG)),
      tiffcp("tiffcp_tile256_100x40_rgb8_jpeg_rgb", strip, with({"-c", "jpeg:r"}, tiled256),
             tiles(256, 256, COMPRESSION_JPEG)),
      // libtiff's RGBA reader takes 16-bit grey with alpha for grey alone.
      withReference(tiffcp("tiffcp_tile256_100x40_greyalpha16", greyAlpha16, tiled256, tiles(256, 256, COMPRESSION_NONE)),
                    Reference::imageMagick),
      tiffcp("tiffcp_tile256_100x40_bilevel_g4", bilevel, with({"-c", "g4"}, tiled256),
             tiles(256, 256, COMPRESSION_CCITTFAX4)),
      withReference(tiffcp("tiffcp_tile256_100x40_float32_deflate_predictor", floats, with({"-c", "zip:3"}, tiled256),
                           tiles(256, 256, COMPRESSION_ADOBE_DEFLATE)),
                    Reference::imageMagick),
      tiffcp("tiffcp_tile256_100x40_rgb16_bigtiff_bigendian", rgb16, with({"-8", "-B"}, tiled256),
             tiles(256, 256, COMPRESSION_NONE)),
      // Strips of one row, of a few, of more rows than the picture has.
      tiffcp("tiffcp_strips1_100x40_rgb8", strip, {"-s", "-r", "1"}, strips(COMPRESSION_NONE)),
      tiffcp("tiffcp_strips7_100x40_grey8_packbits", grey, {"-c", "packbits", "-s", "-r", "7"},
             strips(COMPRESSION_PACKBITS)),
      tiffcp("tiffcp_strips1000_100x40_rgb16_deflate", rgb16, {"-c", "zip:2", "-s", "-r", "1000"},
             strips(COMPRESSION_ADOBE_DEFLATE)),
      tiffcp("tiffcp_strips16_100x40_rgb8_jpeg_ycbcr", strip, {"-c", "jpeg", "-s", "-r", "16"}, strips(COMPRESSION_JPEG)),
      tiffcp("tiffcp_strips16_100x40_rgb8_jpeg_rgb", strip, {"-c", "jpeg:r", "-s", "-r", "16"}, strips(COMPRESSION_JPEG)),
      tiffcp("tiffcp_strips5_100x40_rgba8_planar_lzw", rgba, {"-c", "lzw", "-p", "separate", "-s", "-r", "5"},
             strips(COMPRESSION_LZW, true)),
      tiffcp("tiffcp_strips8_100x40_grey16_zstd", grey16, {"-c", "zstd", "-s", "-r", "8"}, strips(COMPRESSION_ZSTD)),
      tiffcp("tiffcp_strips8_100x40_rgb8_lzma", strip, {"-c", "lzma", "-s", "-r", "8"}, strips(COMPRESSION_LZMA)),
      tiffcp("tiffcp_strips40_100x40_rgba8_webp", rgba, {"-c", "webp", "-s", "-r", "40"}, strips(COMPRESSION_WEBP)),
      tiffcp("tiffcp_strips8_100x40_rgb8_lerc_deflate", strip, {"-c", "lerc:0:s1", "-s", "-r", "8"},
             strips(COMPRESSION_LERC)),
      tiffcp("tiffcp_strips4_100x40_minwhite8", minIsWhite, {"-s", "-r", "4"}, strips(COMPRESSION_NONE)),
      tiffcp("tiffcp_strips10_100x40_bilevel_g3", bilevel, {"-c", "g3:2d", "-s", "-r", "10"},
             strips(COMPRESSION_CCITTFAX3)),
      tiffcp("tiffcp_strips8_100x40_rgb16_bigendian_planar", rgb16Planar, {"-B", "-s", "-r", "8"},
             strips(COMPRESSION_NONE, true)),
      // ImageMagick's layouts of depths, colours and alpha.
      magickTIFF("magick_strips_100x40_rgb16_planar_zip", rgb16, {"-depth", "16", "-interlace", "plane", "-compress", "zip"},
                 strips(COMPRESSION_ADOBE_DEFLATE, true)),
      magickTIFF("magick_strips3_100x40_rgba8_associated", rgba,
                 {"-define", "tiff:alpha=associated", "-define", "tiff:rows-per-strip=3"}),
      // libtiff's RGBA reader premultiplies 16-bit samples after it takes
      // their high bytes.
      magickTIFF("magick_strips_100x40_rgba16_unassociated", picture(100, 40, 4, 16), {"-depth", "16"}, {},
                 Reference::tiff2rgba, 0.6, 1.6),
      magickTIFF("magick_strips_100x40_palette8", withColours(strip, 40), {"-type", "palette"}),
      magickTIFF("magick_strips_100x40_palette4", withColours(strip, 12), {"-type", "palette", "-depth", "4"}),
      magickTIFF("magick_strips_100x40_grey4", grey, {"-colorspace", "gray", "-depth", "4"}),
      magickTIFF("magick_strips_100x40_grey2", grey, {"-colorspace", "gray", "-depth", "2"}),
      magickTIFF("magick_strips_100x40_cmyk8", strip, {"-colorspace", "CMYK"}),
      // libtiff's RGBA reader makes RGB of L*a*b* by a rougher sum of its own.
      inSRGB(magickTIFF("magick_strips_100x40_lab16", rgb16, {"-colorspace", "Lab", "-depth", "16"}, {},
                        Reference::imageMagick, 3, 10)),
      magickTIFF("magick_strips_100x40_cmyk16", rgb16, {"-colorspace", "CMYK", "-depth", "16"}, {},
                 Reference::imageMagick, 1.0, 2.01),
      magickTIFF("magick_strips_100x40_rgb12", rgb16, {"-depth", "12"}, {}, Reference::imageMagick),
      magickTIFF("magick_strips_100x40_rgb32", rgb16, {"-depth", "32"}, {}, Reference::imageMagick),
      magickTIFF("magick_strips_100x40_float16", rgb16, {"-define", "quantum:format=floating-point", "-depth", "16", "-compress", "zip"}, {},
                 Reference::imageMagick),
      magickTIFF("magick_strips_100x40_float32", rgb16, {"-define", "quantum:format=floating-point", "-depth", "32", "-compress", "zip"}, {},
                 Reference::imageMagick),
      magickTIFF("magick_strips_100x40_rgb16_msb", rgb16, {"-depth", "16", "-endian", "MSB"}),
      refusedTIFF("magick_100x40_integer64", rgb16, {"-define", "quantum:format=unsigned", "-depth", "64"},
                  "64-bit integer samples"),
      refusedTIFF("magick_100x40_float64", rgb16, {"-define", "quantum:format=floating-point", "-depth", "64", "-compress", "zip"},
                  "64-bit floating-point samples"),
      refusedTIFF("magick_100x40_float24", rgb16, {"-define", "quantum:format=floating-point", "-depth", "24", "-compress", "zip"},
                  "24-bit floating-point samples"),
  };
}

// cjpeg from the PPM or PGM source, with its options.
Layout cjpeg(std::string name, Picture source, Command options, double rms = 0.6, double most = 1.01) {
  Command command = {"cjpeg"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"-outfile", "{out}", "{source.ppm}"});
  return {std::move(name), source, ".jpg", {command}, Reference::djpeg, rms, most};
}

std::vector<Layout> jpegLayouts() {
  const Picture photo = picture(100, 40, 3), grey = picture(100, 40, 1), odd = picture(37, 23, 3);
  return {
      cjpeg("cjpeg_baseline_420", photo, {}),
      cjpeg("cjpeg_baseline_444", photo, {"-sample", "1x1"}),
      cjpeg("cjpeg_baseline_422", photo, {"-sample", "2x1"}),
      cjpeg("cjpeg_baseline_440", photo, {"-sample", "1x2"}),
      cjpeg("cjpeg_baseline_411_odd", odd, {"-sample", "4x1"}),
      cjpeg("cjpeg_quality100_optimized", photo, {"-quality", "100", "-optimize"}),
      cjpeg("cjpeg_progressive", photo, {"-progressive"}),
      cjpeg("cjpeg_progressive_odd", odd, {"-progressive", "-sample", "1x1"}),
      cjpeg("cjpeg_arithmetic", photo, {"-arithmetic"}),
      cjpeg("cjpeg_arithmetic_progressive", photo, {"-arithmetic", "-progressive"}),
      cjpeg("cjpeg_restart_rows", photo, {"-restart", "1"}),
      cjpeg("cjpeg_restart_blocks_progressive", photo, {"-restart", "3B", "-progressive"}),
      cjpeg("cjpeg_rgb_components", photo, {"-rgb"}),
      cjpeg("cjpeg_grayscale_of_colour", photo, {"-grayscale"}),
      cjpeg("cjpeg_grey", grey, {}),
      cjpeg("cjpeg_grey_progressive_arithmetic", grey, {"-progressive", "-arithmetic"}),
      cjpeg("cjpeg_panorama_3000x200", picture(3000, 200, 3), {"-progressive"}),
      {"magick_cmyk", photo, ".jpg", {{"convert", "{source.ppm}", "-colorspace", "CMYK", "{out}"}}, Reference::djpeg},
      {"magick_cmyk_progressive",
       photo,
       ".jpg",
       {{"convert", "{source.ppm}", "-colorspace", "CMYK", "-interlace", "JPEG", "{out}"}},
       Reference::djpeg},
  };
}

// pnmtopng from the PNM source, with its options.
Layout pnmtopng(std::string name, Picture source, Command options) {
  Command command = {"pnmtopng"};
  if (source.alpha()) command.push_back("-alpha={alpha.pgm}");
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"{source.ppm}", ">", "{out}"});
  return {std::move(name), source, ".png", {command}, Reference::pngtopnm};
}

Layout magickPNG(std::string name, Picture source, std::string prefix, Command options = {}) {
  Command command = {"convert", "{source.pam}"};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(prefix + "{out}");
  return {std::move(name), source, ".png", {command}, Reference::pngtopnm};
}

std::vector<Layout> pngLayouts() {
  return {
      pnmtopng("pnmtopng_grey1", picture(100, 40, 1, 1), {}),
      pnmtopng("pnmtopng_grey2", picture(100, 40, 1, 2), {}),
      pnmtopng("pnmtopng_grey4", picture(100, 40, 1, 4), {}),
      pnmtopng("pnmtopng_grey8", picture(100, 40, 1), {}),
      pnmtopng("pnmtopng_grey16", picture(100, 40, 1, 16), {}),
      pnmtopng("pnmtopng_greyalpha8", picture(100, 40, 2), {}),
      pnmtopng("pnmtopng_greyalpha16", picture(100, 40, 2, 16), {}),
      pnmtopng("pnmtopng_rgb8", picture(100, 40, 3), {}),
      pnmtopng("pnmtopng_rgb16", picture(100, 40, 3, 16), {}),
      pnmtopng("pnmtopng_rgba8", picture(100, 40, 4), {}),
      pnmtopng("pnmtopng_rgba16", picture(100, 40, 4, 16), {}),
      pnmtopng("pnmtopng_palette4", withColours(picture(100, 40, 3), 12), {}),
      pnmtopng("pnmtopng_palette8_transparent", withColours(picture(100, 40, 4), 40), {}),
      pnmtopng("pnmtopng_rgb8_transparent_colour", picture(100, 40, 3), {"-transparent=black"}),
      pnmtopng("pnmtopng_grey1_interlaced", picture(37, 23, 1, 1), {"-interlace"}),
      pnmtopng("pnmtopng_grey4_interlaced", picture(37, 23, 1, 4), {"-interlace"}),
      pnmtopng("pnmtopng_greyalpha16_interlaced", picture(37, 23, 2, 16), {"-interlace"}),
      pnmtopng("pnmtopng_rgb16_interlaced", picture(37, 23, 3, 16), {"-interlace"}),
      pnmtopng("pnmtopng_rgba8_interlaced", picture(37, 23, 4), {"-interlace"}),
      pnmtopng("pnmtopng_palette2_interlaced", withColours(picture(37, 23, 3), 4), {"-interlace"}),
      magickPNG("magick_png8_palette", withColours(picture(100, 40, 3), 40), "PNG8:"),
      magickPNG("magick_png24", picture(100, 40, 3), "PNG24:"),
      magickPNG("magick_png32", picture(100, 40, 4), "PNG32:"),
      magickPNG("magick_png48", picture(100, 40, 3, 16), "PNG48:"),
      magickPNG("magick_png64_interlaced", picture(100, 40, 4, 16), "PNG64:", {"-interlace", "PNG"}),
      magickPNG("magick_grey16", picture(100, 40, 1, 16), "PNG:", {"-define", "png:color-type=0"}),
      magickPNG("magick_panorama_3000x200", picture(3000, 200, 3), "PNG24:"),
  };
}

// heif-enc (x265 and libaom) and avifenc (libaom) from the smooth PNG
// source, compared in sRGB. Their colours are YCbCr, which Pelora and the
// reference decoders each turn into RGB: up to 8 levels apart in a channel,
// and 1 in their root mean square, where the decoders' chroma upsampling
// and rounding differ.
Layout heifEnc(std::string name, Picture source, Command options, Reference reference = Reference::heifConvert) {
  Command command = {"heif-enc", "-q", "90"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"-o", "{out}", "{source.png}"});
  const bool av1 = std::find(options.begin(), options.end(), "-A") != options.end();
  Layout layout{std::move(name), source, av1 ? ".avif" : ".heic", {command}, reference, 1.0, 8.0};
  layout.inSRGB = true;
  return layout;
}

Layout avifenc(std::string name, Picture source, Command options, Reference reference = Reference::avifdec,
               std::function<void(const fs::path&)> afterEncode = {}, double rms = 1.0) {
  Command command = {"avifenc", "-s", "8", "--min", "4", "--max", "12"};
  command.insert(command.end(), options.begin(), options.end());
  command.insert(command.end(), {"{source.png}", "-o", "{out}"});
  Layout layout{std::move(name), source, ".avif", {command}, reference, rms, 8.0};
  layout.inSRGB = true;
  layout.afterEncode = std::move(afterEncode);
  return layout;
}

// 8, 10 and 12 bits, 4:2:0 and 4:4:4, alpha in full and limited range,
// grids, and the container's rotation and mirroring; against heif-convert
// for HEVC and avifdec for AV1 (heif-convert where avifdec leaves the
// rotation and the mirroring to its caller), 16-bit for deeper samples.
// The pictures are 256 × 128, a 2 × 2 grid of 128 × 64 tiles.
std::vector<Layout> heifLayouts() {
  const auto smooth = [](int channels, int depth) {
    Picture p = picture(256, 128, channels, depth);
    p.smooth = true;
    return p;
  };
  const Picture rgb8 = smooth(3, 8), rgb16 = smooth(3, 16), rgba8 = smooth(4, 8), rgba16 = smooth(4, 16);
  const auto limited = testing::markAVIFAlphaLimited;
  using R = Reference;
  return {
      heifEnc("heifenc_hevc_rgb8_420", rgb8, {}),
      heifEnc("heifenc_hevc_rgb8_444", rgb8, {"-p", "chroma=444"}),
      heifEnc("heifenc_hevc_rgb10_420", rgb16, {"-b", "10"}),
      heifEnc("heifenc_hevc_rgb12_444", rgb16, {"-b", "12", "-p", "chroma=444"}),
      heifEnc("heifenc_hevc_rgba8", rgba8, {}),
      heifEnc("heifenc_hevc_rgba10", rgba16, {"-b", "10"}),
      heifEnc("heifenc_hevc_rgb8_lossless_444_identity", rgb8, {"-L", "-p", "chroma=444", "--matrix_coefficients=0"}),
      heifEnc("heifenc_av1_rgb8_420", rgb8, {"-A"}, R::avifdec),
      // heif-enc's deeper AVIF ends in libaom's assertion (libheif 1.15).
      heifEnc("heifenc_av1_rgb8_444", rgb8, {"-A", "-p", "chroma=444"}, R::avifdec),
      heifEnc("heifenc_av1_rgba8", rgba8, {"-A"}, R::avifdec),
      avifenc("avifenc_rgb8_420", rgb8, {"-d", "8", "-y", "420"}),
      avifenc("avifenc_rgb8_444", rgb8, {"-d", "8", "-y", "444"}),
      avifenc("avifenc_rgb8_420_limited_range", rgb8, {"-d", "8", "-y", "420", "-r", "limited"}),
      avifenc("avifenc_rgb10_420", rgb16, {"-d", "10", "-y", "420"}, R::avifdec16),
      avifenc("avifenc_rgb12_444", rgb16, {"-d", "12", "-y", "444"}, R::avifdec16),
      // libavif and libheif turn grey into RGB a little apart.
      avifenc("avifenc_monochrome8", rgb8, {"-d", "8", "-y", "400"}, R::avifdec, {}, 1.5),
      avifenc("avifenc_rgba8_444", rgba8, {"-d", "8", "-y", "444"}),
      avifenc("avifenc_rgba10_420", rgba16, {"-d", "10", "-y", "420"}, R::avifdec16),
      // No Debian encoder codes alpha in limited range.
      avifenc("avifenc_rgba8_444_alpha_limited_range", rgba8, {"-d", "8", "-y", "444"}, R::avifdec, limited),
      avifenc("avifenc_rgba10_444_alpha_limited_range", rgba16, {"-d", "10", "-y", "444"}, R::avifdec16, limited),
      // The alpha plane without a size of its own, as older versions of
      // libavif wrote it; avifdec reads it where it is not strict.
      avifenc("avifenc_rgba8_444_alpha_undeclared_size", rgba8, {"-d", "8", "-y", "444"}, R::avifdecNotStrict,
              testing::removeHEIFAlphaExtent),
      avifenc("avifenc_grid2x2_rgb8_444", rgb8, {"-d", "8", "-y", "444", "--grid", "2x2"}),
      avifenc("avifenc_grid2x2_rgba8_444", rgba8, {"-d", "8", "-y", "444", "--grid", "2x2"}),
      avifenc("avifenc_grid2x2_rgba8_444_alpha_limited_range", rgba8, {"-d", "8", "-y", "444", "--grid", "2x2"},
              R::avifdec, limited),
      avifenc("avifenc_irot1_rgb8_444", rgb8, {"-d", "8", "-y", "444", "--irot", "1"}, R::heifConvert),
      avifenc("avifenc_irot3_rgb8_444", rgb8, {"-d", "8", "-y", "444", "--irot", "3"}, R::heifConvert),
      avifenc("avifenc_imir0_rgb8_444", rgb8, {"-d", "8", "-y", "444", "--imir", "0"}, R::heifConvert),
      avifenc("avifenc_imir1_rgb8_444", rgb8, {"-d", "8", "-y", "444", "--imir", "1"}, R::heifConvert),
      avifenc("avifenc_irot1_imir1_rgb8_444", rgb8, {"-d", "8", "-y", "444", "--irot", "1", "--imir", "1"},
              R::heifConvert),
  };
}

// The table: each kind's rows.
std::vector<Layout> writerLayouts() {
  std::vector<Layout> table;
  for (auto kind : {tiffLayouts, jpegLayouts, pngLayouts, heifLayouts})
    for (Layout& layout : kind()) table.push_back(std::move(layout));
  return table;
}

// ------------------------------------------------------------ the harness

class WriterLayouts : public ::testing::TestWithParam<Layout> {};

void writeSources(const Layout& layout, const fs::path& folder) {
  std::set<std::string> names;
  for (const Command& command : layout.encode)
    for (const std::string& argument : command) {
      const auto open = argument.find('{'), close = argument.find('}');
      if (open != std::string::npos && close != std::string::npos) names.insert(argument.substr(open + 1, close - open - 1));
    }
  const Picture& p = layout.picture;
  if (names.contains("source.ppm")) writePNM(folder / "source.ppm", p, PNMPart::colour);
  if (names.contains("source.pam")) writePNM(folder / "source.pam", p, PNMPart::all);
  if (names.contains("alpha.pgm")) writePNM(folder / "alpha.pgm", p, PNMPart::alpha);
  if (names.contains("source.png")) writeSourcePNG(folder / "source.png", p);
  if (names.contains("source.tif")) writeSourceTIFF(folder / "source.tif", p);
}

void expectShape(const fs::path& file, const TIFFShape& shape) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "r"), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  ASSERT_TRUE(tiff);
  std::uint32_t tileWidth = 0, tileHeight = 0;
  std::uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
  TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  EXPECT_EQ(TIFFIsTiled(tiff.get()) != 0, shape.tileWidth != 0) << "the writer made no such layout";
  EXPECT_EQ(tileWidth, shape.tileWidth);
  EXPECT_EQ(tileHeight, shape.tileHeight);
  EXPECT_EQ(planar == PLANARCONFIG_SEPARATE, shape.planar);
  EXPECT_EQ(compression, shape.compression);
}

TEST_P(WriterLayouts, ReadAsTheirKindsReferenceDecoderShowsThem) {
  const Layout& layout = GetParam();
  const ReferenceDecoder reference = referenceDecoder(layout.reference);
  std::vector<Command> commands = layout.encode;
  commands.insert(commands.end(), reference.commands.begin(), reference.commands.end());
  for (const Command& command : commands)
    if (!fs::exists(toolPath(command.front())))
      GTEST_SKIP() << toolPath(command.front()).string() << " is not installed (Debian's " << packageOf(command.front())
                   << "; scripts/setup installs it)";

  testing::TemporaryDirectory directory;
  const fs::path& folder = directory.path();
  const std::string outName = "out" + layout.extension;
  const fs::path out = folder / outName, log = folder / "tools.log";
  writeSources(layout, folder);
  for (const Command& command : layout.encode)
    if (const auto failure = runRow(command, folder, outName, log)) FAIL() << *failure << ":\n" << fileText(log);
  if (layout.afterEncode) layout.afterEncode(out);
  if (layout.shape) expectShape(out, *layout.shape);

  if (!layout.refusal.empty()) {
    try {
      readImageFileOrThrow(out);
      ADD_FAILURE() << "read, where it is refused as " << layout.refusal;
    } catch (const ImageFileError& error) {
      EXPECT_EQ(error.what(), layout.refusal);
    }
    return;
  }
  ImagePtr read;
  try {
    read = readImageFileOrThrow(out);
  } catch (const std::exception& error) {
    FAIL() << "not read: " << error.what();
  }
  ASSERT_TRUE(read);

  for (const Command& command : reference.commands)
    if (const auto failure = runRow(command, folder, outName, log)) FAIL() << *failure << ":\n" << fileText(log);
  std::string failure;
  const std::optional<Shown> shown = readShown(folder, reference, failure);
  ASSERT_TRUE(shown) << failure;
  const Rect extent = read->extent();
  ASSERT_EQ(extent.width, shown->width);
  ASSERT_EQ(extent.height, shown->height);

  // Pelora's pixels in the file's own colour space: the samples as
  // stored, as the reference decoders show them.
  ImageContext::Options options;
  options.workingFormat = PixelFormat::rgbaf;
  const ImageContext context(options);
  const std::vector<PixelF> pixels = testing::renderPixels(
      context, read, extent, layout.inSRGB ? ColorProfile::named(NamedColorSpace::sRGB) : read->colorSpace());
  ASSERT_EQ(pixels.size(), shown->pixels.size());
  double sum = 0, most = 0;
  std::size_t worst = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const float ours[4] = {pixels[i].r, pixels[i].g, pixels[i].b, pixels[i].a};
    for (int c = 0; c < 4; ++c) {
      const double difference = std::fabs(ours[c] - shown->pixels[i][c]) * 255;
      sum += difference * difference;
      if (difference > most) {
        most = difference;
        worst = i;
      }
    }
  }
  const double rms = std::sqrt(sum / (4.0 * static_cast<double>(pixels.size())));
  const auto at = [&](std::size_t i) {
    std::ostringstream text;
    text << "(" << i % static_cast<std::size_t>(shown->width) << ", " << i / static_cast<std::size_t>(shown->width)
         << "): Pelora " << pixels[i].r * 255 << " " << pixels[i].g * 255 << " " << pixels[i].b * 255 << " "
         << pixels[i].a * 255 << ", reference " << shown->pixels[i][0] * 255 << " " << shown->pixels[i][1] * 255 << " "
         << shown->pixels[i][2] * 255 << " " << shown->pixels[i][3] * 255;
    return text.str();
  };
  EXPECT_LE(rms, layout.rms) << "most apart at " << at(worst);
  EXPECT_LE(most, layout.most) << "most apart at " << at(worst);
}

INSTANTIATE_TEST_SUITE_P(, WriterLayouts, ::testing::ValuesIn(writerLayouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) { return info.param.name; });

}  // namespace
}  // namespace pelora
