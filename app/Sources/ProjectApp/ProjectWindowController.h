// The window of one project: it shows the document's opening store
// (progress, errors, then the project), is titled and has its frame saved
// after the project, closes the project's storage when it closes, and
// closes the projects window when the project goes full screen as the only
// open document. Its lightbox window gets the project's lightbox content
// once, when the project first opens.
#pragma once

#include <string>

#include "AppWindowFeature/AppWindowController.h"
#include "Concurrency/ObservationToken.h"

namespace pelora {

class ProjectDocument;

class ProjectWindowController : public AppWindowController {
 public:
  explicit ProjectWindowController(ProjectDocument& document);

  // The display name without its extension: "Trip.peloraproject" → "Trip".
  std::string windowTitleForDocumentDisplayName(const std::string& displayName) const override;
  // Also keeps the frame under "Project <path>", carrying it over when the
  // project moves.
  void synchronizeWindowTitleWithDocumentName() override;

 protected:
  void windowWillClose() override;
  void windowDidEnterFullScreen() override;

 private:
  ProjectDocument* projectDocument_;
  ObservationToken projectPresence_;
  ObservationToken lightboxInstall_;
};

}  // namespace pelora
