#include "JourneyFixtures/JourneyFixtures.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace pelora::testing {

namespace fs = std::filesystem;

namespace {

void copyFixture(const fs::path& fixtures, const std::string& relative, const fs::path& to) {
  const fs::path from = fixtures / relative;
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (error) throw std::runtime_error("Could not copy the fixture " + from.string() + ": " + error.message());
  // The shared folder is read-only; a photographer's files are not.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, error);
}

void writeText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("Could not write " + file.string());
}

DNGDescription bayerDNG(int width, int height, int seed) {
  DNGDescription dng;
  dng.width = width;
  dng.height = height;
  dng.model = "Synthetic Camera " + std::to_string(seed);
  const double phase = 0.37 * seed;
  dng.scene = [width, height, phase](int x, int y, double rgb[3]) {
    const double u = double(x) / std::max(1, width - 1), v = double(y) / std::max(1, height - 1);
    rgb[0] = 0.05 + 0.6 * u;
    rgb[1] = 0.05 + 0.5 * (0.5 + 0.5 * std::sin(3.0 * v + phase));
    rgb[2] = 0.05 + 0.6 * (1.0 - 0.5 * (u + v));
  };
  return dng;
}

}  // namespace

void writeBayerDNG(const fs::path& file, int width, int height, int seed) { writeDNG(file, bayerDNG(width, height, seed)); }

ShootFolder writeShootFolder(const fs::path& root, const std::optional<fs::path>& fixtures) {
  fs::create_directories(root);
  ShootFolder shoot;
  shoot.root = root;

  shoot.pairRaw = "DSC_0101.DNG";
  shoot.pairJpeg = "DSC_0101.JPG";
  writeBayerDNG(root / shoot.pairRaw, 96, 64, 1);
  writeJPEG(root / shoot.pairJpeg, JPEGFixture{.width = 96, .height = 64, .red = 180, .green = 120, .blue = 60,
                                               .dateTimeOriginal = "2026:06:14 09:30:00"});

  shoot.moreRaws = {"DSC_0102.DNG", "IMG_0350.dng"};
  writeBayerDNG(root / shoot.moreRaws[0], 120, 80, 2);
  // Another camera's DNG, generated also beside the shared fixtures: every
  // RAW sample among them is cut short of its image data, so none develops.
  DNGDescription other = bayerDNG(104, 72, 4);
  other.make = "Canon";
  other.model = "Canon EOS 350D DIGITAL";
  writeDNG(root / shoot.moreRaws[1], other);
  shoot.gpsJpeg = "GPS.jpg";
  shoot.gpsLatitude = 54.9896666666667;
  shoot.gpsLongitude = -1.91416666666667;
  if (fixtures) {
    copyFixture(*fixtures, "exiftool/GPS.jpg", root / shoot.gpsJpeg);
  } else {
    writeJPEG(root / shoot.gpsJpeg, JPEGFixture{.width = 80, .height = 60, .red = 90, .green = 140, .blue = 170,
                                                .dateTimeOriginal = "2026:06:14 10:05:00",
                                                .gpsLatitude = shoot.gpsLatitude, .gpsLongitude = shoot.gpsLongitude});
  }

  // A JPEG whose copy stopped halfway: its start of image and headers are
  // there, its scan and end of image are not.
  shoot.truncatedJpeg = "DSC_0105.JPG";
  const fs::path whole = root / "whole.tmp";
  writeJPEG(whole, JPEGFixture{.width = 64, .height = 64, .red = 30, .green = 90, .blue = 200,
                                      .dateTimeOriginal = std::nullopt});
  {
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeText(root / shoot.truncatedJpeg, bytes.substr(0, bytes.size() / 2));
  }
  fs::remove(whole);

  shoot.textFile = "notes.txt";
  writeText(root / shoot.textFile, "Harbour at dawn, second roll.\n");
  return shoot;
}

CameraCard writeCameraCard(const fs::path& volume, const std::optional<fs::path>& fixtures) {
  CameraCard card;
  card.volume = volume;
  card.dcim = volume / "DCIM" / "100CANON";
  fs::create_directories(card.dcim);
  fs::create_directories(volume / "MISC");
  if (fixtures) {
    copyFixture(*fixtures, "exiftool/CanonRaw.cr2", card.dcim / "IMG_0001.CR2");
  } else {
    DNGDescription canon = bayerDNG(72, 48, 5);
    canon.make = "Canon";
    canon.model = "Canon EOS 20D";
    writeDNG(card.dcim / "IMG_0001.CR2", canon);
    writeCaptureDate(card.dcim / "IMG_0001.CR2", "2005:08:03 18:59:18");
  }
  // Taken with the CR2, as a camera writes both of one shot.
  writeJPEG(card.dcim / "IMG_0001.JPG", JPEGFixture{.width = 48, .height = 32, .red = 200, .green = 40, .blue = 40,
                                                    .dateTimeOriginal = "2005:08:03 18:59:18"});
  writeJPEG(card.dcim / "IMG_0002.JPG", JPEGFixture{.width = 48, .height = 32, .red = 40, .green = 200, .blue = 40,
                                                    .dateTimeOriginal = "2026:07:01 18:06:00"});
  writeBayerDNG(card.dcim / "IMG_0003.DNG", 64, 48, 3);
  card.files = {"DCIM/100CANON/IMG_0001.CR2", "DCIM/100CANON/IMG_0001.JPG", "DCIM/100CANON/IMG_0002.JPG",
                "DCIM/100CANON/IMG_0003.DNG"};
  return card;
}

}  // namespace pelora::testing
