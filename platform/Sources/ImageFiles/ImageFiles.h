// Which files on disk make up one photo: a camera RAW and the camera's own
// processed image of the same name (JPEG, HEIC or HEIF) pair into one set;
// every other image stays alone; XMP sidecars attach to the image they name
// ("name.ext.xmp") or to the whole set ("name.xmp").
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "UniformTypes/UTType.h"

namespace pelora {

enum class ImageRole {
  raw,   // a camera RAW file
  sooc,  // the camera's own processed image of the shot: JPEG, HEIC or HEIF
};

// The role of a content type, by conformance (never by extension): RAW
// images are `raw`; JPEG, HEIC and HEIF are `sooc`; anything else has none.
std::optional<ImageRole> imageRole(const UTType& contentType);

struct ImageFileSet {
  struct File {
    AbsoluteURL url;
    UTType contentType;  // as the caller determined it
    bool operator==(const File&) const = default;
    std::size_t hashValue() const;
  };

  struct Image {
    File file;
    // Set by the pairer once the image shares its set; absent when alone.
    std::optional<ImageRole> role;
    // The sidecar of this image only (its full file name plus ".xmp").
    std::optional<AbsoluteURL> sidecar;
    bool operator==(const Image&) const = default;
    std::size_t hashValue() const;
  };

  std::vector<Image> images;           // at least one, in name order
  std::optional<AbsoluteURL> sidecar;  // the sidecar of the whole photo

  // Groups image and XMP files from any number of folders into sets with
  // their sidecars attached, sorted by the path of each set's first image.
  // Touches no file system.
  static std::vector<ImageFileSet> sets(const std::vector<File>& files);

  // Whether an image's content type gives it a role (stored roles ignored).
  bool hasRoleImage() const;

  // A copy with missing sidecars found beside the images: for each image
  // "name.ext.xmp" then "name.ext.XMP"; for the set "name.xmp" then
  // "name.XMP" after the first image's name. Blocks on the file system.
  ImageFileSet withSidecarsOnDisk() const;

  // The first of "path.xmp" and "path.XMP" that exists.
  static std::optional<AbsoluteURL> existingSidecar(std::string_view decodedPath);

  bool operator==(const ImageFileSet&) const = default;
  std::size_t hashValue() const;
};

// The incremental pairing state of one folder's files. It only grows: sets
// are appended or receive images, never removed or reordered.
struct ImageFilePairer {
  std::vector<ImageFileSet> sets;  // in creation order
  // For each stem (file name without extension, lower-cased), the indices of
  // the sets registered under it, in registration order.
  std::unordered_map<std::string, std::vector<std::size_t>> setIndicesByStem;

  // Holds `sets` unchanged and indexes the stems of their images.
  explicit ImageFilePairer(std::vector<ImageFileSet> sets = {});

  // Adds a file: it joins the earliest set of its stem that holds only role
  // images of the other role, else starts a set of its own. Returns the set
  // that now holds it, as stored in `sets`.
  ImageFileSet add(const ImageFileSet::File& file);

  bool operator==(const ImageFilePairer&) const = default;
  // The stem index is hashed without regard to its order, as it compares.
  std::size_t hashValue() const;
};

// The pairing key of a file name: its name without extension, normalised to
// NFC and lower-cased with the full Unicode mapping.
std::string imageFileStem(std::string_view fileName);

// Name order: by Unicode scalar values after NFC normalisation, so
// canonically equivalent names compare equal. True when `a` sorts before `b`.
bool nameOrderLess(std::string_view a, std::string_view b);

}  // namespace pelora

template <>
struct std::hash<pelora::ImageFileSet::File> {
  std::size_t operator()(const pelora::ImageFileSet::File& v) const noexcept { return v.hashValue(); }
};
template <>
struct std::hash<pelora::ImageFileSet::Image> {
  std::size_t operator()(const pelora::ImageFileSet::Image& v) const noexcept { return v.hashValue(); }
};
template <>
struct std::hash<pelora::ImageFileSet> {
  std::size_t operator()(const pelora::ImageFileSet& v) const noexcept { return v.hashValue(); }
};
template <>
struct std::hash<pelora::ImageFilePairer> {
  std::size_t operator()(const pelora::ImageFilePairer& v) const noexcept { return v.hashValue(); }
};
