#include "ProjectApp/OpenURLRouter.h"

#include <QCoreApplication>
#include <QTimer>

#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "LookDocument/LookDocument.h"
#include "ProjectApp/ProjectDocument.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "ProjectStorage/ProjectLayout.h"
#include "UniformTypes/UTType.h"

namespace pelora {

OpenURLRouter::OpenURLRouter() : projectStorageClient_(dependency<ProjectStorageClient>()) {}

OpenURLRouter::URLKind OpenURLRouter::kind(const URL& url) const {
  // Named as a look, it is meant as one, whatever lies there (a folder, a
  // FIFO, a link to a device): reading it says what is wrong with it.
  if (auto named = UTType::fromFilenameExtension(url.pathExtension()); named && named->conforms(LookDocument::contentType()))
    return URLKind::look;
  auto type = ProjectContentTypes::contentType(url);
  if (!type) return URLKind::other;
  // Equality, not conformance: a folder conforms to no project type.
  if (*type == ProjectContentTypes::projectPackage() || *type == ProjectContentTypes::legacyProjectPackage() ||
      *type == ProjectContentTypes::projectFolder()) {
    return URLKind::project;
  }
  if (*type == UTType::folder()) {
    return projectStorageClient_.isProjectFolder(url) ? URLKind::project : URLKind::importable;
  }
  if (type->conforms(UTType::image())) return URLKind::importable;
  return URLKind::other;
}

void OpenURLRouter::enqueue(const URL& url, std::shared_ptr<ProjectDocument> target) {
  if (pending_) {
    pending_->urls.push_back(url);
    return;
  }
  pending_ = Batch{std::move(target), {url}};
  std::weak_ptr<bool> alive = alive_;
  QTimer::singleShot(0, qApp, [this, alive] {
    if (alive.lock()) flush();
  });
}

void OpenURLRouter::flush() {
  if (!pending_) return;
  Batch batch = std::move(*pending_);
  pending_.reset();
  Logger("OpenURLRouter").info("flush: %ld url(s)", long(batch.urls.size()));
  FilesDragAndDropImportRequest request;
  request.urls = batch.urls;
  batch.target->requestImport(ImportRequest{request});
}

}  // namespace pelora
