// Writes the fuzz drivers' seeds, small files of the layouts the readers
// take, made by the fixture writers:
//   make-fuzz-corpus testing/FuzzCorpus
// writes raw/, tiff/, jpeg/, png/, heif/ and sqlite/ below the folder named. The
// seeds are committed; the inputs the fuzzing found faults with are kept
// beside them (named regression-*) and are never written here.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <sqlite3.h>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PreviewFixtureGenerator/DNGWriter.h"

namespace {

namespace fs = std::filesystem;
using namespace pelora::testing;

// Red rises with x, green with y and blue swings between 0.3 and 0.7, so swapped axes or channels
// show up in the result. The values stay below 1 for small images: x = 35 gives 0.1 + 0.02 * 35 =
// 0.8.
void ramp(int x, int y, double rgb[3]) {
  rgb[0] = 0.1 + 0.02 * x;
  rgb[1] = 0.1 + 0.02 * y;
  rgb[2] = 0.5 + 0.2 * std::sin(x + y);
}

// Fills rows top to bottom with the channels of a pixel side by side, in steps of 1/15 from 0 to
// 1. For x = 1, y = 2, c = 1 the sum is 7 + 6 + 5 = 18, which wraps to 2 and gives 2/15. Nothing
// is random, so a rerun yields the same samples.
std::vector<double> samples(int width, int height, int channels) {
  std::vector<double> values;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < channels; ++c) values.push_back(((x * 7 + y * 3 + c * 5) % 16) / 15.0);
  return values;
}

