/*
 * Paints and computes a set of sample images, raw files, lookup tables and a colour profile, and
 * writes them into three subfolders of a root. Pictures are drawn with QPainter or pixel by pixel,
 * then saved directly or passed through the DNG writer as linear light. No random source is
 * involved; sizes, colours and dates are constants. A failed write throws, which ends the run and
 * leaves the files written so far in place. On success the caller gets the paths in the order of
 * writing.
 */
#include "PreviewFixtureGenerator/PreviewFixtureGenerator.h"

#include "PreviewFixtureGenerator/DNGWriter.h"
#include "PreviewFixtureGenerator/EXRWriter.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exiv2/exiv2.hpp>
#include <fstream>
#include <lcms2.h>
#include <stdexcept>

namespace pelora::testing {

namespace {

namespace fs = std::filesystem;

// The one place where a failed step becomes an exception; the helpers below pass it their success
// flag and the file concerned.
void check(bool ok, const fs::path& file) {
  if (!ok) throw std::runtime_error("Cannot write fixture " + file.string());
}

void saveImage(const QImage& image, const fs::path& file, const char* format, int quality = -1) {
  check(image.save(QString::fromStdString(file.string()), format, quality), file);
}

// The disc spans 28 to 228 on both axes, centred in the 256-pixel square. Its surroundings stay
// fully transparent and its edge is antialiased, so the file also holds partial alpha.
QImage circleRed() {
  QImage image(256, 256, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(255, 0, 0));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(28, 28, 200, 200));
  return image;
}

QImage gradientGrey() {
  QImage image(512, 64, QImage::Format_RGB32);
  for (int x = 0; x < 512; ++x) {
    // Adding 255, half the divisor, rounds to the nearest level: x = 0 gives 0, x = 256 gives
    // 65535 / 511 = 128, and x = 511 gives 255.
    const int v = (x * 255 + 255) / 511;
    for (int y = 0; y < 64; ++y) image.setPixel(x, y, qRgb(v, v, v));
  }
  return image;
}

QImage gradientColour() {
  QImage image(512, 64, QImage::Format_RGB32);
  for (int x = 0; x < 512; ++x) {
    // Dividing by 512 rather than 511 keeps the hue below 1: the last column is at about 359
    // degrees, not back at the first column's red.
    const QColor c = QColor::fromHsvF(static_cast<float>(x) / 512.0f, 1.0f, 1.0f);
    for (int y = 0; y < 64; ++y) image.setPixel(x, y, c.rgb());
  }
  return image;
}

QImage macbethChart() {
  // The 24 patches of the colour checker chart in sRGB, row by row.
  static const int patches[24][3] = {
      {115, 82, 68},   {194, 150, 130}, {98, 122, 157},  {87, 108, 67},   {133, 128, 177}, {103, 189, 170},
      {214, 126, 44},  {80, 91, 166},   {193, 90, 99},   {94, 60, 108},   {157, 188, 64},  {224, 163, 46},
      {56, 61, 150},   {70, 148, 73},   {175, 54, 60},   {231, 199, 31},  {187, 86, 149},  {8, 133, 161},
      {243, 243, 242}, {200, 200, 200}, {160, 160, 160}, {122, 122, 121}, {85, 85, 85},    {52, 52, 52}};
  // Patches of 90 pixels on a pitch of 100, with the extra 10 closing the border at the right and
  // bottom. Patch 7 is column 1, row 1, at (110, 110); the last column ends at 600 of 610.
  QImage image(6 * 100 + 10, 4 * 100 + 10, QImage::Format_RGB32);
  image.fill(QColor(20, 20, 20));
  QPainter p(&image);
  for (int i = 0; i < 24; ++i)
    p.fillRect(10 + (i % 6) * 100, 10 + (i / 6) * 100, 90, 90, QColor(patches[i][0], patches[i][1], patches[i][2]));
  return image;
}

// A synthetic landscape: sky, a sun, hills and a structure, so that filters
// have tones, colours and edges to work on.
QImage scene(int width, int height, QColor sky, QColor ground, bool bridge) {
  // Positions are mostly fractions of the size, so one composition serves landscape and portrait.
  // Later shapes cover earlier ones: sky, sun, hills, then the structure in front.
  QImage image(width, height, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient skyGradient(0, 0, 0, height * 0.6);
  skyGradient.setColorAt(0, sky.darker(160));
  skyGradient.setColorAt(1, sky.lighter(130));
  p.fillRect(0, 0, width, height, skyGradient);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 240, 200));
  p.drawEllipse(QPointF(width * 0.78, height * 0.22), height * 0.08, height * 0.08);
  QPainterPath hills;
  hills.moveTo(0, height * 0.65);
  // The ridge moves between 0.53 and 0.71 of the height. Its last point lies on the right edge
  // only if the width is a multiple of 20, as the widths used below are; another width would leave
  // a sliver of sky there.
  for (int x = 0; x <= width; x += 20)
    hills.lineTo(x, height * (0.62 + 0.06 * std::sin(x * 0.01) + 0.03 * std::sin(x * 0.037)));
  hills.lineTo(width, height);
  hills.lineTo(0, height);
  p.setBrush(ground);
  p.drawPath(hills);
  if (bridge) {
    p.setBrush(QColor(192, 54, 44));
    p.drawRect(QRectF(width * 0.25, height * 0.2, width * 0.03, height * 0.5));
    p.drawRect(QRectF(width * 0.65, height * 0.2, width * 0.03, height * 0.5));
    p.drawRect(QRectF(0, height * 0.55, width, height * 0.025));
  } else {
    p.setBrush(QColor(230, 225, 210));
    p.drawRect(QRectF(width * 0.15, height * 0.45, width * 0.3, height * 0.25));
    p.setBrush(QColor(120, 40, 30));
    p.drawPolygon(QPolygonF({QPointF(width * 0.12, height * 0.45), QPointF(width * 0.3, height * 0.3),
                             QPointF(width * 0.48, height * 0.45)}));
    p.setBrush(QColor(30, 60, 160));
    p.drawRoundedRect(QRectF(width * 0.55, height * 0.62, width * 0.25, height * 0.1), 20, 20);
    p.setBrush(QColor(20, 20, 20));
    p.drawEllipse(QPointF(width * 0.6, height * 0.72), height * 0.035, height * 0.035);
    p.drawEllipse(QPointF(width * 0.75, height * 0.72), height * 0.035, height * 0.035);
  }
  return image;
}

