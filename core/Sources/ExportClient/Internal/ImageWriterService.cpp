/*
 * Exports one photo to one file: it renders the photo, reads the source's metadata through
 * ExifTool, scales and converts the image to the chosen size and colour space, encodes it and
 * writes it under a temporary name before it gets its final one. exportImage drives these steps,
 * with encode doing everything between the rendered image and the finished bytes. The destination
 * is not touched until those bytes exist. Most failures on the way become an ExportError, while
 * cancellation, ExifTool errors and disk errors the user can mend keep their own types. One render
 * context, made in the constructor, serves all exports of a writer.
 */
#include "ExportClient/Internal/ImageWriterService.h"

#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "Calendar/Locale.h"
#include "Concurrency/Cancellation.h"
#include "ImageSizing/ImageSize.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExifTool/ExifToolError.h"
#include "ExifTool/ExifToolRequest.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "ExportClient/ExportClient.h"
#include "ExportClient/Internal/ImageEncoding.h"
#include "ExportClient/Internal/MetadataWriting.h"
#include "ImageEngine/ImageFileKind.h"
#include "Logging/Logger.h"
#include "TemporaryFolders/TemporaryFolders.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "PhotographyCore/ColorSpaces.h"
#include "PhotographyCore/ManagedImage.h"
#include "PhotoRenderingClientLive/Internal/OwnedThread.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

// Built on first use, which C++ guarantees to happen once even when several exports start
// together.
const Logger& imageWriterLog() {
  static const Logger log("ImageWriterService", "ExportClient");
  return log;
}

// The return after the switch covers a value outside the enumeration, which falls back to sRGB.
const RGBColorSpace& rgbColorSpace(ExportColorSpace space) {
  switch (space) {
    case ExportColorSpace::adobeRGB:
      return RGBColorSpace::adobeRGB();
    case ExportColorSpace::displayP3:
      return RGBColorSpace::displayP3();
    case ExportColorSpace::itur2020:
      return RGBColorSpace::itur2020();
    case ExportColorSpace::proPhotoRGB:
      return RGBColorSpace::proPhotoRGB();
    case ExportColorSpace::sRGB:
      return RGBColorSpace::sRGB();
  }
  return RGBColorSpace::sRGB();
}

// Joins several lambdas into one visitor for std::visit, which picks the one matching the
// alternative held. A new format or size without its own lambda then fails to compile instead of
// being missed at run time.
struct WriterOverloaded {
  template <class... F>
  struct Set : F... {
    using F::operator()...;
  };
};
template <class... F>
WriterOverloaded::Set<F...> writerOverloaded(F... f) {
  return {f...};
}

// Has to agree with what the encoders accept, as they throw for other layouts: encodeJPEG takes
// only rgba8, encodeHEIC rgba8 or rgb10, the TIFF and PNG encoders rgba8 or rgba16. For TIFF and
// PNG, any choice but rgba16 gives 8 bits.
PixelFormat outputFormat(const ExportFormat::DataFormat& dataFormat) {
  return std::visit(writerOverloaded([](const ExportFormat::HEIFFormat&) { return PixelFormat::rgba8; },
                               [](const ExportFormat::HEIF10Format&) { return PixelFormat::rgb10; },
                               [](const ExportFormat::JPGFormat&) { return PixelFormat::rgba8; },
                               [](const ExportFormat::TIFFFormat& f) {
                                 return f.pixelFormat == ExportPixelFormat::rgba16 ? PixelFormat::rgba16
                                                                                   : PixelFormat::rgba8;
                               },
                               [](const ExportFormat::PNGFormat& f) {
                                 return f.pixelFormat == ExportPixelFormat::rgba16 ? PixelFormat::rgba16
                                                                                   : PixelFormat::rgba8;
                               }),
                    dataFormat);
}

ImageSize imageSize(const ExportFormat::Size& size) {
  return std::visit(writerOverloaded([](const ExportFormat::FullSize&) { return ImageSize::native(); },
                               [](const ExportFormat::LongEdge& s) { return ImageSize::longEdge(static_cast<double>(s.pixels)); },
                               [](const ExportFormat::ShortEdge& s) {
                                 return ImageSize::shortEdge(static_cast<double>(s.pixels));
                               }),
                    size);
}

