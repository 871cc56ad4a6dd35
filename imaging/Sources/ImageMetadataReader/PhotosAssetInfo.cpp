/*
 * Builds the import's record of a photo-library asset from the files the library keeps for it, and
 * lays that record over the metadata of a single file. `fetch` asks the client for the files of a
 * whole list and hands each result to `assetInfo`, which reads the sidecar and the first kept file
 * and fills the fields by precedence. A file that cannot be read becomes an absent value at
 * `readQuietly`, so it costs its own contribution and not the batch. The date travels as an
 * instant and becomes a wall clock only when a caller supplies a zone.
 */
#include "ImageMetadataReader/PhotosAssetInfo.h"

#include <sys/stat.h>

#include <exception>
#include <filesystem>
#include <set>

#include "Calendar/TimeZone.h"
#include "Dependencies/Dependencies.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageMetadataReader/ImageMetadataReader.h"
#include "ImageMetadataReader/XMPSidecarReader.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

namespace fs = std::filesystem;

// The instant of a recorded wall clock: at its own offset when it has one,
// else in the user's zone.
std::optional<Date> instant(const ImageMetadata& metadata) {
  if (!metadata.captureDateTime) return std::nullopt;
  std::optional<TimeZone> zone;
  if (metadata.captureOffsetSeconds) zone = TimeZone::fromSecondsFromGMT(*metadata.captureOffsetSeconds);
  return metadata.captureDateTime->date(zone ? *zone : dependency<TimeZoneKey>());
}

// What one file says of itself; nothing when it cannot be read.
std::optional<ImageMetadata> readQuietly(const auto& reader, const fs::path& file) {
  // With the error code passed in, the check reports failure by returning false instead of
  // throwing, so a sidecar that does not exist ends here quietly.
  std::error_code error;
  if (!fs::is_regular_file(file, error)) return std::nullopt;
  try {
    return reader.read(URL::fileURL(file.string(), false));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<Date> modificationDate(const fs::path& file) {
  struct stat status{};
  if (::stat(file.c_str(), &status) != 0) return std::nullopt;
  // Whole seconds and nanoseconds join in one double: 10 s and 500000000 ns give 10.5.
  return Date::fromSecondsSince1970(static_cast<double>(status.st_mtim.tv_sec) +
                                    static_cast<double>(status.st_mtim.tv_nsec) / 1e9);
}

// The photo library keeps an asset as files: the library's sidecar holds
// the creation date and rating the library gave it; what it lacks comes from
// the photo file itself (its capture time, then its modification time).
PhotosAssetInfo assetInfo(const PhotosAssetLocalIdentifier& identifier, const PhotosLibraryAssetFiles& kept) {
  PhotosAssetInfo info{.localIdentifier = identifier};
  // The outer loop runs over the types, so the photo precedes the alternate photo in `originals`
  // whatever the order of `kept.resources`.
  for (auto type : {PhotosAssetResourceType::photo, PhotosAssetResourceType::alternatePhoto}) {
    for (const auto& resource : kept.resources) {
      if (resource.type != type) continue;
      if (!resource.uniformTypeIdentifier.empty() && UTType(resource.uniformTypeIdentifier).isDeclared())
        info.originals.push_back(PhotosAssetOriginal{
            PhotosAssetReference{identifier, UTType(resource.uniformTypeIdentifier)}, resource.originalFilename});
      // The first resource of a type ends the search even when its content type was unusable, so
      // `originals` holds at most one entry per type.
      break;
    }
  }
  if (kept.files.empty()) return info;
  const fs::path& photo = kept.files.front();

  static const XMPSidecarReader sidecarReader = XMPSidecarReader::standard();
  static const ImageMetadataReader fileReader(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO")));
  const auto sidecar = readQuietly(sidecarReader, kept.sidecar);
  const auto own = readQuietly(fileReader, photo);

  // Each later source is consulted only while the date is still absent, so a sidecar without a
  // usable date falls through to the photo, then to the file system.
  if (sidecar) info.creationDate = instant(*sidecar);
  if (!info.creationDate && own) info.creationDate = instant(*own);
  if (!info.creationDate) info.creationDate = modificationDate(photo);
  // A rating of 0 counts as none: a sidecar with 0 and a file with 3 give 3, and two zeros leave
  // the rating absent.
  if (sidecar && sidecar->rating && *sidecar->rating != 0)
    info.rating = sidecar->rating;
  else if (own && own->rating && *own->rating != 0)
    info.rating = own->rating;
  if (own) {
    info.gps = own->gps;
    if (own->orientedPixelSize && own->orientedPixelSize->width() >= 1 && own->orientedPixelSize->height() >= 1)
      info.orientedPixelSize = own->orientedPixelSize;
  }
  return info;
}

}  // namespace

std::optional<CaptureDateTime> PhotosAssetInfo::captureDateTime(const TimeZone& zone) const {
  if (!creationDate) return std::nullopt;
  return CaptureDateTime::fromDate(*creationDate, zone);
}

ImageMetadata PhotosAssetInfo::keptMetadata(ImageMetadata own, const TimeZone& zone) const {
  if (auto captured = captureDateTime(zone)) {
    own.captureDateTime = captured;
    // The file's offset belonged to the wall clock just replaced, and keeping it would shift the
    // new one to another instant.
    own.captureOffsetSeconds.reset();
  }
  // Assigned even when the library has no rating, which clears the file's own.
  own.rating = rating;
  return own;
}

std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo> PhotosAssetInfo::fetch(
    const std::vector<PhotosAssetLocalIdentifier>& localIdentifiers) {
  std::map<PhotosAssetLocalIdentifier, PhotosAssetInfo> result;
  if (localIdentifiers.empty()) return result;
  const auto library = dependency<PhotosLibraryClient>();
  if (!library.assetFiles) return result;
  for (const auto& [identifier, kept] : library.assetFiles(localIdentifiers))
    result.emplace(identifier, assetInfo(identifier, kept));
  return result;
}

}  // namespace pelora
