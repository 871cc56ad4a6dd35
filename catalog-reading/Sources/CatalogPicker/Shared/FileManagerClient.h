// Revealing files and folders in the file manager, for the catalog picker:
// one operation taking every item at once.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FileManagerClient {
  // Shows the items selected in the file manager; no error path (missing
  // items are the file manager's concern). Callable from any thread.
  std::function<void(std::vector<AbsoluteURL>)> revealInFileManager;

  static constexpr std::string_view dependencyName = "fileManagerClient";
  // Hands the whole list, in order, to the show-in-file-manager effect on the
  // main queue.
  static FileManagerClient liveValue();
  static FileManagerClient previewValue() { return liveValue(); }
  // Reports "Unimplemented: 'FileManagerClient.revealInFileManager'" and does nothing.
  static FileManagerClient testValue();
};

}  // namespace pelora
