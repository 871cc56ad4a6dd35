#include "PhotoRenderingClientLive/Internal/ImageSourceService.h"

#include <set>

#include "Concurrency/Cancellation.h"
#include "ImageMetadata/ImageOrientation.h"
#include "ImageMetadata/PixelSize.h"
#include "Logging/Logger.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

const Logger& imageSourceLog() {
  static const Logger kLogger("ResourcesClient.PipelineInputService");
  return kLogger;
}

std::optional<PixelSize> pixelSize(double width, double height) {
  return PixelSize::make(std::pair{width, height}, ImageOrientation::up);
}

LibRAWRenderingMetadata::WhiteBalanceGains gains(const WhiteBalanceGains& g) {
  return {g.red, g.green1, g.blue, g.green2};
}

ColorMatrix colorMatrix(const Float4x3& m) {
  std::vector<double> storage;
  for (const Float4& row : {m.x, m.y, m.z})
    for (float v : {row.x, row.y, row.z, row.w}) storage.push_back(static_cast<double>(v));
  return ColorMatrix::fromStorage(std::move(storage));
}

}  // namespace

std::shared_ptr<ImageSourceService::SourceCache> ImageSourceService::makeSourceCache() {
  return std::make_shared<SourceCache>(SourceCache::Cache::EvictionCallback{},
                                       [](SourceCache::Cache::Storage& storage) {
                                         storage.setCountLimit(sourceCountLimit);
                                       });
}

std::optional<CIImageRenderingMetadata> ciImageRenderingMetadata(const CIImageMetadata& metadata) {
  const auto size = pixelSize(metadata.orientedNativeSize.width, metadata.orientedNativeSize.height);
  if (!size) return std::nullopt;
  return CIImageRenderingMetadata{*size};
}

std::optional<CIRAWRenderingMetadata> ciRAWRenderingMetadata(const CIRAWMetadata& metadata) {
  const auto size = pixelSize(static_cast<double>(metadata.orientedNativeWidth),
                              static_cast<double>(metadata.orientedNativeHeight));
  const auto orientation = imageOrientation(static_cast<std::int64_t>(metadata.orientation));
  if (!size || !orientation) return std::nullopt;
  const auto& defaults = metadata.ciRawDefaultValues.values;
  const auto& features = metadata.ciRawFeatures;
  return CIRAWRenderingMetadata{*size,
                                *orientation,
                                defaults.baselineExposure,
                                {defaults.neutralChromaticity.x, defaults.neutralChromaticity.y},
                                features.isColorNoiseReductionSupported,
                                features.isLensCorrectionSupported,
                                features.isLuminanceNoiseReductionSupported,
                                features.isMoireReductionSupported};
}

std::optional<LibRAWRenderingMetadata> libRAWRenderingMetadata(const LibRAWMetadata& metadata) {
  const auto size = pixelSize(static_cast<double>(metadata.orientedNativeWidth),
                              static_cast<double>(metadata.orientedNativeHeight));
  const auto orientation = imageOrientation(static_cast<std::int64_t>(metadata.orientation));
  if (!size || !orientation) return std::nullopt;
  const auto& info = metadata.imageInfo;
  LibRAWRenderingMetadata result;
  result.orientedNativeSize = *size;
  result.orientation = *orientation;
  result.exposure = metadata.libRawDefaultValues.values.exposure;
  result.asShotWhiteBalanceGains = gains(info.asShotWhiteBalanceGains);
  result.d65WhiteBalanceGains = gains(info.d65WhiteBalanceGains);
  result.analogBalance = gains(info.analogBalance);
  result.nativeToSRGBMatrix = colorMatrix(info.nativeToSRGBMatrix);
  result.isMonochrome = info.isMonochrome;
  result.hasPreAppliedWhiteBalance = info.hasPreAppliedWhiteBalance;
  return result;
}

std::optional<ImageSource> ImageSourceService::resolveImageSource(const ImageSourceReference& reference) const {
  const ImageSourceReader reader = sourceReader;
  try {
    return imageSourceCache->value(
        reference,
        [reader, reference]() -> ImageSource {
          try {
            return reader.resolve(reference);
          } catch (const CancellationError&) {
            throw;
          } catch (const std::exception& error) {
            imageSourceLog().error("Source is not available: %s: %s", reference.description().c_str(), error.what());
            throw MissingDataError();
          }
        },
        [](const ImageSource&) -> std::int64_t { return 0; });
  } catch (const MissingDataError&) {
    return std::nullopt;
  }
}

std::optional<ImageSourceFileRef> ImageSourceService::openImageSource(const ImageSourceReference& reference) const {
  const auto source = resolveImageSource(reference);
  if (!source) return std::nullopt;
  return fileFromOpenEvents(sourceReader.open(*source), source->description());
}

ImageSourceFileRef fileFromOpenEvents(AsyncStream<ImageSourceEvent> stream, const std::string& sourceText) {
  while (auto event = stream.next()) {
    if (const auto* downloading = event->downloading())
      imageSourceLog().info("Downloading %s: %f", sourceText.c_str(), downloading->progress);
    else if (const auto* opened = event->opened())
      return opened->file;
  }
  if (isCancelled()) throw CancellationError();
  throw ImageSourceNotOpenedError();
}

std::optional<PhotoRenderingInfoResponse> ImageSourceService::fetchInfo(const ImageSourceReference& reference) const {
  imageSourceLog().info("PipelineRenderInput %s", reference.description().c_str());
  const auto file = openImageSource(reference);
  if (!file) return std::nullopt;
  const CameraSupportResponse support = cameraSupportClient.getCameraSupport(*file);
  PipelineDocument document(support.pipelineOptions);
  std::vector<PipelineInputType> inputTypes;
  for (const auto& option : support.pipelineOptions)
    if (std::find(inputTypes.begin(), inputTypes.end(), option.pipelineInput) == inputTypes.end())
      inputTypes.push_back(option.pipelineInput);
  ImageRenderingMetadata metadata = readRenderingMetadata(*file, inputTypes);
  const auto* raw = support.imageSupport.raw();
  const bool isDNG = raw && raw->rawImageType.libRAWIsDNG;
  auto matrices = availableColorMatrices(support.camera, metadata.libRAW, isDNG);
  return PhotoRenderingInfoResponse{std::move(metadata), std::move(document), std::move(matrices)};
}

ImageRenderingMetadata ImageSourceService::readRenderingMetadata(
    const ImageSourceFileRef& file, const std::vector<PipelineInputType>& inputTypes) const {
  const std::optional<UTType> contentType = file->source.contentType();
  ImageRenderingMetadata metadata;
  metadata.lensCorrections = lensCorrectionsClient.readLensCorrectionsMetadata(*file);
  const bool isRAW = contentType && contentType->conforms(UTType::rawImage());
  for (const auto& input : inputTypes) {
    if (isRAW && input == PipelineInputType::usingLibRAW())
      metadata.libRAW = libRAWRenderingMetadata(nativeDomainClient.openLibRAWMeta(file));
    else if (isRAW && input == PipelineInputType::usingCIRAW())
      metadata.ciRAW = ciRAWRenderingMetadata(nativeDomainClient.openCIRAWMeta(file));
    else
      metadata.ciImage = ciImageRenderingMetadata(nativeDomainClient.openCIImageMeta(file));
  }
  return metadata;
}

}  // namespace pelora
