#include <turbojpeg.h>

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <fstream>
#include <string>
#include <stdexcept>
#include <vector>

#include "ImageFileFixtures/ImageFileFixtures.h"

namespace pelora::testing {

namespace {

std::vector<unsigned char> flatJPEG(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0; i < pixels.size(); i += 3) {
    pixels[i] = r;
    pixels[i + 1] = g;
    pixels[i + 2] = b;
  }
  tjhandle handle = tjInitCompress();
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  const int status = tjCompress2(handle, pixels.data(), width, 0, height, TJPF_RGB, &buffer, &size, TJSAMP_444, 95, 0);
  tjDestroy(handle);
  if (status != 0) throw std::runtime_error("libjpeg-turbo refused the fixture");
  std::vector<unsigned char> bytes(buffer, buffer + size);
  tjFree(buffer);
  return bytes;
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
  const auto main = flatJPEG(f.width, f.height, f.red, f.green, f.blue);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(main.data()),
                                              static_cast<std::streamsize>(main.size()));
  try {
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::ExifData exif;
    exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(f.orientation);
    if (f.dateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *f.dateTimeOriginal;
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
