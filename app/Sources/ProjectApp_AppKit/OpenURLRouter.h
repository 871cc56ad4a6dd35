// What the document controller does with a URL it is asked to open: a
// project opens as a document, photos (an image file, or a plain folder
// that is no project folder) go to a project as one import, and anything
// else fails in the standard opening.
#pragma once

#include <string_view>

#include "ProjectStorageClient/Client.h"
#include "URL/URL.h"

namespace pelora {

class OpenURLRouter {
 public:
  enum class URLKind { project, importable, other };

  // Reads the project storage client of the registry.
  OpenURLRouter();

  // By the URL's content type: a project type, or a folder that is a
  // project folder, is a project; another folder or an image is importable;
  // anything else (also an unreadable type) is other.
  URLKind kind(const URL& url) const;

 private:
  ProjectStorageClient projectStorageClient_;
};

}  // namespace pelora
