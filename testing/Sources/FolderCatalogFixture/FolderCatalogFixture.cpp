/*
 * Writes photo files whose dates and stars a test knows beforehand. A JPEG is first written by
 * `writeJPEG`, then opened again with Exiv2 to add its metadata, while a sidecar is written out as
 * text. `writeFolderTree` computes the values from the image's index and calls the other two.
 */
#include "FolderCatalogFixture/FolderCatalogFixture.h"

#include <exiv2/exiv2.hpp>

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"

namespace pelora::testing {

void writeJPEGWithMetadata(const std::filesystem::path& path, const std::optional<std::string>& exifDateTimeOriginal,
                           const std::optional<int>& rating) {
  JPEGFixture fixture;
  fixture.width = 8;
  fixture.height = 8;
  writeJPEG(path, fixture);
  try {
    // Exiv2's XMP parser is not thread-safe by itself, so the lock stays held until the metadata
    // is written.
    const auto lock = lockExiv2XMP();
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    if (exifDateTimeOriginal) exif["Exif.Photo.DateTimeOriginal"] = *exifDateTimeOriginal;
    image->setExifData(exif);
    if (rating) {
      Exiv2::XmpData xmp;
      xmp["Xmp.xmp.Rating"] = std::to_string(*rating);
      image->setXmpData(xmp);
    }
    image->writeMetadata();
  } catch (const std::exception& error) {
    throw std::runtime_error(std::string("exiv2 refused the fixture: ") + error.what());
  }
}

void writeXMPSidecar(const std::filesystem::path& path, const std::optional<std::string>& xmpDateTimeOriginal,
                     const std::optional<int>& rating) {
  std::string attributes;
  // A value not given leaves its attribute out altogether, which differs from an empty one.
  if (xmpDateTimeOriginal) attributes += " exif:DateTimeOriginal=\"" + *xmpDateTimeOriginal + "\"";
  if (rating) attributes += " xmp:Rating=\"" + std::to_string(*rating) + "\"";
  std::ofstream(path, std::ios::binary)
      << "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
      << attributes
      << "/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"
         "<?xpacket end=\"w\"?>\n";
}

void writeFolderTree(const std::filesystem::path& root, const FolderTreeShape& shape) {
  // Rounded up, so the folder index stays below `folders`: 10 images over 4 folders give 3 a
  // folder, the last holding 1. `folders` must not be 0.
  const int perFolder = (shape.images + shape.folders - 1) / shape.folders;
  for (int i = 0; i < shape.images; ++i) {
    const int folder = i / perFolder;
    char name[64];
    std::snprintf(name, sizeof name, "%d/Shoot %02d/IMG_%04d", 2020 + folder % 4, folder, i);
    const std::filesystem::path base = root / name;
    std::filesystem::create_directories(base.parent_path());
    const int minutes = i;
    char exif[32], xmp[32];
    // Months are cut to 28 days so that every date exists: image 1500 is one day and one hour in,
    // giving 2023:01:02 01:00:00.
    std::snprintf(exif, sizeof exif, "2023:%02d:%02d %02d:%02d:00", 1 + minutes / 1440 / 28 % 12,
                  1 + minutes / 1440 % 28, minutes / 60 % 24, minutes % 60);
    std::snprintf(xmp, sizeof xmp, "2023-%02d-%02dT%02d:%02d:00", 1 + minutes / 1440 / 28 % 12,
                  1 + minutes / 1440 % 28, minutes / 60 % 24, minutes % 60);
    writeJPEGWithMetadata(base.string() + ".jpg", std::string(exif), i % 6);
    // Shifted by one from the JPEG's rating, so the two never agree: image 5 has 5 stars in the
    // JPEG and 0 in the sidecar.
    if (i < shape.sidecars) writeXMPSidecar(base.string() + ".xmp", std::string(xmp), (i + 1) % 6);
  }
}

}  // namespace pelora::testing