void setCaptureDate(const fs::path& file, const char* dateTime, const char* offset) {
  auto image = Exiv2::ImageFactory::open(file.string());
  // Reading first lets writeMetadata keep what the file already holds. The image must therefore
  // have been saved before this is called.
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  exif["Exif.Photo.DateTimeOriginal"] = std::string(dateTime);
  exif["Exif.Image.DateTime"] = std::string(dateTime);
  exif["Exif.Photo.OffsetTimeOriginal"] = std::string(offset);
  exif["Exif.Image.Make"] = std::string("Pelora");
  exif["Exif.Image.Model"] = std::string("Synthetic Camera");
  image->writeMetadata();
}

double identity(double x) { return x; }
// Input 127 of 255 already reaches full scale and everything above it is cut to 1: 0.25 becomes
// about 0.502.
double levelsIn127(double x) { return std::min(1.0, x * 255.0 / 127.0); }
// The counterpart squeezes the output: 1 becomes about 0.498, and nothing is cut.
double levelsOut127(double x) { return x * 127.0 / 255.0; }

void writeText(const fs::path& file, const std::string& text) {
  // Binary mode keeps the line ends as they are on each platform.
  std::ofstream out(file, std::ios::binary);
  out << text;
  check(static_cast<bool>(out.flush()), file);
}

