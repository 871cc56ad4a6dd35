// The JSON form of a URL: one string holding its absolute string.
#pragma once

#include "Coding/Coding.h"
#include "URL/URL.h"

namespace pelora {

template <>
struct Codable<URL> {
  static void encode(Encoder& e, const URL& url) { e.encode(std::string_view(url.absoluteString())); }
  static URL decode(const Decoder& d) {
    auto url = URL::fromString(d.decodeString());
    if (!url) d.fail(DecodingError::Kind::dataCorrupted, "Invalid URL string.");
    return *url;
  }
};

}  // namespace pelora
