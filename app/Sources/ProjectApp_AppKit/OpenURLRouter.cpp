/*
 * Sorts a URL by its content type and asks the project storage client only about plain folders,
 * whose type alone cannot tell a project from a folder of photos.
 */
#include "ProjectApp_AppKit/OpenURLRouter.h"

#include "Dependencies/Dependencies.h"
#include "ProjectStorage/ProjectLayout.h"
#include "UniformTypes/UTType.h"

namespace pelora {

OpenURLRouter::OpenURLRouter() : projectStorageClient_(dependency<ProjectStorageClient>()) {}

OpenURLRouter::URLKind OpenURLRouter::kind(const URL& url) const {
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
  // Conformance here, where the project types needed equality, so that subtypes such as JPEG or
  // PNG count.
  if (type->conforms(UTType::image())) return URLKind::importable;
  return URLKind::other;
}

}  // namespace pelora
