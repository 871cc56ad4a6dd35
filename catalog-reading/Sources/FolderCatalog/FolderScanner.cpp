/*
 * Walks one root's tree, keeps the regular files that are images or XMP sidecars, reads one file's
 * metadata on request and pairs files into photos. The scan asks the enumerator and then each item
 * for the same resource keys, and a File carries the content type found there on to the later
 * steps. That type alone picks the metadata reader, and the pairing works from it and the file's
 * URL without touching the disk here. Trouble below the root is collected in the result, while
 * trouble at the root ends the scan.
 */
#include "FolderCatalog/FolderScanner.h"

#include <memory>
#include <unordered_map>
#include <variant>

#include "FileEnumeration/FileEnumeration.h"
#include "ImageFiles/ImageFiles.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"

namespace pelora {

namespace {

// 0001-01-01 00:00:00 UTC, the date of a file that reports none.
constexpr Date kDistantPast(-63114076800.0);

}  // namespace

FolderCatalog::FolderScanner::FolderScanner(RootURL root)
    : FolderScanner(std::move(root),
                    ImageMetadataReader(MetadataReader(std::make_shared<ImageIOMetadataBackend>("ImageIO"))),
                    XMPSidecarReader::standard()) {}

FolderCatalog::FolderScanner::FolderScanner(RootURL root, ImageMetadataReader imageMetadataReader,
                                            XMPSidecarReader xmpMetadataReader)
    : root(std::move(root)),
      imageMetadataReader(std::move(imageMetadataReader)),
      xmpMetadataReader(std::move(xmpMetadataReader)) {}

const std::vector<URLResourceKey>& FolderCatalog::FolderScanner::resourceKeys() {
  static const std::vector<URLResourceKey> keys{URLResourceKey::contentType, URLResourceKey::contentModificationDate,
                                                URLResourceKey::fileSize, URLResourceKey::isRegularFile};
  return keys;
}

// Runs one pass over the enumerator, where an element is either a failure or an item. A location
// lands in one of the result's two lists or, when it is no image or sidecar, in neither.
FolderCatalog::FolderScanner::Result FolderCatalog::FolderScanner::scan() const {
  const RootEnumerator enumerator{root, resourceKeys(),
                                  DirectoryEnumerationOptions::skipsPackageDescendants |
                                      DirectoryEnumerationOptions::skipsHiddenFiles};
  const UTType& xmp = UTType::xmp();
  // Whether a content type is admitted, decided once per type of the walk.
  std::unordered_map<std::string, bool> admitted;
  // The conformance test runs once per type identifier and its answer is kept for this scan, so a
  // thousand files of one type cost one test and then map lookups.
  auto isAdmitted = [&](const UTType& type) {
    auto found = admitted.find(type.identifier());
    if (found == admitted.end()) {
      found = admitted.emplace(type.identifier(), type.conforms(UTType::image()) || type.conforms(xmp)).first;
    }
    return found->second;
  };
  Result result;
  auto iterator = enumerator.makeIterator();
  while (auto element = iterator.next()) {
    if (auto* failure = std::get_if<RootEnumerator::Failure>(&*element)) {
      // Without the root there is nothing to list, and an empty result would look like a folder
      // whose files are all gone, so this throws instead.
      if (failure->relativeURL.isRoot()) throw RootUnreadable(std::move(*failure));
      result.unreadable.push_back(failure->relativeURL);
      continue;
    }
    const auto& item = std::get<RootEnumerator::Item>(*element);
    URLResourceValues values;
    try {
      values = item.resourceValues(resourceKeys());
    } catch (const std::exception&) {
      // An item whose values cannot be read is reported rather than dropped silently, so a caller
      // can tell it from a file that no longer exists.
      result.unreadable.push_back(item.relativeURL);
      continue;
    }
    // An unknown file kind counts as not regular, and a file without a content type cannot be
    // judged; both are left out without being reported.
    if (!values.isRegularFile.value_or(false) || !values.contentType) continue;
    if (!isAdmitted(*values.contentType)) continue;
    result.files.push_back(File{item.root, item.relativeURL, *values.contentType, values.fileSize.value_or(0),
                                values.contentModificationDate.value_or(kDistantPast)});
  }
  return result;
}

ImageMetadata FolderCatalog::FolderScanner::readMetadata(const File& file) const {
  const URL url = file.url();
  if (file.contentType.conforms(UTType::xmp())) return xmpMetadataReader.read(url);
  return imageMetadataReader.read(url);
}

std::vector<FolderCatalog::Photo> FolderCatalog::FolderScanner::photos(const std::vector<File>& files) {
  std::unordered_map<AbsoluteURL, const File*> byURL;
  std::vector<ImageFileSet::File> pairing;
  pairing.reserve(files.size());
  for (const auto& file : files) {
    const AbsoluteURL url = file.absoluteURL();
    // The map points into the caller's vector, which outlives it. When a URL occurs twice, the
    // first file is kept.
    byURL.try_emplace(url, &file);
    pairing.push_back({url, file.contentType});
  }
  // Turns a URL from the pairing back into a copy of its scanned file; no URL, or one that was not
  // passed in, gives nothing.
  auto mapped = [&](const std::optional<AbsoluteURL>& url) -> std::optional<File> {
    if (!url) return std::nullopt;
    if (auto found = byURL.find(*url); found != byURL.end()) return *found->second;
    return std::nullopt;
  };
  std::vector<Photo> photos;
  for (const auto& set : ImageFileSet::sets(pairing)) {
    Photo photo;
    for (const auto& image : set.images) {
      auto file = mapped(image.file.url);
      if (!file) continue;
      photo.images.push_back({*file, mapped(image.sidecar)});
    }
    photo.sidecar = mapped(set.sidecar);
    photos.push_back(std::move(photo));
  }
  return photos;
}

std::vector<FolderCatalog::Photo> FolderCatalog::FolderScanner::scanPhotos() const { return photos(scan().files); }

}  // namespace pelora
