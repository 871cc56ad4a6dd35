/*
 * Builds the text of a placement failure up front: the file's path and the reason, or the reason
 * alone for a refused template.
 */
#include "TransferCore/Placement.h"

namespace pelora {

// `description_` reads the members, as the parameters are moved from by then, so it must stay
// declared after them.
PlacementError::PlacementError(URL url, std::string message)
    : url_(std::move(url)),
      message_(std::move(message)),
      description_("Could not read what the destination path of " +
                   (url_.isFileURL() ? url_.fileSystemPath() : url_.absoluteString()) + " needs: " + message_) {}

PlacementError PlacementError::templateRefused(URL url, std::string message) {
  PlacementError error(std::move(url), std::move(message));
  error.isTemplateRefusal_ = true;
  error.description_ = error.message_;
  return error;
}

}  // namespace pelora
