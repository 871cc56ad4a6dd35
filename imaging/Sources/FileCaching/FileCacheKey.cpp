/*
 * Hashes bytes into hexadecimal cache keys and derives nested cache paths from them. The text
 * overload and shardedFileCacheURL both end in the byte overload, so equal bytes give equal keys.
 */
#include "FileCaching/FileCacheKey.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

#include "Coding/UTF8.h"

namespace pelora {

std::string fileCacheKey(std::span<const std::uint8_t> bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int digestLength = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &digestLength, EVP_sha256(), nullptr) != 1) {
    throw std::runtime_error("SHA-256 digest failed");
  }
  static constexpr char hex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digestLength * 2);
  for (unsigned int i = 0; i < digestLength; ++i) {
    // High half first, so the byte 0xAB becomes "ab".
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
}

std::string fileCacheKey(std::string_view bytes) {
  return fileCacheKey(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

URL shardedFileCacheURL(const URL& url, int levels, int width) {
  const std::string component = url.lastPathComponent();
  // Refused before hashing, so no path is derived from a malformed name.
  if (!isWellFormedUTF8(component)) throw UrlCannotConvertToUTF8DataError(component);
  const std::string key = fileCacheKey(std::string_view(component));
  std::string relative;
  // Widened before multiplying, so large arguments cannot overflow int.
  const auto span = static_cast<std::int64_t>(levels) * width;
  if (static_cast<std::int64_t>(key.size()) < span) {
    relative = key;
  } else {
    for (int level = 0; level < levels; ++level) {
      relative += key.substr(static_cast<std::size_t>(level) * width, static_cast<std::size_t>(width));
      relative += '/';
    }
    relative += key.substr(static_cast<std::size_t>(span));
  }
  // The extension is also part of the hashed name, so a.jpg and a.png get different keys.
  const std::string extension = url.pathExtension();
  if (!extension.empty()) relative += "." + extension;
  return url.deletingLastPathComponent().appending(relative, DirectoryHint::notDirectory);
}

}  // namespace pelora