// "+02:00", "-05:00", "+05:30", "-03:30", "-00:30": the sign is the whole
// offset's, so half an hour west is not written as east.
std::string offsetText(std::int64_t seconds) {
  // The sign is taken first and the rest works on the magnitude. For -1800 that is '-', 1800 /
  // 3600 = 0 hours and 1800 % 3600 / 60 = 30 minutes, so "-00:30"; 19800 gives "+05:30". Seconds
  // beyond a whole minute are dropped.
  const char sign = seconds < 0 ? '-' : '+';
  const std::int64_t magnitude = std::llabs(seconds);
  char text[48];
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", sign, static_cast<long long>(magnitude / 3600),
                static_cast<long long>(magnitude % 3600 / 60));
  return text;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  // The steady clock keeps the logged duration right even if the system time is changed during an
  // export.
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

const char* ExportError::what() const noexcept {
  // Returns literals only, so it allocates nothing and the pointer stays valid after the error is
  // gone.
  switch (code) {
    case Code::imageNotAvailable:
      return "The photo could not be rendered.";
    case Code::destinationCreateFailed:
      return "The file could not be created.";
    case Code::finalizeFailed:
      return "The file could not be written.";
    case Code::cgImageWriteFailed:
      return "The image could not be converted.";
  }
  return "The photo could not be exported.";
}

// "-b": a text that is not UTF-8 (a Latin-1 copyright of an older camera)
// comes as its bytes ("base64:"), where the JSON output would print "?" for
// each byte it cannot pass; the export writes text tags byte for byte.
const std::vector<std::string>& exportMetadataArguments() {
  // "-n" asks for raw values instead of readable text, "-Group:all" selects a group, and a double
  // dash leaves a tag out: the embedded previews would otherwise come along as large binary values
  // because of "-b". The list is shared, so readSourceMetadata copies it before adding the file's
  // path.
  static const std::vector<std::string> arguments{"-n",         "-b",                "-EXIF:all",
                                                  "-TIFF:all",  "-GPS:all",          "-IPTC:all",
                                                  "-Camera:FNumber", "--PreviewImage", "--ThumbnailImage",
                                                  "--JpgFromRaw", "--OtherImage"};
  return arguments;
}

ImageWriterService::ImageWriterService() : ImageWriterService(Options{}) {}

// The ExifTool backend may be left empty; readSourceMetadata then uses the shared process. The
// write option is handed to the StagedFile of each export.
ImageWriterService::ImageWriterService(Options options)
    : context_(std::make_shared<const ImageContext>(ImageContext::Options{.name = "ImageExportClient",
                                                                          .workingFormat = PixelFormat::rgbah,
                                                                          .cacheIntermediates = false,
                                                                          .highQualityDownsample = true})),
      exifTool_(std::move(options.exifTool)),
      write_(std::move(options.write)) {}

Bitmap ImageWriterService::outputBitmap(PixelFormat format, int width, int height) {
  // The render writes every pixel of the bitmap.
  return Bitmap::uninitialized(format, width, height);
}

// Separate from exportImage so that a caller can log the start itself and then pass `announced` as
// true, which keeps the line from appearing twice.
void ImageWriterService::announceExport(const URL& destination) {
  imageWriterLog().info("Starting export %s", destination.lastPathComponent().c_str());
}

