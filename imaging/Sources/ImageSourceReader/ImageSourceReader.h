// Turns references into sources and sources into local files: a file is read
// in place; a photo-library asset has its resource written into a new
// temporary folder that goes when the last holder of the opened file lets go.
// Also makes thumbnails of references.
#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "Concurrency/AsyncStream.h"
#include "ImageEngine/Image.h"
#include "ImageSource/ImageSource.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"

namespace pelora {

// An opened source: a readable local file holding the image. Shared and
// immutable; owns `temporaryDirectory` (opened assets only) and removes it,
// ignoring failures, when the last holder releases it.
class ImageSourceFile {
 public:
  ImageSourceFile(ImageSource source, URL url, std::optional<URL> temporaryDirectory = std::nullopt);
  ~ImageSourceFile();
  ImageSourceFile(const ImageSourceFile&) = delete;
  ImageSourceFile& operator=(const ImageSourceFile&) = delete;

  const ImageSource source;
  const URL url;
  const std::optional<URL> temporaryDirectory;

  // The file's source as read from disk; throws the file-system error.
  static std::shared_ptr<const ImageSourceFile> fromFileURL(const URL& url);
  // With a given version; reads nothing.
  static std::shared_ptr<const ImageSourceFile> fromFileURL(const URL& url, std::string version);
};
using ImageSourceFileRef = std::shared_ptr<const ImageSourceFile>;

// Reads a file's identity afresh (never cached): its version text (see
// `fileVersionText`: device and inode as the identifier) and its content type
// from the path extension. Throws PhotoFileError (UserFiles/UserFiles.h)
// when what stands at the path is no file Pelora may read (a folder, a
// FIFO, a loop of links, a file it may not read), FileError when nothing is
// there or it cannot be inspected otherwise. Never waits on what it finds.
ImageFileSource imageFileSourceFromFileURL(const URL& url);
inline ImageSource imageSourceFromFileURL(const URL& url) { return ImageSource::file(imageFileSourceFromFileURL(url)); }

struct ImageSourceEvent {
  struct Downloading {
    double progress = 0;
  };
  struct Opened {
    ImageSourceFileRef file;
  };
  std::variant<Downloading, Opened> value;

  const Opened* opened() const { return std::get_if<Opened>(&value); }
  const Downloading* downloading() const { return std::get_if<Downloading>(&value); }
};

// Errors of photo-library assets; no message text of their own beyond the case.
struct PhotosAssetError : std::exception {
  enum class Kind { assetNotFound, resourceNotFound };
  Kind kind;
  PhotosAssetLocalIdentifier localIdentifier;  // assetNotFound
  std::optional<PhotosAssetSource> source;     // resourceNotFound

  static PhotosAssetError assetNotFound(PhotosAssetLocalIdentifier identifier) {
    return PhotosAssetError(Kind::assetNotFound, std::move(identifier), std::nullopt);
  }
  static PhotosAssetError resourceNotFound(PhotosAssetSource source) {
    auto identifier = source.localIdentifier;
    return PhotosAssetError(Kind::resourceNotFound, std::move(identifier), std::move(source));
  }
  const char* what() const noexcept override {
    return kind == Kind::assetNotFound ? "assetNotFound" : "resourceNotFound";
  }

 private:
  PhotosAssetError(Kind kind, PhotosAssetLocalIdentifier identifier, std::optional<PhotosAssetSource> source)
      : kind(kind), localIdentifier(std::move(identifier)), source(std::move(source)) {}
};

// The first photo or alternate-photo resource of the asset whose type is the
// source's content type. Throws PhotosAssetError.
PhotosAssetResource fetchResource(const PhotosAssetSource& source, const PhotosLibraryClient& library);

struct ImageSourceReader {
  // Whether the library may fetch an asset's resource from the cloud when
  // opening; resolving ignores it.
  bool isNetworkAccessAllowed = false;

  // A file's identity from disk, or an asset proven to hold the meant
  // resource. Blocks; throws FileError or PhotosAssetError.
  ImageSource resolve(const ImageSourceReference& reference) const;
  // Starts opening at once on a task of its own (inheriting the caller's
  // task-locals): any number of `Downloading` events, then one `Opened` and
  // the end, or the stream's error. Ending the stream cancels the task; an
  // asset's write then still completes and its file is released.
  AsyncStream<ImageSourceEvent> open(const ImageSource& source) const;
};

// The upright thumbnail of a file: the largest embedded preview when its
// longer side is at least `maxPixelSize`, else the whole image; scaled to
// at most `maxPixelSize` on its longer side. Null when the file is no image.
ImagePtr fileThumbnail(const URL& url, int maxPixelSize);
// The photo library's image of an asset; throws PhotosAssetError for a
// missing asset and CancellationError when the calling task is cancelled
// first (the request is then cancelled). Null when the library gives none.
ImagePtr assetThumbnail(const PhotosAssetReference& reference, int maxPixelSize, bool isNetworkAccessAllowed);
ImagePtr thumbnail(const ImageSourceReference& reference, int maxPixelSize, bool isNetworkAccessAllowed);

// The orientation (EXIF 1...8) that turns the picture readImageFile gives
// of an image file upright: the file's EXIF Orientation, else its XMP one
// (1 when it has neither; a BigTIFF's Orientation tag as libtiff reads it),
// except for a HEIF whose container turns or mirrors its image, which the
// reader has already done (1).
int imageFileOrientation(const std::filesystem::path& path);

}  // namespace pelora
