// The general pasteboard as a project window uses it for photos: reading the
// files on it, and putting photos' files on it. Registered as
// `photoPasteboardClient`; the live client works on the application's
// clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "URL/URL.h"

namespace pelora {

// A photo's file to put on the pasteboard.
struct CopyFileRequest {
  std::int64_t id = 0;  // the photo
  URL url;
  friend bool operator==(const CopyFileRequest&, const CopyFileRequest&) = default;
};

struct PhotoPasteboardClient {
  // The file URLs on the pasteboard, in order; empty when there are none.
  // Never fails.
  std::function<std::vector<URL>()> readFiles = [] {
    reportUnimplemented("PhotoPasteboardClient.readFiles");
    return std::vector<URL>();
  };
  // Puts the files on the pasteboard in this order, as file URLs and as
  // their text. Never fails.
  std::function<void(const std::vector<CopyFileRequest>&)> copyFiles =
      unimplemented<void(const std::vector<CopyFileRequest>&)>("PhotoPasteboardClient.copyFiles");

  static constexpr std::string_view dependencyName = "photoPasteboardClient";
  static PhotoPasteboardClient liveValue();
  static PhotoPasteboardClient testValue() { return {}; }
};

}  // namespace pelora