void ImageWriterService::exportImage(const RenderConfig& render, const ExportFormat& format, const URL& destination,
                                     const Placement& placement, bool announced) const {
  // Rendering, metadata and encoding all come before the staged file is made, so a photo that
  // fails in any of them leaves nothing at the destination.
  const auto start = std::chrono::steady_clock::now();
  const std::string name = destination.lastPathComponent();
  if (!announced) announceExport(destination);
  const auto rendered = withExtendedNativeDomainAccess(NativeDomainAccessPriority::background, [&] {
    return dependency<PhotoRenderingClient>().renderForExport(render);
  });
  // Covers both a render that gave no result and a result without an image.
  if (!rendered || !rendered->ciImage) throw ExportError(ExportError::Code::imageNotAvailable);
  const auto metadata = readSourceMetadata(render.source);
  const ImagePtr image = rendered->convertToWorkingSpace().ciImage;
  const auto bytes = encode(image, format, metadata);
  const std::filesystem::path path = destination.fileSystemPath();
  // An optional, so that the construction alone sits in the try block: only errors from creating
  // the file are translated, while those from writing or naming it below pass on as they are.
  std::optional<StagedFile> staged;
  try {
    staged.emplace(path, write_);
  } catch (const FileError& error) {
    imageWriterLog().info("No file can be made beside %s: %s", name.c_str(), error.what());
    // A cause the user can mend is said as it is; anything else stays the
    // writer's own error.
    switch (error.code) {
      // The bare throw passes on the original FileError with its code and text, so the caller can
      // tell a full disk from a read-only volume.
      case FileError::Code::fileWriteOutOfSpace:
      case FileError::Code::fileWriteNoPermission:
      case FileError::Code::fileWriteVolumeReadOnly:
        throw;
      default:
        throw ExportError(ExportError::Code::destinationCreateFailed);
    }
  }
  StagedFile& file = *staged;
  file.write(bytes);
  // With a placement, the caller's function decides how the finished file gets its name; without
  // one, it is promoted to the destination at once.
  if (placement) {
    placement(file, path);
  } else {
    file.promote(path, true);
  }
  // The lambda's string is a temporary that lives until the whole call has ended, so its c_str()
  // is valid while the line is logged.
  imageWriterLog().info("Export completed %s in %ss", name.c_str(), [&] {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", secondsSince(start));
    return std::string(text);
  }().c_str());
}

