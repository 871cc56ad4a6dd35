// A project window's request to the application (its delegate message),
// as the application's root carries it boxed: AppFeature.h only declares
// it, so the units of the application shell that never read a request do
// not compile the project window's feature tree.
#pragma once

#include <string>
#include <utility>

#include "Dumping/Dump.h"
#include "ProjectFeature/ProjectFeatureFwd.h"

namespace pelora {

struct ProjectWindowRequest : ProjectFeature::Delegate {
  ProjectWindowRequest(ProjectFeature::Delegate message)  // NOLINT: implicit by design
      : ProjectFeature::Delegate(std::move(message)) {}

  // Dumped and diffed as the message itself.
  static void peloraDump(std::string& out, const ProjectWindowRequest& request) {
    dumpInto(out, static_cast<const ProjectFeature::Delegate&>(request));
  }
  static void peloraDiff(DiffLines& lines, const std::string& path, const ProjectWindowRequest& expected,
                         const ProjectWindowRequest& actual) {
    diffInto(lines, path, static_cast<const ProjectFeature::Delegate&>(expected),
             static_cast<const ProjectFeature::Delegate&>(actual));
  }
};

}  // namespace pelora
