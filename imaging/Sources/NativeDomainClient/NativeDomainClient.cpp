/*
 * Routes a decode request to the endpoint for its kind and supplies the test and preview clients.
 * Test endpoints throw when called. Preview endpoints read image and RAW files directly, and throw
 * a PreviewError for Photos assets, unreadable files and everything that goes through LibRAW.
 */
#include "NativeDomainClient/NativeDomainClient.h"

#include <stdexcept>

#include "Dependencies/Dependencies.h"
#include "ImageEngine/ImageFile.h"
#include "SystemRAW/CIRAWFilter.h"

namespace pelora {

// Tries the request kinds in turn. For a CIRAWDataRequest the first get_if gives null, the second
// matches and openCIRAWData runs. The final std::get throws std::bad_variant_access if the variant
// does not hold a LibRAWDataRequest, so a new kind needs its own branch before it.
NativeDomainImage NativeDomainClient::openData(const NativeDomainDataRequest& request) const {
  if (const auto* r = std::get_if<CIImageDataRequest>(&request.value)) return openCIImageData(*r);
  if (const auto* r = std::get_if<CIRAWDataRequest>(&request.value)) return openCIRAWData(*r);
  return openLibRAWData(std::get<LibRAWDataRequest>(request.value));
}

// A test replaces the endpoints it expects to use; reaching another one throws under that
// endpoint's name.
NativeDomainClient NativeDomainClient::testValue() {
  return {
      .openCIImageData = unimplementedThrowing<NativeDomainImage(const CIImageDataRequest&)>(
          "NativeDomainClient.openCIImageData"),
      .openCIImageMeta =
          unimplementedThrowing<CIImageMetadata(const ImageSourceFileRef&)>("NativeDomainClient.openCIImageMeta"),
      .openCIRAWData =
          unimplementedThrowing<NativeDomainImage(const CIRAWDataRequest&)>("NativeDomainClient.openCIRAWData"),
      .openCIRAWMeta =
          unimplementedThrowing<CIRAWMetadata(const ImageSourceFileRef&)>("NativeDomainClient.openCIRAWMeta"),
      .openLibRAWData =
          unimplementedThrowing<NativeDomainImage(const LibRAWDataRequest&)>("NativeDomainClient.openLibRAWData"),
      .openLibRAWMeta =
          unimplementedThrowing<LibRAWMetadata(const ImageSourceFileRef&)>("NativeDomainClient.openLibRAWMeta"),
      .readLibRAWBasicInfo = unimplementedThrowing<std::optional<LibRAWBasicInfo>(const ImageSourceFileRef&)>(
          "NativeDomainClient.readLibRAWBasicInfo"),
  };
}

namespace {

struct PreviewError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

ImagePtr previewImage(const URL& url) {
  auto image = readImageFile(url.fileSystemPath());
  // Turns a null result into an exception, so callers use the image without a check. The message
  // carries just the last path component: /a/b/photo.jpg gives "preview cannot read photo.jpg".
  if (!image) throw PreviewError("preview cannot read " + url.lastPathComponent());
  return image;
}

std::shared_ptr<CIRAWFilter> previewFilter(const URL& url) {
  auto filter = CIRAWFilter::fromFile(url.fileSystemPath());
  // The "as RAW" ending tells this failure from the one for plain images.
  if (!filter) throw PreviewError("preview cannot read " + url.lastPathComponent() + " as RAW");
  return filter;
}

}  // namespace

NativeDomainClient NativeDomainClient::previewValue() {
  return {
      .openCIImageData = [](const CIImageDataRequest& request) {
        const auto* file = request.source.file();
        // The source yields a null file when it is not file based, so this check must come before
        // file->url is read.
        if (!file) throw PreviewError("openCIImageData Photos assets are not supported in preview");
        return NativeDomainImage::displayDomain(ManagedImage(previewImage(file->url)));
      },
      .openCIImageMeta = [](const ImageSourceFileRef& file) { return CIImageMetadata(previewImage(file->url)); },
      .openCIRAWData = [](const CIRAWDataRequest& request) {
        const auto* file = request.source.file();
        if (!file) throw PreviewError("openCIRAWData Photos assets are not supported in preview");
        // RAW output is wrapped as open domain, whereas the plain image above is wrapped as
        // display domain; the two factories must not be swapped.
        return NativeDomainImage::openDomain(ManagedImage(previewFilter(file->url)->outputImage()));
      },
      .openCIRAWMeta = [](const ImageSourceFileRef& file) {
        const auto filter = previewFilter(file->url);
        // The adjustments are read from the newly made filter before anything changes it, so they
        // are the values it starts with for this file.
        return CIRAWMetadata::make(*filter, CIRAWAdjustments::read(*filter));
      },
      .openLibRAWData = [](const LibRAWDataRequest&) -> NativeDomainImage {
        // A body that only throws would be deduced as returning void, which does not fit the
        // endpoint's type, so the lambda names its return type.
        throw PreviewError("openLibRAWData is not supported in preview");
      },
      .openLibRAWMeta = [](const ImageSourceFileRef&) -> LibRAWMetadata {
        throw PreviewError("openLibRAWMeta is not supported in preview");
      },
      .readLibRAWBasicInfo = [](const ImageSourceFileRef&) -> std::optional<LibRAWBasicInfo> {
        throw PreviewError("readLibRAWBasicInfo is not supported in preview");
      },
  };
}

}  // namespace pelora
