// The dependency through which photos are decoded into native-domain images
// and their decoding metadata is read. Data operations take requests naming
// the photo's source; metadata operations take an already opened file. The
// live value lives in NativeDomainClientLive and is registered at start-up;
// the test value reports "Unimplemented: 'NativeDomainClient.<operation>'"
// and throws.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "ImageSourceReader/ImageSourceReader.h"
#include "NativeDomainModel/DataRequests.h"
#include "NativeDomainModel/NativeDomainImage.h"

namespace pelora {

struct NativeDomainClient {
  std::function<NativeDomainImage(const CIImageDataRequest&)> openCIImageData;
  std::function<CIImageMetadata(const ImageSourceFileRef&)> openCIImageMeta;
  std::function<NativeDomainImage(const CIRAWDataRequest&)> openCIRAWData;
  std::function<CIRAWMetadata(const ImageSourceFileRef&)> openCIRAWMeta;
  std::function<NativeDomainImage(const LibRAWDataRequest&)> openLibRAWData;
  std::function<LibRAWMetadata(const ImageSourceFileRef&)> openLibRAWMeta;
  std::function<std::optional<LibRAWBasicInfo>(const ImageSourceFileRef&)> readLibRAWBasicInfo;

  // The data operation of the request's case.
  NativeDomainImage openData(const NativeDomainDataRequest& request) const;

  static constexpr std::string_view dependencyName = "nativeDomainClient";
  static NativeDomainClient testValue();
  // For developer previews: reads local files directly (no source reader,
  // decode slots or cache); photo-library assets and the LibRaw operations
  // fail with a text saying they are not supported in preview.
  static NativeDomainClient previewValue();
};

}  // namespace pelora
