#include "TransferCore/Placement.h"

namespace pelora {

PlacementError::PlacementError(URL url, std::string message)
    : url_(std::move(url)),
      message_(std::move(message)),
      description_("Could not read what the destination path of " +
                   (url_.isFileURL() ? url_.fileSystemPath() : url_.absoluteString()) + " needs: " + message_) {}

}  // namespace pelora
