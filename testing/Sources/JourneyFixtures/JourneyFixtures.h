// The folders the end-to-end journeys start from, written fresh for each
// run: a shoot's folder holding everything a real one mixes (a RAW and JPEG
// pair of one stem, RAW files of more than one maker, a JPEG that knows
// where it was taken, a JPEG cut off mid-file, a stray text file), and a
// camera card laid out as cameras write them. Files of the shared fixtures
// are copied in and made writable; the rest are written here. Without the
// shared fixtures the shoot is made wholly here: a synthetic DNG of another
// maker in place of the camera's sample, a JPEG with GPS tags written here.
// Every writer throws std::runtime_error naming what could not be written.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelora::testing {

struct ShootFolder {
  std::filesystem::path root;
  // Names of the files in `root`, by what they are.
  std::string pairRaw, pairJpeg;      // one stem
  std::vector<std::string> moreRaws;  // two synthetic Bayer DNGs, the second of another camera
  std::string gpsJpeg;                // with GPS position tags
  std::string truncatedJpeg;          // its first half only: no end of image
  std::string textFile;
  // The latitude and longitude `gpsJpeg` holds, in degrees (south and west
  // negative).
  double gpsLatitude = 0, gpsLongitude = 0;
};

// Writes the shoot below `root` (made when absent) from the shared fixtures
// folder `fixtures`, or from generators alone when there is none.
ShootFolder writeShootFolder(const std::filesystem::path& root, const std::optional<std::filesystem::path>& fixtures);

struct CameraCard {
  std::filesystem::path volume;  // the card's mount point
  std::filesystem::path dcim;    // volume/DCIM/100CANON
  // Paths relative to `volume`, in name order.
  std::vector<std::string> files;
};

// A card below `volume`: DCIM/100CANON with a CR2 and its JPEG of one stem
// (both taken 2005-08-03), a lone JPEG taken 2026-07-01, a DNG with no
// capture date, and the MISC folder cameras leave beside DCIM. Without the
// shared fixtures the CR2 is a DNG of a Canon camera written here under the
// CR2's name, dated as the camera's file is: what reads it goes by its
// content, not its name.
CameraCard writeCameraCard(const std::filesystem::path& volume, const std::optional<std::filesystem::path>& fixtures);

// A Bayer DNG of `width` × `height` photosites: a soft diagonal gradient,
// distinct per `seed`, so two files never share their bytes.
void writeBayerDNG(const std::filesystem::path& file, int width, int height, int seed);

}  // namespace pelora::testing
