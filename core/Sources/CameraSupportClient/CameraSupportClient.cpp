/*
 * Decides how an image file can be developed and at what sizes. The file's type comes from its
 * extension, LibRaw is then asked whether it knows the file, and the result is either an ordinary
 * image or a RAW one. For a RAW file the system decoder and LibRaw are each asked for a size, and
 * each size obtained becomes a pipeline option. The live client loads the camera list once and
 * shares it among all calls.
 */
#include "CameraSupportClient/CameraSupportClient.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger log("CameraSupportClient");
  return log;
}

// A side below 1 means the decoder gave no usable size: sizeOf(0, 4000) is empty, and that decoder
// then adds no option.
std::optional<PixelSize> sizeOf(std::int64_t width, std::int64_t height) {
  if (width < 1 || height < 1) return std::nullopt;
  return PixelSize(width, height);
}

}  // namespace

// LibRaw's option comes before the system decoder's when both have a size. An empty list means
// that neither applies, which getCameraSupport uses to decide on its fallback.
std::vector<PipelineOption> ImageSupport::RAWImage::pipelineOptions() const {
  std::vector<PipelineOption> options;
  if (libRAWImageInfo.orientedNativeSize)
    options.push_back({*libRAWImageInfo.orientedNativeSize, PipelineInputType::usingLibRAW()});
  if (ciRAWImageInfo.orientedNativeSize)
    options.push_back({*ciRAWImageInfo.orientedNativeSize, PipelineInputType::usingCIRAW()});
  return options;
}

// The type depends on the extension alone; stat is called only so that a missing or unreachable
// file throws a file error instead of being given a type.
std::optional<UTType> fileContentType(const URL& url) {
  const std::string path = url.fileSystemPath();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) throw FileError::fromErrno(errno, path);
  return UTType::fromFilenameExtension(url.pathExtension(), UTType::data());
}

CameraSupportResponse getCameraSupport(const CameraListService& cameraList, const ImageSourceFileRef& file) {
  const auto contentType = fileContentType(file->url);
  if (!contentType) throw UnknownContentTypeError();

  // LibRaw's answer decides first: a file it identifies is RAW.
  std::optional<RAWImageType> rawType;
  if (const auto info = dependency<NativeDomainClient>().readLibRAWBasicInfo(file)) {
    std::optional<CameraList::CameraName> name;
    // A name needs both make and model; with only one of them the file is still RAW but has no
    // camera name.
    if (info->normalizedMake && info->normalizedModel) name = CameraList::CameraName{*info->normalizedMake, *info->normalizedModel};
    rawType = RAWImageType{*contentType, info->isDNG, std::move(name)};
  } else if (contentType->isSubtype(UTType::rawImage())) {
    // LibRaw does not know the file but its type says RAW, so it stays RAW, marked as no DNG and
    // without a name.
    rawType = RAWImageType{*contentType, false, std::nullopt};
  }

  // The file as the image codecs read it.
  const auto jpgSupport = [&]() -> CameraSupportResponse {
    logger().info("getCameraSupport %s => JPG", file->source.description().c_str());
    const auto metadata = dependency<NativeDomainClient>().openCIImageMeta(file);
    const auto size = PixelSize::make(
        std::pair{metadata.orientedNativeSize.width, metadata.orientedNativeSize.height}, ImageOrientation::up);
    std::vector<PipelineOption> options;
    if (size) options.push_back({*size, PipelineInputType::displayDomainInput()});
    return {ImageSupport{ImageSupport::JPGImage{{*contentType}, {size}}}, std::move(options), std::nullopt};
  };

  if (!rawType) {
    // Neither LibRaw nor the type says that this is an image, so it is refused before any codec
    // opens it.
    if (!contentType->isSubtype(UTType::image())) throw InvalidImageError();
    return jpgSupport();
  }

  logger().info("getCameraSupport %s => RAW libRAWDNG: %s libRAWCameraName: %s", file->source.description().c_str(),
                rawType->libRAWIsDNG ? "true" : "false",
                rawType->libRAWCameraName ? rawType->libRAWCameraName->description().c_str() : "<none>");
  const bool askSystemRAW = rawType->contentType.isSubtype(UTType::rawImage());
  const bool askLibRAW = isLibRAWSupported(cameraList, *rawType);
  // Both tasks capture the file reference and their flag by value, so they do not depend on this
  // function's locals.
  Task<std::optional<PixelSize>> systemRAW([file, askSystemRAW]() -> std::optional<PixelSize> {
    if (!askSystemRAW) return std::nullopt;
    const auto metadata = dependency<NativeDomainClient>().openCIRAWMeta(file);
    return sizeOf(metadata.orientedNativeWidth, metadata.orientedNativeHeight);
  });
  Task<std::optional<PixelSize>> libRAW([file, askLibRAW]() -> std::optional<PixelSize> {
    if (!askLibRAW) return std::nullopt;
    const auto metadata = dependency<NativeDomainClient>().openLibRAWMeta(file);
    return sizeOf(metadata.orientedNativeWidth, metadata.orientedNativeHeight);
  });
  std::optional<PixelSize> systemRAWSize;
  try {
    systemRAWSize = systemRAW.value();
  } catch (...) {
    // The other task is cancelled and waited for before the error goes on, so no LibRaw read is
    // awaited or left running after this function has thrown.
    libRAW.cancel();
    libRAW.wait();
    throw;
  }
  const auto libRAWSize = libRAW.value();

  ImageSupport::RAWImage raw{*rawType, {systemRAWSize}, {libRAWSize}};
  // Has to be computed before `raw` is moved into the response below.
  auto options = raw.pipelineOptions();
  // LibRaw takes some images for a camera's RAW data (a 16-bit grey TIFF
  // whose Make names a drone's or a multispectral camera's maker). When no
  // RAW decoder applies to such a file, it is developed as the image its
  // type says it is; a file of a camera-RAW type never is.
  if (options.empty() && !rawType->contentType.conforms(UTType::rawImage()) &&
      rawType->contentType.isSubtype(UTType::image()))
    return jpgSupport();
  // Stays empty when the file has no camera name or the list lacks it; the RAW response is
  // returned all the same.
  std::optional<CameraList::Camera> camera;
  if (rawType->libRAWCameraName) camera = cameraList.camera(*rawType->libRAWCameraName);
  return {ImageSupport{std::move(raw)}, std::move(options), std::move(camera)};
}

CameraSupportClient CameraSupportClient::liveValue() {
  // The closure below shares ownership, so the list lives as long as any copy of the client's
  // function. A list that fails to load ends the program here, before any file is asked about.
  std::shared_ptr<const CameraListService> list;
  try {
    list = std::make_shared<const CameraListService>(CameraListService::load());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "Fatal error: the camera-support list failed to load: %s\n", error.what());
    std::abort();
  }
  return {.getCameraSupport = [list](const ImageSourceFileRef& file) { return pelora::getCameraSupport(*list, file); }};
}

CameraSupportClient CameraSupportClient::testValue() {
  return {.getCameraSupport = unimplementedThrowing<CameraSupportResponse(const ImageSourceFileRef&)>(
              "CameraSupportClient.getCameraSupport")};
}

}  // namespace pelora