void writeRAW(const fs::path& folder) {
  DNGDescription bayer;
  bayer.width = 32;
  bayer.height = 24;
  bayer.scene = ramp;
  writeDNG(folder / "bayer.dng", bayer);

  // Copying the first description keeps its scene; only the size and the filter pattern change.
  // The pattern is 36 letters, a 6 by 6 cell, and a side of 36 holds it six times without a
  // partial cell.
  DNGDescription xtrans = bayer;
  xtrans.width = xtrans.height = 36;
  xtrans.cfa = "GGRGGBGGBGGRBRGRBGGGBGGRGGRGGBRBGBRG";
  writeDNG(folder / "xtrans.dng", xtrans);

  // Big-endian, margins and masked areas, a black pattern and a
  // linearisation table: the fields LibRaw and the direct unpack read.
  DNGDescription margins = bayer;
  margins.cfa = "GRBG";
  margins.bigEndian = true;
  margins.leftMargin = margins.topMargin = 2;
  margins.rightMargin = margins.bottomMargin = 2;
  // The area is two rows high, like the top margin, and 36 is 2 + 32 + 2, the width with both side
  // margins. Change the margins or the width and this must follow.
  margins.maskedAreas = {{0, 0, 2, 36}};
  margins.blackPattern = {250, 256, 260, 252};
  margins.linearizationTable = {0, 100, 200, 400, 800, 1600, 3200, 6400, 16383};
  margins.orientation = 6;
  writeDNG(folder / "margins.dng", margins);

  writeLossyDNG(folder / "lossy.dng", {.width = 32, .height = 32, .tileSize = 16});
  writeCRW(folder / "canon.crw", 1'200'000'000);
}

void writeTIFFs(const fs::path& folder) {
  // The fixture is taken by value so that missing samples can be filled in here. The channel count
  // only sizes those samples and is not passed on to the writer, so it has to agree with the
  // fixture's own fields: RGB with one extra sample needs 4.
  const auto tiff = [&](const char* name, TIFFFixture f, int channels) {
    if (f.samples.empty()) f.samples = samples(f.width, f.height, channels);
    writeTIFF(folder / name, f);
  };
  tiff("rgb8.tif", {.width = 8, .height = 6, .rowsPerStrip = 2, .make = "Pelora", .model = "Scanner", .orientation = 3}, 3);
  // Tiles of 16 do not divide 20, so it takes two by two of them, and the right and bottom ones
  // reach past the image.
  tiff("gray16-tiled-deflate.tif",
       {.width = 20, .height = 20, .bitsPerSample = 16, .photometric = TIFFFixture::Photometric::minIsBlack,
        .tileSize = 16, .compressed = true},
       1);
  tiff("rgba-float-planar.tif",
       {.width = 6, .height = 5, .bitsPerSample = 32, .kind = TIFFFixture::Kind::floatingPoint, .extraSamples = 1,
        .associatedAlpha = true, .planar = true},
       4);
  tiff("half-bigendian.tif",
       {.width = 6, .height = 4, .bitsPerSample = 16, .kind = TIFFFixture::Kind::floatingPoint, .bigEndian = true}, 3);
  tiff("palette4.tif", {.width = 8, .height = 8, .bitsPerSample = 4, .photometric = TIFFFixture::Photometric::palette},
       3);
  tiff("ycbcr-jpeg.tif", {.width = 16, .height = 16, .photometric = TIFFFixture::Photometric::ycbcr, .rowsPerStrip = 16},
       3);
  tiff("cmyk.tif", {.width = 6, .height = 6, .photometric = TIFFFixture::Photometric::separated}, 3);
  // Twelve one-bit samples fill a byte and a half, so each row ends in padding bits.
  tiff("bilevel-miniswhite.tif",
       {.width = 12, .height = 4, .bitsPerSample = 1, .photometric = TIFFFixture::Photometric::minIsWhite}, 1);
  tiff("bigtiff-icc.tif", {.width = 4, .height = 4, .bigTIFF = true, .icc = displayP3Profile()}, 3);
}

void writeJPEGs(const fs::path& folder) {
  writeJPEG(folder / "flat.jpg", {.width = 16, .height = 8, .orientation = 6});
  writeJPEG(folder / "thumbnail.jpg",
            {.width = 24, .height = 16, .thumbnailWidth = 8, .thumbnailHeight = 6, .dateTimeOriginal = "2024:05:06 07:08:09"});
  // Neither 17 nor 13 is a multiple of 8, which leaves partial blocks at the right and bottom
  // edges. The factors keep the casts from wrapping: 16 * 15 = 240, 12 * 19 = 228 and (16 ^ 12) *
  // 9 = 252.
  writeJPEG(folder / "scene-gps.jpg",
            {.width = 17, .height = 13,
             .scene = [](int x, int y, std::uint8_t rgb[3]) {
               rgb[0] = static_cast<std::uint8_t>(x * 15);
               rgb[1] = static_cast<std::uint8_t>(y * 19);
               rgb[2] = static_cast<std::uint8_t>((x ^ y) * 9);
             },
             .quality = 60, .gpsLatitude = 48.85, .gpsLongitude = -2.35});
  writeJPEG(folder / "icc.jpg", {.width = 8, .height = 8, .icc = cameraSRGBProfile()});
  writeJPEG(folder / "cmyk.jpg", {.width = 8, .height = 8, .cmyk = true});
}

void writePNGs(const fs::path& folder) {
  writePNG(folder / "gray8.png", {.width = 5, .height = 4, .samples = samples(5, 4, 1)});
  writePNG(folder / "rgba16.png", {.width = 4, .height = 3, .bitDepth = 16, .gray = false, .alpha = true,
                                   .samples = samples(4, 3, 4)});
  // The transparent shade has to occur among the samples to matter: (0, 0) and (1, 3) both come
  // out as 0, the latter from 7 + 9 = 16.
  writePNG(folder / "gray-trns.png", {.width = 4, .height = 4, .transparentShade = 0.0, .samples = samples(4, 4, 1)});
  writePNG(folder / "gray-icc.png", {.width = 3, .height = 3, .samples = samples(3, 3, 1), .icc = grayGammaProfile(1.8)});
}

void writeHEIFs(const fs::path& folder) {
  writeHEIC(folder / "quadrants.heic", {});
  // The container and the Exif data state the same turn, so a reader that applied both would turn
  // the image twice.
  writeHEIC(folder / "turned.heic", {.width = 32, .height = 16, .containerOrientation = 6, .exifOrientation = 6});
  // Only the AVIF seeds are optional. A runtime_error here is reported and the run goes on, while
  // one from the HEIC files above reaches main and ends it. If the first AVIF fails, the second is
  // not tried.
  try {
    writeHEIC(folder / "quadrants.avif", {.width = 16, .height = 16, .codec = HEICFixture::Codec::av1});
    // Its alpha plane without a size of its own, which the reader declares
    // for libheif.
    const fs::path alpha = folder / "alpha-without-ispe.avif";
    writeHEIC(alpha, {.width = 16, .height = 16, .codec = HEICFixture::Codec::av1,
                      .quadrantAlpha = std::array<std::uint8_t, 4>{255, 128, 64, 0}});
    // Edits the file just written, so it must come after writeHEIC.
    removeHEIFAlphaExtent(alpha);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "no AVIF seed: %s\n", error.what());
  }
}

