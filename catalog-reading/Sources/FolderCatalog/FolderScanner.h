// The folder catalog's walk of one root: every image file and XMP sidecar
// below it (hidden entries and package contents left out, symbolic links not
// followed), the locations it could not read, the metadata of one file on
// request, and the grouping of files into photos. Keeps no state and writes
// nothing. (Not the transfer engine's folder lister.)
#pragma once

#include <exception>
#include <vector>

#include "FolderCatalog/FolderCatalog.h"
#include "ImageMetadata/ImageMetadata.h"
#include "ImageMetadataReader/ImageMetadataReader.h"
#include "ImageMetadataReader/XMPSidecarReader.h"
#include "RootedPaths/RootEnumerator.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FolderCatalog::FolderScanner {
  RootURL root;
  ImageMetadataReader imageMetadataReader;
  XMPSidecarReader xmpMetadataReader;

  // The scanner of a root: images read through the "ImageIO" backend,
  // sidecars through the "XMP sidecar" backend.
  explicit FolderScanner(RootURL root);
  FolderScanner(RootURL root, ImageMetadataReader imageMetadataReader, XMPSidecarReader xmpMetadataReader);

  struct Result {
    // The image and sidecar files, in the order the walk met them.
    std::vector<File> files;
    // The locations below the root that could not be read, folders with a
    // trailing "/", in the order met.
    std::vector<RelativeURL> unreadable;
    bool operator==(const Result&) const = default;
  };

  // The root itself could not be read (missing, not a folder, not listable).
  struct RootUnreadable : std::exception {
    explicit RootUnreadable(RootEnumerator::Failure failure) : failure(std::move(failure)) {}
    RootEnumerator::Failure failure;
    const char* what() const noexcept override { return failure.error.what(); }
  };

  // Walks the whole tree, blocking. Throws RootUnreadable.
  Result scan() const;
  // The metadata of one scanned file: an XMP sidecar through the sidecar
  // reader, anything else through the image reader. Throws what the reader
  // throws.
  ImageMetadata readMetadata(const File& file) const;
  // The files grouped as the image file pairer groups them: each set's
  // images with their own sidecars, and the set's sidecar.
  static std::vector<Photo> photos(const std::vector<File>& files);
  // scan() grouped into photos; the unreadable locations are dropped.
  std::vector<Photo> scanPhotos() const;

  // The values read for every item, in this order.
  static const std::vector<URLResourceKey>& resourceKeys();
};

}  // namespace pelora
