// What names a proxy file: the photo (its source and input type) and the
// size constraint. The file name is derived from these texts byte for byte,
// so files written by one run are found by the next; see `BitmapDiskCache`.
#pragma once

#include <exception>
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

struct NativeDomainDiskProxyReadRequest {
  PipelineInputType pipelineInputType;
  ImageSource source;
  ImageSize size;

  // The record whose JSON names the file: {"request":R,"size":S}.
  struct CacheKey {
    std::string size;
    std::string request;
    PELORA_RECORD(CacheKey, size, request)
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