namespace {

// A JPEG of several EXIF blocks, copied with its first block alone into a
// folder of its own in the temporary folder, for ExifTool, which would
// take every block's tags (one block's orientation, another's date and
// position): the photo's metadata is its first block's, as the import and
// the folder index read it. Removed with its folder when it goes.
class FirstEXIFBlockCopy {
 public:
  // Can end in three ways without a path: the source needs no copy, the folder cannot be made, or
  // the write fails. None of them throws here; the caller then reads the source itself.
  explicit FirstEXIFBlockCopy(const std::filesystem::path& source) {
    const auto bytes = jpegWithItsFirstEXIFBlockAlone(source);
    if (!bytes) return;
    std::string folder = (std::filesystem::temp_directory_path() / "pelora-export-metadata-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer, and it creates the folder for this user alone.
    if (::mkdtemp(folder.data()) == nullptr) return;
    // Set only once the folder exists, because the destructor takes a non-empty name as the sign
    // that there is something to remove. It is set before the file is written, so a failed write
    // is cleaned up too.
    folder_ = folder;
    noteTemporaryFolder(folder_);
    const std::filesystem::path copy = std::filesystem::path(folder_) / "source.jpg";
    std::ofstream out(copy, std::ios::binary);
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // The flush brings out a late failure such as a full disk, and makes the bytes visible to
    // ExifTool, a separate process. The path is set only when it succeeds.
    if (out.flush()) path_ = copy;
  }
  ~FirstEXIFBlockCopy() {
    if (folder_.empty()) return;
    // The error code overload is used because a destructor must not throw. The folder is forgotten
    // only after the removal, so it stays noted while it may still exist.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    forgetTemporaryFolder(folder_);
  }
  // A second object with the same folder would remove it while the first still needs it.
  FirstEXIFBlockCopy(const FirstEXIFBlockCopy&) = delete;
  FirstEXIFBlockCopy& operator=(const FirstEXIFBlockCopy&) = delete;
  // The copy; nothing when the source needs none, or it could not be made.
  const std::optional<std::filesystem::path>& path() const { return path_; }

 private:
  std::string folder_;
  std::optional<std::filesystem::path> path_;
};

}  // namespace

// Both densities count or neither does. With 300 by 300 and unit 3 the result is 300 per
// centimetre; with 300 and no second value it is the default 72 by 72 per inch; with 300 by 300
// and a unit of 7 the densities stay and the unit remains 2.
TIFFResolution ImageWriterService::tiffResolution(const ImageProperties& properties) {
  // exiv2 leaves the tags that describe a TIFF's image to the file as its
  // encoder wrote them, so the encoder writes the source's: each density
  // a positive number, the unit one of the three; 72 per inch otherwise.
  const auto number = [&](const char* key) -> std::optional<double> {
    const PropertyValue* value = properties.find(PropertySection::tiff, key);
    if (!value) return std::nullopt;
    // Whole numbers are accepted as well as real ones; a value held as text or bytes counts as
    // missing.
    if (const auto* real = std::get_if<double>(value)) return *real;
    if (const auto* integer = std::get_if<std::int64_t>(value)) return static_cast<double>(*integer);
    return std::nullopt;
  };
  const auto x = number("Exif.Image.XResolution"), y = number("Exif.Image.YResolution");
  const auto unit = number("Exif.Image.ResolutionUnit");
  const auto density = [](const std::optional<double>& value) {
    return value && std::isfinite(*value) && *value > 0 && *value < 1e9;
  };
  if (!density(x) || !density(y)) return {};
  TIFFResolution resolution{.x = *x, .y = *y};
  if (unit && (*unit == 1 || *unit == 2 || *unit == 3)) resolution.unit = static_cast<std::uint16_t>(*unit);
  return resolution;
}

std::optional<ExifToolDictionary> ImageWriterService::readSourceMetadata(const ImageSourceReference& source) const {
  const auto file = dependency<PhotoRenderingClient>().openImageSource(source);
  if (!file || !*file) return std::nullopt;
  std::vector<std::string> arguments = exportMetadataArguments();
  const std::filesystem::path sourcePath = (*file)->url.fileSystemPath();
  const FirstEXIFBlockCopy firstBlock(sourcePath);
  // An absolute path does not depend on the working folder of the ExifTool process, and it cannot
  // start with a dash and be taken for an option.
  arguments.push_back(std::filesystem::absolute(firstBlock.path().value_or(sourcePath)).string());
  ExifToolBackend& backend = exifTool_ ? *exifTool_ : *ExifToolStayOpen::shared();
  ExifToolDictionary tags;
  // A read that timed out is asked again before the photo, and with it the
  // batch, fails.
  for (int attempt = 1;; ++attempt) {
    try {
      tags = readDictionary(backend, arguments);
      break;
    } catch (const ExifToolError& error) {
      // Gives up when the error or the number of attempts rules out another try, or when the
      // export has been cancelled in the meantime. Attempts count from 1, so the notice after the
      // first failure names attempt 2.
      if (!isWorthAskingAgain(error, attempt, kMetadataReadAttempts) || isCancelled()) throw;
      imageWriterLog().notice("Reading the metadata of %s outlived ExifTool's time limit; asking again (%d of %d)",
                              (*file)->url.lastPathComponent().c_str(), attempt + 1, kMetadataReadAttempts);
    }
  }
  // ExifTool adds this entry to its results itself. It holds the path that was asked for, possibly
  // that of the temporary copy, and is no tag of the photo.
  tags.erase("SourceFile");
  // A two-part copyright keeps its NUL and parts as the source holds them.
  if (const auto copyright = tags.find("Copyright");
      copyright != tags.end() && copyright->second.string && copyright->second.string->find('\n') != std::string::npos)
    if (auto bytes = twoPartExifCopyright(std::filesystem::absolute(firstBlock.path().value_or(sourcePath))))
      copyright->second = ExifToolValue{.data = Data(bytes->begin(), bytes->end())};
  return tags;
}

std::vector<std::uint8_t> ImageWriterService::encode(const ImagePtr& image, const ExportFormat& format,
                                                     const std::optional<ExifToolDictionary>& metadata) const {
  // Scaling comes first, so that the bounds below, and with them the bitmap, have the final size.
  const ImagePtr scaled = withLanczosScaleImageSize(image, imageSize(format.size));
  const ImageProperties properties =
      imageProperties(metadata, dependency<DateGenerator>().now(), dependency<TimeZoneKey>());

  const PixelRect bounds = scaled->pixelBounds();
  const Rect extent = scaled->extent();
  // Refuses an empty image, an unbounded one and one whose sides do not fit an int; the narrowing
  // casts for the bitmap below rely on this.
  if (bounds.isEmpty() || !std::isfinite(extent.width) || !std::isfinite(extent.height) ||
      bounds.width > std::numeric_limits<int>::max() || bounds.height > std::numeric_limits<int>::max())
    throw ExportError(ExportError::Code::cgImageWriteFailed);
  // Used both for the render and for the embedded profile, so the file always describes the
  // colours its pixels were converted to.
  const ColorProfileRef& space = rgbColorSpace(format.colorSpace).cgColorSpace;
  Bitmap pixels;
  try {
    pixels = outputBitmap(outputFormat(format.dataFormat), static_cast<int>(bounds.width),
                          static_cast<int>(bounds.height));
    // The render runs on oneTBB, which must not attach a task pool thread.
    const std::stop_token stop = currentStopToken();
    // The stop token is fetched before this call and captured, because the lambda runs on another
    // thread. The call has to wait for the render, since the lambda holds references to local
    // variables.
    runOffTaskPool([&] { context_->render(scaled, bounds.rect(), pixels.mutableView(), space, stop); });
  } catch (const RenderError& error) {
    // Cancellation leaves as its own type, so that a stopped export is not reported as a photo
    // that failed.
    if (error.code == RenderError::Code::cancelled) throw CancellationError();
    imageWriterLog().info("The image could not be rendered for export: %s", error.what());
    throw ExportError(ExportError::Code::cgImageWriteFailed);
  } catch (const std::bad_alloc&) {
    // A bitmap too large for memory is reported like a failed conversion, as is the length_error
    // below, instead of ending the program.
    throw ExportError(ExportError::Code::cgImageWriteFailed);
  } catch (const std::length_error&) {
    throw ExportError(ExportError::Code::cgImageWriteFailed);
  }
  const std::vector<std::uint8_t> icc = space->iccData();
  try {
    return std::visit(
        writerOverloaded(
            [&](const ExportFormat::HEIFFormat& f) {
              // HEIC gets its Exif block and XMP packet during the encoding, through libheif. The
              // JPEG, TIFF and PNG cases below encode first and add the metadata to the finished
              // bytes with writingMetadata.
              return encodeHEIC(pixels.view(), f.quality, icc, exifBlock(properties), xmpPacketOfIPTC(properties));
            },
            [&](const ExportFormat::HEIF10Format& f) {
              return encodeHEIC(pixels.view(), f.quality, icc, exifBlock(properties), xmpPacketOfIPTC(properties));
            },
            [&](const ExportFormat::JPGFormat& f) {
              return writingMetadata(encodeJPEG(pixels.view(), f.quality, icc), properties);
            },
            [&](const ExportFormat::TIFFFormat& f) {
              return writingMetadata(encodeTIFF(pixels.view(), f.compressionMethod, icc, tiffResolution(properties)),
                                     properties);
            },
            [&](const ExportFormat::PNGFormat& f) {
              return writingMetadata(encodePNG(pixels.view(), f.compressionFilter, icc), properties);
            }),
        format.dataFormat);
  } catch (const std::runtime_error& error) {
    // The caller only sees the general error code, so the encoder's own message is kept in the
    // log.
    imageWriterLog().info("The image could not be encoded: %s", error.what());
    throw ExportError(ExportError::Code::finalizeFailed);
  }
}

// Starts from the source's tags, or from none, and overwrites those that describe the new file.
// The date and time zone are parameters, so the result does not depend on a clock read in here.
ImageProperties ImageWriterService::imageProperties(const std::optional<ExifToolDictionary>& metadata, Date date,
                                                    const TimeZone& timeZone) {
  ImageProperties properties = metadata ? PropertyMapping::properties(*metadata) : ImageProperties{};
  auto& tiff = properties.sections[PropertySection::tiff];
  // 1 means rows from top to bottom and left to right, as the encoders write them. A source's
  // value left here would make viewers turn the picture.
  tiff.insert_or_assign("Exif.Image.Orientation", std::int64_t{1});
  tiff.insert_or_assign("Exif.Image.Software", std::string("Pelora"));
  // The fixed POSIX locale keeps the digits and the layout the same whatever the user's region
  // settings.
  tiff.insert_or_assign("Exif.Image.DateTime",
                        formatDateWithPattern(date, "yyyy:MM:dd HH:mm:ss", Locale{"en_US_POSIX"}, timeZone));
  auto& exif = properties.sections[PropertySection::exif];
  // The offset is taken for the same moment and zone as DateTime above, so daylight saving time is
  // counted alike in both.
  exif.insert_or_assign("Exif.Photo.OffsetTime", offsetText(timeZone.secondsFromGMT(date)));
  const auto version = exif.find("Exif.Photo.ExifVersion");
  const auto* text = version == exif.end() ? nullptr : std::get_if<std::string>(&version->second);
  // The offset tags belong to Exif 2.31, so an older version is raised to it. Comparing as text
  // works because the versions are four digits: "0220" becomes "0231", while "0232" stays. A
  // missing version, or one not held as text, is set as well.
  if (!text || *text < "0231") exif.insert_or_assign("Exif.Photo.ExifVersion", std::string("0231"));
  return properties;
}

}  // namespace pelora
