// Short, stable texts that name values in caches, in particular in file
// names of caches on disk. The key text of bytes is their SHA-256 in
// lowercase hexadecimal (64 characters); the key text of an encodable value
// is the key text of its compact JSON with object members sorted by key, so
// it does not depend on the order in which members were encoded, and "/"
// written as "\/".
//
// A type takes part by giving `fileCacheKey()` (FileCacheKeyable); an
// encodable type can answer `fileCacheKeyOfJSON(*this)`.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "Coding/Coding.h"
#include "URL/URL.h"

namespace pelora {

template <class T>
concept FileCacheKeyable = requires(const T& value) {
  { value.fileCacheKey() } -> std::convertible_to<std::string>;
};

std::string fileCacheKey(std::span<const std::uint8_t> bytes);
std::string fileCacheKey(std::string_view bytes);

// Throws the encoder's error for a value that cannot be encoded.
template <class T>
std::string fileCacheKeyOfJSON(const T& value) {
  return fileCacheKey(encodeJSON(value, JSONWriteOptions{.sortedKeys = true, .escapeSlashes = true}));
}

// The last path component of a URL has no UTF-8 form (file names are bytes
// here).
struct UrlCannotConvertToUTF8DataError : std::exception {
  std::string pathComponent;
  explicit UrlCannotConvertToUTF8DataError(std::string component) : pathComponent(std::move(component)) {}
  const char* what() const noexcept override { return "UrlCannotConvertToUTF8DataError"; }
};

// `url` moved into nested directories named by the key text of its last
// component (extension included): with levels 2 and width 2, D/x.heic gives
// D/ab/cd/<the other 60 characters>.heic. Levels 0, or levels x width above
// 64, give the whole key text as the file name. Creates no directories.
// `levels` >= 0, `width` >= 1.
URL shardedFileCacheURL(const URL& url, int levels, int width);

}  // namespace pelora
