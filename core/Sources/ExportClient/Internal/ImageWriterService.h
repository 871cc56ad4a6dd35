// One photo's render request into one image file: the render service renders
// the photo with its edit, ExifTool reads the source file's metadata, the
// image is scaled to the export size, rendered into the export's colour
// space and pixel format and encoded with the source's metadata and the
// export's own properties. The file is written under a temporary name beside
// its destination and renamed into place only when it is complete.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Calendar/TimeZone.h"
#include "Coding/Date.h"
#include "ExifTool/ExifToolBackend.h"
#include "ExifTool/ExifToolValue.h"
#include "ExportClient/Internal/ImageEncoding.h"
#include "ExportClient/Internal/PropertyMapping.h"
#include "ExportClient/Internal/StagedFile.h"
#include "ExportSettingsModel/ExportFormat.h"
#include "ImageEngine/Bitmap.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/ImageContext.h"
#include "ImageSource/ImageSource.h"
#include "PhotoRenderingClient/RenderConfig.h"
#include "URL/URL.h"

namespace pelora {

class ImageWriterService {
 public:
  struct Options {
    // Null: the shared stay-open runner.
    std::shared_ptr<ExifToolBackend> exifTool;
    // Null: write(2).
    StagedFile::WriteFunction write;
  };

  ImageWriterService();
  explicit ImageWriterService(Options options);

  // Gives the complete file its final name; the default renames it over the
  // destination. Runs after the bytes are on disk; whatever it throws ends
  // the export, and the temporary file is removed.
  using Placement = std::function<void(StagedFile& file, const std::filesystem::path& destination)>;

  // Renders, reads the source's metadata, encodes and writes the file at
  // `destination` (a file URL whose folder exists). Throws ExportError,
  // FileError, the render service's and ExifTool's errors, and
  // CancellationError when the current task is cancelled during the render.
  // `announced`: the caller has already logged the start with
  // `announceExport` (a batch does, in its own order).
  void exportImage(const RenderConfig& render, const ExportFormat& format, const URL& destination,
                   const Placement& placement = {}, bool announced = false) const;
  // Logs the start of the export to `destination`.
  static void announceExport(const URL& destination);

  // The source file's tags, read with the export's ExifTool arguments (no
  // embedded previews or thumbnails); nothing when the source cannot be
  // opened as a file. A read that times out is asked again, up to
  // `kMetadataReadAttempts` commands in all; any other ExifTool error, or
  // the last timeout, is thrown.
  std::optional<ExifToolDictionary> readSourceMetadata(const ImageSourceReference& source) const;
  static constexpr int kMetadataReadAttempts = 3;

  // The image scaled to the format's size and encoded with its properties:
  // the bytes of the whole file. Throws ExportError.
  std::vector<std::uint8_t> encode(const ImagePtr& image, const ExportFormat& format,
                                   const std::optional<ExifToolDictionary>& metadata) const;

  // The density a TIFF export declares: the source's XResolution and
  // YResolution (positive numbers) with its ResolutionUnit (1 to 3; inches
  // otherwise), else 72 per inch.
  static TIFFResolution tiffResolution(const ImageProperties& properties);
  // The source's mapped properties with the export's own: TIFF orientation
  // 1, software "Pelora" and the export date "yyyy:MM:dd HH:mm:ss" in the
  // zone; EXIF offset time (the zone's offset at that date, "+02:00") and
  // version "0231" unless the source has a text version not below it.
  static ImageProperties imageProperties(const std::optional<ExifToolDictionary>& metadata, Date date,
                                         const TimeZone& timeZone);

  // The only place an export's output pixels are allocated (a pool of
  // reusable buffers can take it over here).
  static Bitmap outputBitmap(PixelFormat format, int width, int height);

  const ImageContext& context() const { return *context_; }

 private:
  std::shared_ptr<const ImageContext> context_;
  std::shared_ptr<ExifToolBackend> exifTool_;
  StagedFile::WriteFunction write_;
};

// The export arguments of the metadata read, before the file's path.
const std::vector<std::string>& exportMetadataArguments();

}  // namespace pelora
