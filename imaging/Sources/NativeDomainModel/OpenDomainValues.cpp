/*
 * Derives the key text, starting values and hash of the RAW readers' settings; the key is made
 * from a coded twin, so the twin's field names and number format shape it.
 */
#include "NativeDomainModel/OpenDomainValues.h"

#include "FileCaching/FileCacheKey.h"

namespace pelora {

std::string CIRAWToOpenDomainValues::fileCacheKey() const {
  const CodableValue codable{isLensCorrectionEnabled, luminanceNoiseReductionAmount, colorNoiseReductionAmount,
                             moireReductionAmount};
  return fileCacheKeyOfJSON(codable);
}

LibRAWValues LibRAWValues::fromImageInfo(const UnpackedImageInfo& info) {
  return {static_cast<double>(info.dngBaselineExposure), info.asShotWhiteBalanceGains, info.d65WhiteBalanceGains,
          info.nativeToSRGBMatrix, std::nullopt};
}

LibRAWValues LibRAWValues::neutral() {
  return {0, WhiteBalanceGains::identity(), WhiteBalanceGains::identity(), Float4x3::identity(), std::nullopt};
}

void LibRAWValues::hashInto(Hasher& h) const {
  // −0.0 equals 0.0 but has other bits, so both are fed as 0.0 to keep equal values hashing alike.
  h.combine(exposure == 0 ? 0.0 : exposure);
  asShotWhiteBalanceGains.hashInto(h);
  d65WhiteBalanceGains.hashInto(h);
  nativeToSRGBMatrix.hashInto(h);
  if (altNativeToSRGBMatrix) {
    // Marks that a matrix follows; 0 marks none.
    h.combine(1);
    altNativeToSRGBMatrix->hashInto(h);
  } else {
    h.combine(0);
  }
}

}  // namespace pelora
