// The general clipboard as a project window uses it for photos: reading the
// files on it, and putting photos' files on it. Registered as
// `photoClipboardClient`; the live client works on the application's
// clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "Dependencies/Dependencies.h"
#include "URL/URL.h"

namespace pelora {

// A photo's file to put on the clipboard.
struct CopyFileRequest {
  std::int64_t id = 0;  // the photo
  URL url;
  bool operator==(const CopyFileRequest&) const = default;
};

struct PhotoClipboardClient {
  // The file URLs on the clipboard, in order; empty when there are none.
  // Never fails.
  std::function<std::vector<URL>()> readFiles = [] {
    reportUnimplemented("PhotoClipboardClient.readFiles");
    return std::vector<URL>();
  };
  // Puts the files on the clipboard in this order, as file URLs and as
  // their text. Never fails.
  std::function<void(const std::vector<CopyFileRequest>&)> copyFiles =
      unimplemented<void(const std::vector<CopyFileRequest>&)>("PhotoClipboardClient.copyFiles");

  static constexpr std::string_view dependencyName = "photoClipboardClient";
  static PhotoClipboardClient liveValue();
  static PhotoClipboardClient testValue() { return {}; }
};

}  // namespace pelora
