#include "FileCaching/FileCacheKey.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

namespace pelora {

namespace {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUTF8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<unsigned char>(text[i]);
    int length = 0;
    std::uint32_t minimum = 0;
    std::uint32_t code = 0;
    if (byte < 0x80) {
      ++i;
      continue;
    } else if ((byte & 0xE0) == 0xC0) {
      length = 2, minimum = 0x80, code = byte & 0x1F;
    } else if ((byte & 0xF0) == 0xE0) {
      length = 3, minimum = 0x800, code = byte & 0x0F;
    } else if ((byte & 0xF8) == 0xF0) {
      length = 4, minimum = 0x10000, code = byte & 0x07;
    } else {
      return false;
    }
    if (i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace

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
  if (!isValidUTF8(component)) throw UrlCannotConvertToUTF8DataError(component);
  const std::string key = fileCacheKey(std::string_view(component));
  std::string relative;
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
  const std::string extension = url.pathExtension();
  if (!extension.empty()) relative += "." + extension;
  return url.deletingLastPathComponent().appending(relative, DirectoryHint::notDirectory);
}

}  // namespace pelora
