// File thumbnails and orientation through exiv2 (embedded previews, EXIF)
// and the engine's file readers; embedded JPEG previews decode with
// libjpeg-turbo. A TIFF that exiv2 does not open (a BigTIFF) takes its
// orientation from the metadata backend's reading of it.
#include <turbojpeg.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFile.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImageEngine/Orientation.h"
#include "ImageIOMetadataBackend/Exiv2Orientation.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"
#include "ImageIOMetadataBackend/HEIFOrientation.h"
#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {


// A file's metadata as exiv2 reads it, with the file it reads: exiv2 opens
// the file again by its path whenever it reads (its previews too), so the
// file opened without waiting on what stands at the photo's path is kept
// open for as long as the image is read.
struct OpenedMetadata {
  std::optional<UserFile> file;
  std::unique_ptr<Exiv2::Image> image;
  Exiv2::Image* get() const { return image.get(); }
};

OpenedMetadata openMetadata(const std::filesystem::path& path) {
  OpenedMetadata opened;
  // Reading metadata decodes the file's XMP packet, which only one thread
  // at a time may do.
  const auto lock = lockExiv2XMP();
  try {
    opened.file.emplace(UserFile::openPhoto(path.string()));
    opened.image.reset(Exiv2::ImageFactory::open(opened.file->reopenablePath()).release());
    if (!opened.image.get()) return {};
    opened.image->readMetadata();
    return opened;
  } catch (const std::exception&) {
    return {};
  }
}

int orientationOf(const Exiv2::Image& image) {
  const auto value = exiv2Orientation(image.exifData(), image.xmpData());
  return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
}

// The orientation of a file exiv2 did not open: a TIFF's (a BigTIFF's) as
// the metadata backend reads it, 1 for any other file or without one.
int orientationWithoutExiv2(const std::filesystem::path& path) {
  if (readableImageKind(path) != "TIFF") return 1;
  try {
    const auto properties = copyImageIOProperties(URL::fileURL(path.string(), false));
    const auto value = imageIOInteger(properties.primary, ImageIOProperty::orientation);
    return value && *value >= 1 && *value <= 8 ? static_cast<int>(*value) : 1;
  } catch (const std::exception&) {
    return 1;
  }
}

// The file's orientation, by exiv2's reading of it when it opened the file.
int orientationOf(const std::filesystem::path& path, const Exiv2::Image* metadata) {
  return metadata != nullptr ? orientationOf(*metadata) : orientationWithoutExiv2(path);
}

ImagePtr decodeJPEG(const unsigned char* data, std::size_t size) {
  const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return nullptr;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                          &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    return nullptr;
  }
  // An embedded preview's header is a claim like any other: a preview too
  // large to decode, or one there is no memory for, is passed over for the
  // file's own image.
  try {
    Bitmap bitmap = allocateImage(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                  bytesPerPixel(PixelFormat::rgba8),
                                  [&] { return Bitmap(PixelFormat::rgba8, width, height); });
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size),
                      reinterpret_cast<unsigned char*>(bitmap.mutableData()), width,
                      static_cast<int>(bitmap.rowBytes()), height, TJPF_RGBA, 0) != 0) {
      return nullptr;
    }
    return Image::make(std::move(bitmap), ColorProfile::named(NamedColorSpace::sRGB));
  } catch (const ImageAllocationError&) {
    return nullptr;
  }
}