// An RGB output-class profile with a paper-like white and a slightly
// compressed gamut, standing in for a fine-art printer profile.
void writePrinterProfile(const fs::path& file) {
  cmsCIExyY white{0.3457, 0.3585, 1.0};
  cmsCIExyYTRIPLE primaries{{0.6600, 0.3300, 1.0}, {0.2300, 0.6500, 1.0}, {0.1550, 0.0750, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
  // All three entries point to the same curve, so it is freed once. The profile keeps its own
  // copy, which allows freeing it before the check that may throw.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  check(profile != nullptr, file);
  // cmsCreateRGBProfile makes a display profile; this changes it to the output class that printers
  // have.
  cmsSetDeviceClass(profile, cmsSigOutputClass);
  cmsMLU* description = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(description, "en", "US", "HFA_CanPro1000_MK_PhotoRag");
  cmsWriteTag(profile, cmsSigProfileDescriptionTag, description);
  cmsMLUfree(description);
  // The result is held until the profile is closed, so that a failed save does not leak the handle
  // when check throws.
  const bool ok = cmsSaveProfileToFile(profile, file.string().c_str()) != 0;
  cmsCloseProfile(profile);
  check(ok, file);
}

// The inverse sRGB curve for one 8-bit channel, linear near black and a power above: 10 gives
// about 0.0030, 128 about 0.216, 255 gives 1.
double linearFromSRGB(int v) {
  const double c = v / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// A raw file of a rendered scene (linearised), with a given orientation.
void writeSceneDNG(const fs::path& file, const QImage& scene, int orientation, const std::string& model,
                   double exposure = 1) {
  const QImage image = scene.convertToFormat(QImage::Format_RGB32);
  DNGDescription d;
  // Clearing the lowest bit rounds down to an even size, so the 2 × 2 filter cells fit whole; an
  // odd last row or column is dropped.
  d.width = image.width() & ~1;
  d.height = image.height() & ~1;
  d.model = model;
  // Only the tag changes; the pixels are not turned. A 600 × 900 picture with orientation 6 is
  // thus shown as 900 × 600.
  d.orientation = orientation;
  // The lambda holds references to the local image and the exposure, so it must not outlive this
  // function; writeDNG uses it before returning. Values that an exposure above 1 lifts past 1 are
  // clipped there.
  d.scene = [&](int x, int y, double rgb[3]) {
    const QRgb p = image.pixel(x, y);
    rgb[0] = linearFromSRGB(qRed(p)) * exposure;
    rgb[1] = linearFromSRGB(qGreen(p)) * exposure;
    rgb[2] = linearFromSRGB(qBlue(p)) * exposure;
  };
  writeDNG(file, d);
}

}  // namespace

std::string cubeText(const std::string& title, int size, double (*f)(double)) {
  std::string text = "TITLE \"" + title + "\"\nLUT_3D_SIZE " + std::to_string(size) + "\n";
  char line[96];
  for (int b = 0; b < size; ++b)
    for (int g = 0; g < size; ++g)
      for (int r = 0; r < size; ++r) {
        // The size must be at least 2, or this divides by zero. With 25 the step is 1/24, so the
        // second line of the identity table reads 0.041667 0.000000 0.000000, and the last entry
        // lands on 1.
        const double step = 1.0 / (size - 1);
        std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n", f(r * step), f(g * step), f(b * step));
        text += line;
      }
  return text;
}

std::vector<fs::path> writePreviewFixtures(const fs::path& root) {
  const fs::path images = root / "Images", luts = root / "LUTs", profiles = root / "ColorProfiles";
  for (const auto& dir : {images, luts, profiles}) fs::create_directories(dir);
  std::vector<fs::path> written;
  // Saves, records and returns the path, so that a caller can go on to edit the file. Quality 90
  // also reaches the PNGs, where it affects compression but not the pixels. A path is recorded
  // only after its save succeeded.
  auto image = [&](const char* name, const QImage& content, const char* format) {
    const fs::path file = images / name;
    saveImage(content, file, format, 90);
    written.push_back(file);
    return file;
  };
  image("circle_red_srgb.png", circleRed(), "PNG");
  {
    // A bright red disc reaching above standard white, on black.
    const int size = 128;
    std::vector<float> rgba(static_cast<std::size_t>(size) * size * 4, 0.0f);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        // Distances are measured from pixel centres, which makes the disc symmetric: near the
        // middle rows it covers columns 16 to 111, 96 pixels for a radius of 48.
        const double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
        float* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
        p[3] = 1;
        // Red is 4.0, four times standard white; the float file stores it unclipped, as an 8-bit
        // format could not.
        if (dx * dx + dy * dy <= 48.0 * 48.0) p[0] = 4.0f, p[1] = 0.1f, p[2] = 0.05f;
      }
    writeEXR(images / "circle.exr", size, size, rgba);
    written.push_back(images / "circle.exr");
  }
  image("gradient_srgb.png", gradientGrey(), "PNG");
  image("gradient_color_srgb.png", gradientColour(), "PNG");
  image("macbeth_chart.png", macbethChart(), "PNG");
  image("ggbridge.jpg", scene(1200, 800, QColor(90, 140, 200), QColor(60, 90, 50), true), "JPEG");
  image("car_and_house.jpg", scene(1200, 800, QColor(120, 160, 210), QColor(80, 110, 60), false), "JPEG");
  // The JPEG is saved as the inner call, and its returned path is then tagged. The two dated
  // photos have offsets on opposite sides of UTC, so their local times and absolute times differ
  // clearly.
  setCaptureDate(image("capture_dawn_tokyo.jpg", scene(800, 533, QColor(230, 150, 110), QColor(50, 50, 70), false), "JPEG"),
                 "2023:04:02 05:31:10", "+09:00");
  setCaptureDate(image("capture_dusk_pacific.jpg", scene(800, 533, QColor(200, 90, 60), QColor(30, 50, 80), true), "JPEG"),
                 "2022:10:15 18:47:03", "-07:00");
  image("capture_undated.jpg", scene(800, 533, QColor(150, 150, 160), QColor(70, 70, 70), true), "JPEG");

  // The raw counterpart of `image`: it renders through writeSceneDNG and records the path once the
  // file is written.
  auto raw = [&](const char* name, const QImage& content, int orientation, const std::string& model,
                 double exposure = 1) {
    const fs::path file = images / name;
    writeSceneDNG(file, content, orientation, model, exposure);
    written.push_back(file);
  };
  raw("L1005495.DNG", scene(1200, 800, QColor(200, 170, 120), QColor(190, 150, 90), false), 1, "M10");
  raw("IMG_9245.DNG", scene(600, 900, QColor(120, 150, 190), QColor(90, 80, 70), false), 6, "ProRAW Portrait");
  raw("macbeth_chart.dng", macbethChart(), 1, "Chart Camera");
  raw("blue_widegamut_proraw.dng", scene(800, 600, QColor(20, 60, 230), QColor(10, 40, 160), true), 1, "ProRAW");
  raw("DSC02383.dng", scene(1000, 666, QColor(110, 150, 200), QColor(70, 100, 60), true), 1, "E 16-50mm");
  raw("Radial_Rectilinear_GainMap.DNG", scene(800, 600, QColor(140, 160, 190), QColor(90, 90, 90), true), 1,
      "Gain Map");
  raw("opcodes_rectilinear1.dng", scene(800, 600, QColor(150, 170, 200), QColor(80, 90, 70), false), 1,
      "Rectilinear");
  {
    // Unity: every photosite at mid-scale; ramp: a horizontal linear ramp.
    DNGDescription unity;
    unity.width = 256;
    unity.height = 256;
    unity.model = "CMSUnity16i";
    unity.blackLevel = 0;
    unity.whiteLevel = 65535;
    // With black 0 and white 65535, 0.5 is 32767.5, which writeDNG rounds to 32768 at every
    // photosite, whatever its filter colour.
    unity.scene = [](int, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = 0.5; };
    writeDNG(images / "CMSUnity16i.dng", unity);
    // The copy takes over the black and white levels, so the ramp uses the full 16-bit range.
    DNGDescription ramp = unity;
    ramp.width = 512;
    ramp.height = 64;
    ramp.model = "linearRamp16i";
    // The divisor is the last column's index: column 0 stores 0, column 511 stores 65535, and
    // neighbours differ by about 128.
    ramp.scene = [](int x, int, double rgb[3]) { rgb[0] = rgb[1] = rgb[2] = x / 511.0; };
    writeDNG(images / "linearRamp16i.dng", ramp);
    written.push_back(images / "CMSUnity16i.dng");
    written.push_back(images / "linearRamp16i.dng");
  }

  const std::pair<const char*, double (*)(double)> tables[] = {
      {"25 Neutral", identity}, {"25 Levels In 127", levelsIn127}, {"25 Levels Out 127", levelsOut127}};
  for (const auto& [name, f] : tables) {
    // The table's name serves both as the file name and as the title inside the file.
    const fs::path file = luts / (std::string(name) + ".cube");
    writeText(file, cubeText(name, 25, f));
    written.push_back(file);
  }
  const fs::path profile = profiles / "HFA_CanPro1000_MK_PhotoRag.icc";
  writePrinterProfile(profile);
  written.push_back(profile);
  return written;
}

}  // namespace pelora::testing
