// Where a photo's pixels come from. A reference names a place (a file, or an
// asset of the photo library with the resource meant); a source is a
// reference resolved at one moment, whose `version` text names one content
// of the file. Decode caches and file-cache keys are keyed by that text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "ImageSource/PhotosAssetIdentifiers.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

struct ImageFileReference {
  URL url;
  bool operator==(const ImageFileReference&) const = default;
};

struct PhotosAssetReference {
  PhotosAssetLocalIdentifier localIdentifier;
  UTType contentType;  // which resource of the asset: the one of this type
  bool operator==(const PhotosAssetReference&) const = default;
};

struct ImageFileSource {
  URL url;
  std::string version;
  std::optional<UTType> contentType;  // absent when the system knows none
  bool operator==(const ImageFileSource&) const = default;
};

struct PhotosAssetSource {
  PhotosAssetLocalIdentifier localIdentifier;
  UTType contentType;

  // "<local identifier>_<content type identifier>", nothing quoted.
  std::string version() const { return localIdentifier.rawValue + "_" + contentType.identifier(); }
  bool operator==(const PhotosAssetSource&) const = default;
};

// The text of a name in logs: enclosed in double quotes, with quotes,
// backslashes and control characters escaped by a backslash.
std::string quotedDescription(const std::string& text);

// The version text of a file: "<name>_<identifier>_<size>_<mtime>", the
// identifier as "Optional(<device>:<inode>)" or "nil", the size in bytes (0
// when absent) and the modification time in whole seconds since 1970,
// truncated toward zero (0 when absent).
struct FileIdentifier {
  std::uint64_t device = 0, inode = 0;
};
std::string fileVersionText(const std::string& name, std::optional<FileIdentifier> identifier,
                            std::optional<std::uint64_t> size, std::optional<double> modificationTime);

class ImageSourceReference {
 public:
  // Defined in the source, like the other constructors below: building the
  // case variant is the most an includer would otherwise instantiate here.
  static ImageSourceReference file(ImageFileReference reference);
  static ImageSourceReference photosAsset(PhotosAssetReference reference);
  static ImageSourceReference fromFileURL(URL url);

  const ImageFileReference* file() const { return std::get_if<ImageFileReference>(&value_); }
  const PhotosAssetReference* photosAsset() const { return std::get_if<PhotosAssetReference>(&value_); }

  // The file's last path component, or the asset's identifier and "
  // (<content type>)", quoted as `quotedDescription`.
  std::string description() const;

  bool operator==(const ImageSourceReference&) const = default;
  std::size_t hashValue() const;

 private:
  explicit ImageSourceReference(std::variant<ImageFileReference, PhotosAssetReference> value);
  std::variant<ImageFileReference, PhotosAssetReference> value_;
};

class ImageSource {
 public:
  static ImageSource file(ImageFileSource source);
  static ImageSource photosAsset(PhotosAssetSource source);
  // A file source with a version given by the caller; the content type comes
  // from the path extension (a data type), absent when none matches. Reads
  // nothing from disk.
  static ImageSource fromFileURL(URL url, std::string version);

  const ImageFileSource* file() const { return std::get_if<ImageFileSource>(&value_); }
  const PhotosAssetSource* photosAsset() const { return std::get_if<PhotosAssetSource>(&value_); }

  // The identity of the content in caches and cache keys.
  std::string version() const;
  std::optional<UTType> contentType() const;
  // As ImageSourceReference::description; neither version nor folder shows.
  std::string description() const;

  bool operator==(const ImageSource&) const = default;
  std::size_t hashValue() const;

 private:
  explicit ImageSource(std::variant<ImageFileSource, PhotosAssetSource> value);
  std::variant<ImageFileSource, PhotosAssetSource> value_;
};

}  // namespace pelora

template <>
struct std::hash<pelora::ImageSource> {
  std::size_t operator()(const pelora::ImageSource& source) const noexcept { return source.hashValue(); }
};
template <>
struct std::hash<pelora::ImageSourceReference> {
  std::size_t operator()(const pelora::ImageSourceReference& reference) const noexcept {
    return reference.hashValue();
  }
};
