/*
 * Builds and describes the values that say where an image comes from: a reference names it, and a
 * source also carries a version. Each holds either a file or a Photos asset, so the methods ask
 * for the file first and otherwise take the asset. Descriptions show just a file's last path
 * component, while hashes use the whole URL.
 */
#include "ImageSource/ImageSource.h"

#include <cmath>
#include <cstdio>
#include <functional>

namespace pelora {

namespace {

// The result depends on the order of the calls. The hashes below start from 0 for a file and 1 for
// an asset, so the two kinds begin from different seeds.
std::size_t combine(std::size_t seed, std::size_t value) {
  return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hashText(const std::string& text) { return std::hash<std::string>()(text); }

std::string assetDescription(const PhotosAssetLocalIdentifier& identifier, const UTType& type) {
  return quotedDescription(identifier.rawValue) + " (" + type.identifier() + ")";
}

}  // namespace

std::string quotedDescription(const std::string& text) {
  std::string result = "\"";
  for (const char c : text) {
    // Where `char` is signed, bytes from 0x80 up are negative and would pass the `< 0x20` test; as
    // unsigned values they go through unchanged, which keeps UTF-8 text intact.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': result += "\\\""; break;
      case '\\': result += "\\\\"; break;
      case '\n': result += "\\n"; break;
      case '\r': result += "\\r"; break;
      case '\t': result += "\\t"; break;
      case '\0': result += "\\0"; break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          char escaped[16];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}", byte);
          result += escaped;
        } else {
          result += c;
        }
    }
  }
  return result + "\"";
}

// Name "a.dng", device 1, inode 42, size 1000 and time 12.9 give "a.dng_Optional(1:42)_1000_12";
// with nothing but the name it is "a.dng_nil_0_0". A missing size therefore reads the same as a
// size of 0.
std::string fileVersionText(const std::string& name, std::optional<FileIdentifier> identifier,
                            std::optional<std::uint64_t> size, std::optional<double> modificationTime) {
  std::string result = name + "_";
  if (identifier) {
    result += "Optional(" + std::to_string(identifier->device) + ":" + std::to_string(identifier->inode) + ")";
  } else {
    result += "nil";
  }
  result += "_" + std::to_string(size.value_or(0)) + "_";
  std::int64_t seconds = 0;
  // NaN and infinity have no integer value to convert to, so they keep the 0 of a missing time.
  // Fractions are cut towards zero, so changes within one second give the same text.
  if (modificationTime && std::isfinite(*modificationTime)) seconds = static_cast<std::int64_t>(std::trunc(*modificationTime));
  return result + std::to_string(seconds);
}

ImageSourceReference::ImageSourceReference(std::variant<ImageFileReference, PhotosAssetReference> value)
    : value_(std::move(value)) {}
ImageSourceReference ImageSourceReference::file(ImageFileReference reference) {
  return ImageSourceReference(std::move(reference));
}
ImageSourceReference ImageSourceReference::photosAsset(PhotosAssetReference reference) {
  return ImageSourceReference(std::move(reference));
}
ImageSourceReference ImageSourceReference::fromFileURL(URL url) { return file({std::move(url)}); }

ImageSource::ImageSource(std::variant<ImageFileSource, PhotosAssetSource> value) : value_(std::move(value)) {}
ImageSource ImageSource::file(ImageFileSource source) { return ImageSource(std::move(source)); }
ImageSource ImageSource::photosAsset(PhotosAssetSource source) { return ImageSource(std::move(source)); }

// Two files of the same name in different folders get the same text, so it cannot serve as a key.
std::string ImageSourceReference::description() const {
  if (const auto* f = file()) return quotedDescription(f->url.lastPathComponent());
  const auto& asset = std::get<PhotosAssetReference>(value_);
  return assetDescription(asset.localIdentifier, asset.contentType);
}

std::size_t ImageSourceReference::hashValue() const {
  if (const auto* f = file()) return combine(0, std::hash<URL>()(f->url));
  const auto& asset = std::get<PhotosAssetReference>(value_);
  return combine(combine(1, hashText(asset.localIdentifier.rawValue)), hashText(asset.contentType.identifier()));
}

ImageSource ImageSource::fromFileURL(URL url, std::string version) {
  // The extension has to be read before the next line moves the URL away.
  auto type = UTType::fromFilenameExtension(url.pathExtension(), UTType::data());
  return file({std::move(url), std::move(version), std::move(type)});
}

std::string ImageSource::version() const {
  if (const auto* f = file()) return f->version;
  return std::get<PhotosAssetSource>(value_).version();
}

// Empty only for a file without a type; an asset has one in each case.
std::optional<UTType> ImageSource::contentType() const {
  if (const auto* f = file()) return f->contentType;
  return std::get<PhotosAssetSource>(value_).contentType;
}

std::string ImageSource::description() const {
  if (const auto* f = file()) return quotedDescription(f->url.lastPathComponent());
  const auto& asset = std::get<PhotosAssetSource>(value_);
  return assetDescription(asset.localIdentifier, asset.contentType);
}

std::size_t ImageSource::hashValue() const {
  if (const auto* f = file()) {
    auto h = combine(combine(0, std::hash<URL>()(f->url)), hashText(f->version));
    // Adding 1 keeps a type whose text hashes to 0 apart from a missing type, which feeds 0.
    return combine(h, f->contentType ? hashText(f->contentType->identifier()) + 1 : 0);
  }
  const auto& asset = std::get<PhotosAssetSource>(value_);
  // The asset's version is not mixed in, so assets that differ only there share a hash, while a
  // file's version does change it.
  return combine(combine(1, hashText(asset.localIdentifier.rawValue)), hashText(asset.contentType.identifier()));
}

}  // namespace pelora
