// What names a proxy file: the photo (its source and input type) and the
// size constraint. The file name is derived from these texts byte for byte,
// so files written by one run are found by the next; see `BitmapDiskCache`.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Coding/Coding.h"
#include "ImageSizing/ImageSize.h"
#include "ImageSource/ImageSource.h"
#include "PipelineModel/PipelineDescriptor.h"

namespace pelora {

// The key text of the decode that a proxy of this photo is made from: the
// source identity for the display domain, and for the two RAW decoders the
// identity joined with their default decoder values and full scale.
std::string nativeDomainRequestKeyText(const PipelineInputType& inputType, const ImageSource& source);

// The revision of the decode a proxy of the source is made from, for the
// sources whose decode came to give another picture than before; none for
// every other source. A proxy made before such a change holds the earlier
// picture, and under its old name it would be served for ever: the revision
// in the key names the proxies of those sources anew, so they are made
// again from the present decode, while every other source keeps the names
// it always had. The files of the earlier names leave through cleanup.
//   2 (display-domain HEIF and TIFF files and assets): a HEIF's container
//     turn is applied once, not again by the EXIF Orientation that repeats
//     it; a TIFF that libtiff's RGBA reader decodes (a palette, YCbCr, CMYK,
//     grey of few bits) is no longer flipped by that reader before its
//     Orientation turns it.
std::optional<std::int64_t> proxyDecodeRevision(const PipelineInputType& inputType, const ImageSource& source);

struct NativeDomainDiskProxyReadRequest {
  PipelineInputType pipelineInputType;
  ImageSource source;
  ImageSize size;

  // The record whose JSON names the file: {"request":R,"size":S}, and for a
  // source whose decode has changed what it gives (see
  // `proxyDecodeRevision`) {"decodeRevision":N,"request":R,"size":S}.
  struct CacheKey {
    std::string size;
    std::string request;
    std::optional<std::int64_t> decodeRevision;  // left out when absent
    PELORA_RECORD(CacheKey, size, request, decodeRevision)
  };

  CacheKey cacheKey() const;
  // SHA-256 (hex) of the cache key's compact, key-sorted JSON.
  std::string fileCacheKey() const;
  // "<source> - <size>", for log lines.
  std::string description() const;

  bool operator==(const NativeDomainDiskProxyReadRequest&) const = default;
};

struct NativeDomainDiskProxyWriteRequest {
  PipelineInputType pipelineInputType;
  ImageSource source;
  std::vector<ImageSize> sizes;

  // One read request per size, in order.
  std::vector<NativeDomainDiskProxyReadRequest> readRequests() const;

  bool operator==(const NativeDomainDiskProxyWriteRequest&) const = default;
};

struct KeyError : std::exception {
  explicit KeyError(std::string description) : description(std::move(description)) {}
  const char* what() const noexcept override { return description.c_str(); }
  std::string description;
};

}  // namespace pelora