// Small database files of 512-byte pages, so that a mutation meets their
// structure often: trees of interior pages, overflow chains, a freelist,
// reserved bytes at the end of each page, an index.
void writeDatabase(const fs::path& path, int reserved, int rows, int deleted) {
  // SQLite would open a leftover file as it is: the page size would not change and CREATE TABLE
  // would fail on the existing table.
  fs::remove(path);
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) throw std::runtime_error("cannot open " + path.string());
  auto run = [&](const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // The message is copied before SQLite's buffer is freed, and the handle is closed here
      // because nothing else owns it when the exception leaves.
      const std::string message = error ? error : "?";
      sqlite3_free(error);
      sqlite3_close(db);
      throw std::runtime_error(message);
    }
  };
  // Must precede the first table, since the page size is fixed once the database has content.
  run("PRAGMA page_size = 512");
  if (reserved > 0) {
    // The reserved bytes are set through the file control before the first write.
    int bytes = reserved;
    // 32 is the most a 512-byte page can give up, as SQLite needs at least 480 usable bytes. The
    // call also writes the previous setting back into the variable.
    sqlite3_file_control(db, nullptr, SQLITE_FCNTL_RESERVE_BYTES, &bytes);
  }
  run("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, rating INTEGER NOT NULL, data BLOB)");
  run("CREATE TABLE links (id INTEGER PRIMARY KEY, item INTEGER NOT NULL, path TEXT) STRICT");
  run("CREATE INDEX items_rating ON items(rating)");
  run("BEGIN");
  for (int i = 1; i <= rows; ++i) {
    // Every fifth row gets a blob of 1500 bytes, far beyond one page, which forces an overflow
    // chain. With 40 rows that is 8 chains; with 3 rows there are none.
    const std::string size = std::to_string(i % 5 == 0 ? 1500 : 8);
    run("INSERT INTO items VALUES (" + std::to_string(i) + ", 'photo " + std::to_string(i) + "', " +
        std::to_string(i % 6) + ", CAST(printf('%.*c', " + size + ", 'x') AS BLOB))");
    run("INSERT INTO links (item, path) VALUES (" + std::to_string(i) + ", 'folder/" + std::to_string(i) + ".dng')");
  }
  run("COMMIT");
  // Runs after the commit and without a vacuum, so the emptied pages stay in the file as free
  // ones. Deleting ids up to 25 also releases the chains of rows 5, 10, 15, 20 and 25; the rows in
  // links remain.
  if (deleted > 0) run("DELETE FROM items WHERE id <= " + std::to_string(deleted));
  sqlite3_close(db);
}

void writeDatabases(const fs::path& folder) {
  writeDatabase(folder / "small.sqlite", 0, 3, 0);
  writeDatabase(folder / "tree.sqlite", 0, 40, 0);
  writeDatabase(folder / "freelist.sqlite", 0, 40, 25);
  writeDatabase(folder / "reserved.sqlite", 32, 20, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  try {
    // The writers share one signature, which lets the pairs form a single list. Each expects its
    // folder to exist, so it is created first; an existing one is no error.
    for (const auto& [name, write] : {std::pair{"raw", &writeRAW}, std::pair{"tiff", &writeTIFFs},
                                      std::pair{"jpeg", &writeJPEGs}, std::pair{"png", &writePNGs},
                                      std::pair{"heif", &writeHEIFs},
                                      std::pair{"sqlite", &writeDatabases}}) {
      fs::create_directories(root / name);
      write(root / name);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
