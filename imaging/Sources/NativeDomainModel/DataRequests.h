// Decode requests: a photo's source and a reader's settings, with the key
// texts that name their results in caches (and in proxy file names) and the
// descriptions the decoding logs print.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Coding/Hashing.h"
#include "ImageSource/ImageSource.h"
#include "NativeDomainModel/OpenDomainValues.h"

namespace pelora {

struct CIImageDataRequest {
  ImageSource source;

  // The source's version.
  std::string fileCacheKey() const { return source.version(); }
  std::string description() const { return source.description(); }
  bool operator==(const CIImageDataRequest&) const = default;
  void hashInto(Hasher& h) const { h.combineBits(source.hashValue()); }
};

struct CIRAWDataRequest {
  ImageSource source;
  CIRAWToOpenDomainValues values;
  float scaleFactor = 1;

  // "<version>:<values key>:<scale as %.5f>"; throws the encoder's error for
  // an amount that is not finite.
  std::string fileCacheKey() const;
  // "<source> @ <scale × 100 as %.2f>%".
  std::string description() const;
  bool operator==(const CIRAWDataRequest&) const = default;
  void hashInto(Hasher& h) const {
    h.combineBits(source.hashValue());
    values.hashInto(h);
    h.combine(scaleFactor);
  }
};

struct LibRAWDataRequest {
  ImageSource source;
  LibRAWToOpenDomainValues values;
  bool isHalfSize = false;

  // "<version>::0.5" at half size, else "<version>::1.0".
  std::string fileCacheKey() const { return source.version() + ":" + values.fileCacheKey() + ":" + (isHalfSize ? "0.5" : "1.0"); }
  // "<source> @ 50%" or "<source> @ 100%".
  std::string description() const { return source.description() + " @ " + (isHalfSize ? "50%" : "100%"); }
  friend bool operator==(const LibRAWDataRequest& a, const LibRAWDataRequest& b) {
    return a.source == b.source && a.isHalfSize == b.isHalfSize;
  }
  void hashInto(Hasher& h) const {
    h.combineBits(source.hashValue());
    h.combine(isHalfSize);
  }
};

struct NativeDomainDataRequest {
  std::variant<CIImageDataRequest, CIRAWDataRequest, LibRAWDataRequest> value;
  bool operator==(const NativeDomainDataRequest&) const = default;
  void hashInto(Hasher& h) const {
    h.combineBits(value.index());
    std::visit([&](const auto& request) { request.hashInto(h); }, value);
  }
};

// What LibRaw reports when it identifies a file.
struct LibRAWBasicInfo {
  bool isDNG = false;
  std::optional<std::string> normalizedMake;
  std::optional<std::string> normalizedModel;
  std::string libRAWVersion;
  bool operator==(const LibRAWBasicInfo&) const = default;
  void hashInto(Hasher& h) const {
    h.combine(isDNG);
    for (const auto* text : {&normalizedMake, &normalizedModel}) {
      h.combine(text->has_value());
      if (*text) h.combine(**text);
    }
    h.combine(libRAWVersion);
  }
};

}  // namespace pelora
