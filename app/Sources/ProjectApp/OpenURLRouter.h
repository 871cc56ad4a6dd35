// What the document controller does with a URL it is asked to open: a
// project opens as a document, photos (an image file, or a plain folder
// that is no project folder) go to a project as one import, a look document
// goes to a project's looks, and anything else fails in the standard
// opening.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "ProjectStorageClient/Client.h"
#include "URL/URL.h"

namespace pelora {

class ProjectDocument;

class OpenURLRouter {
 public:
  enum class URLKind { project, importable, look, other };

  // Reads the project storage client of the registry.
  OpenURLRouter();

  // A URL whose name is a look document's (".peloralook") is a look,
  // whatever lies there. Otherwise by the URL's content type: a project
  // type, or a folder that is a project folder, is a project; another folder
  // or an image is importable; anything else (also an unreadable type) is
  // other.
  URLKind kind(const URL& url) const;

  // Queues `url` for import into `target`. The URLs queued before the next
  // turn of the main queue join one batch, in order, delivered to the first
  // target as one import of dropped files.
  void enqueue(const URL& url, std::shared_ptr<ProjectDocument> target);
  // Delivers the pending batch now (nothing when none).
  void flush();

 private:
  struct Batch {
    std::shared_ptr<ProjectDocument> target;
    std::vector<URL> urls;
  };
  ProjectStorageClient projectStorageClient_;
  std::optional<Batch> pending_;
  // Scheduled deliveries do nothing once the router is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pelora
