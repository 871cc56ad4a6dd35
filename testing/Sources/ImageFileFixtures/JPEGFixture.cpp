#include <turbojpeg.h>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <stdexcept>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"

namespace pelora::testing {

namespace {

std::vector<unsigned char> compressed(const std::vector<unsigned char>& pixels, int width, int height, int quality,
                                      int subsampling) {
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int status = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &buffer, &size, subsampling,
                                 quality, 0);
  tjDestroy(handle);
  if (status != 0) throw std::runtime_error("libjpeg-turbo refused the fixture");
  std::vector<unsigned char> bytes(buffer, buffer + size);
  tjFree(buffer);
  return bytes;
}

std::vector<unsigned char> flatJPEG(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
  return compressed(pixels, width, height, 95, TJSAMP_444);
}

// 4:2:0, as cameras write.
std::vector<unsigned char> sceneJPEG(const JPEGFixture& f) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(f.width) * f.height * 3);
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x) f.scene(x, y, &pixels[(static_cast<std::size_t>(y) * f.width + x) * 3]);
  return compressed(pixels, f.width, f.height, f.quality, TJSAMP_420);
}

// EXIF's three rationals of a GPS coordinate's magnitude: whole degrees,
// whole minutes, and seconds to a ten-thousandth.
std::string degreesMinutesSeconds(double degrees) {
  const double magnitude = std::abs(degrees);
  const long whole = static_cast<long>(magnitude);
  const double minutesExact = (magnitude - static_cast<double>(whole)) * 60.0;
  const long minutes = static_cast<long>(minutesExact);
  const long seconds = std::lround((minutesExact - static_cast<double>(minutes)) * 60.0 * 10000.0);
  return std::to_string(whole) + "/1 " + std::to_string(minutes) + "/1 " + std::to_string(seconds) + "/10000";
}

}  // namespace

void writeJPEG(const std::filesystem::path& path, const JPEGFixture& f) {
  const auto main = f.scene ? sceneJPEG(f) : flatJPEG(f.width, f.height, f.red, f.green, f.blue);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(main.data()),
                                              static_cast<std::streamsize>(main.size()));
  try {
    const auto lock = lockExiv2XMP();
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(f.orientation);
    if (f.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *f.dateTimeOriginal;
    if (f.scene) {
      exif["Exif.Image.Make"] = "Canon";
      exif["Exif.Image.Model"] = "Canon EOS R6";
      exif["Exif.Image.XResolution"] = Exiv2::URational(72, 1);
      exif["Exif.Image.YResolution"] = Exiv2::URational(72, 1);
      exif["Exif.Image.ResolutionUnit"] = static_cast<std::uint16_t>(2);
      exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
      exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
      exif["Exif.Photo.ISOSpeedRatings"] = static_cast<std::uint16_t>(400);
      exif["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
      exif["Exif.Photo.PixelXDimension"] = static_cast<std::uint32_t>(f.width);
      exif["Exif.Photo.PixelYDimension"] = static_cast<std::uint32_t>(f.height);
      exif["Exif.Photo.LensModel"] = "RF24-105mm F4 L IS USM";
      Exiv2::URationalValue lens;
      lens.read("24/1 105/1 0/0 0/0");
      // Tag 0xa432 of the EXIF block: the lens's focal and aperture range.
      exif[Exiv2::ExifKey(0xa432, "Photo").key()] = lens;
    }
    if (f.gpsLatitude && f.gpsLongitude) {
      exif["Exif.GPSInfo.GPSVersionID"].setValue("2 2 0 0");
      exif["Exif.GPSInfo.GPSLatitudeRef"] = *f.gpsLatitude < 0 ? "S" : "N";
      exif["Exif.GPSInfo.GPSLatitude"].setValue(degreesMinutesSeconds(*f.gpsLatitude));
      exif["Exif.GPSInfo.GPSLongitudeRef"] = *f.gpsLongitude < 0 ? "W" : "E";
      exif["Exif.GPSInfo.GPSLongitude"].setValue(degreesMinutesSeconds(*f.gpsLongitude));
    }
    if (f.thumbnailWidth > 0) {
      const auto thumbnail =
          flatJPEG(f.thumbnailWidth, f.thumbnailHeight, f.thumbnailRed, f.thumbnailGreen, f.thumbnailBlue);
      Exiv2::ExifThumb(exif).setJpegThumbnail(thumbnail.data(), static_cast<long>(thumbnail.size()));
    }
    image->setExifData(exif);
    image->writeMetadata();
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("exiv2 refused the fixture: ") + error.what());
  }
}

void writeCaptureDate(const std::filesystem::path& path, const std::string& dateTimeOriginal) {
  try {
    const auto lock = lockExiv2XMP();
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Photo.DateTimeOriginal"] = dateTimeOriginal;
    image->setExifData(exif);
    image->writeMetadata();
  } catch (const std::exception& error) {
    throw std::runtime_error("exiv2 could not date " + path.string() + ": " + error.what());
  }
}

}  // namespace pelora::testing