// A colour JPEG decoded at the smallest of libjpeg-turbo's DCT scales that
// still gives at least `maxPixelSize` on the longer side, with its embedded
// colour profile: scaling while decoding costs a fraction of decoding all of
// a camera JPEG and shrinking it afterwards. The fast integer DCT is used:
// its error is far below what a thumbnail shows. Null for what this path does not
// take (no JPEG, grey or CMYK, a failed decode), which goes the general way.
ImagePtr scaledJPEGFile(const std::filesystem::path& path, int maxPixelSize, Exiv2::Image* metadata) {
  std::optional<UserFile> file;
  try {
    file.emplace(UserFile::openPhoto(path.string()));
  } catch (const std::exception&) {
    return nullptr;
  }
  std::ifstream in(file->reopenablePath(), std::ios::binary);
  if (!in) return nullptr;
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) return nullptr;
  tjhandle handle = tjInitDecompress();
  if (!handle) return nullptr;
  ImagePtr result;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  if (tjDecompressHeader3(handle, bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height, &subsampling,
                          &colorspace) == 0 &&
      width > 0 && height > 0 && (colorspace == TJCS_RGB || colorspace == TJCS_YCbCr)) {
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    tjscalingfactor chosen{1, 1};
    const int longer = std::max(width, height);
    for (int i = 0; factors && i < count; ++i) {
      const tjscalingfactor f = factors[i];
      if (f.num > f.denom) continue;
      const int scaled = TJSCALED(longer, f);
      if (scaled >= maxPixelSize && scaled < TJSCALED(longer, chosen)) chosen = f;
    }
    const int scaledWidth = TJSCALED(width, chosen), scaledHeight = TJSCALED(height, chosen);
    // The header's size is a claim: one too large for memory goes the
    // general way, which reports it.
    std::optional<Bitmap> allocated;
    try {
      allocated.emplace(allocateImage(static_cast<std::uint32_t>(scaledWidth), static_cast<std::uint32_t>(scaledHeight),
                                      bytesPerPixel(PixelFormat::rgba8),
                                      [&] { return Bitmap(PixelFormat::rgba8, scaledWidth, scaledHeight); }));
    } catch (const ImageAllocationError&) {
      tjDestroy(handle);
      return nullptr;
    }
    Bitmap& bitmap = *allocated;
    if (tjDecompress2(handle, bytes.data(), static_cast<unsigned long>(bytes.size()),
                      reinterpret_cast<unsigned char*>(bitmap.mutableData()), scaledWidth,
                      static_cast<int>(bitmap.rowBytes()), scaledHeight, TJPF_RGBA, TJFLAG_FASTDCT) == 0) {
      ColorProfileRef profile = ColorProfile::named(NamedColorSpace::sRGB);
      if (metadata && metadata->iccProfileDefined()) {
        const Exiv2::DataBuf* icc = metadata->iccProfile();
        try {
          ColorProfileRef embedded = ColorProfile::fromICCData(
              std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(icc->pData_), std::size_t(icc->size_)));
          if (embedded->model() != ColorModel::gray) profile = embedded;
        } catch (const ColorProfileError&) {
        }
      }
      result = Image::make(std::move(bitmap), profile);
    }
  }
  tjDestroy(handle);
  return result;
}

ImagePtr scaledToFit(const ImagePtr& image, int maxPixelSize) {
  const Rect e = image->extent();
  const double longer = std::max(e.width, e.height);
  if (longer <= maxPixelSize || longer <= 0) return image;
  const double scale = maxPixelSize / longer;
  return image->transformed(AffineTransform::translation(-e.x, -e.y).concatenating(AffineTransform::scale(scale, scale)),
                            true);
}

}  // namespace

int imageFileOrientation(const std::filesystem::path& path) {
  if (const auto heif = heifOrientationAfterDecoding(path)) return *heif;
  const auto image = openMetadata(path);
  return orientationOf(path, image.get());
}

ImagePtr fileThumbnail(const URL& url, int maxPixelSize) {
  const std::filesystem::path path = url.fileSystemPath();
  const auto metadata = openMetadata(path);
  const int orientation = orientationOf(path, metadata.get());
  if (metadata.get()) {
    try {
      Exiv2::PreviewManager previews(*metadata.image);
      auto list = previews.getPreviewProperties();
      // Largest first: the list comes sorted by size, smallest first.
      if (!list.empty()) {
        const auto& largest = list.back();
        const auto preview = previews.getPreviewImage(largest);
        if (preview.mimeType() == "image/jpeg") {
          if (auto image = decodeJPEG(preview.pData(), preview.size())) {
            image = orientedImage(image, orientation);
            const Rect e = image->extent();
            if (std::max(e.width, e.height) >= maxPixelSize) return scaledToFit(image, maxPixelSize);
          }
        }
      }
    } catch (const std::exception&) {
    }
  }
  if (auto image = scaledJPEGFile(path, maxPixelSize, metadata.get()))
    return scaledToFit(orientedImage(image, orientation), maxPixelSize);
  auto image = readImageFile(path);
  if (!image) return nullptr;
  // A HEIF's picture comes turned by its container.
  return scaledToFit(orientedImage(image, heifOrientationAfterDecoding(path).value_or(orientation)), maxPixelSize);
}

}  // namespace pelora
