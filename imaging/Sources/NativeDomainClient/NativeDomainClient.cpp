#include "NativeDomainClient/NativeDomainClient.h"

#include "Dependencies/Dependencies.h"

namespace pelora {

NativeDomainImage NativeDomainClient::openData(const NativeDomainDataRequest& request) const {
  if (const auto* r = std::get_if<CIImageDataRequest>(&request.value)) return openCIImageData(*r);
  if (const auto* r = std::get_if<CIRAWDataRequest>(&request.value)) return openCIRAWData(*r);
  return openLibRAWData(std::get<LibRAWDataRequest>(request.value));
}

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

}  // namespace pelora
