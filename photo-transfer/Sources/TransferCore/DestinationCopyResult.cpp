/*
 * Sorts a finished copy's destinations by outcome: each call walks the list afresh and returns
 * copies in its order, empty when none match.
 */
#include "TransferCore/DestinationCopyResult.h"

namespace pelora {

std::vector<URL> FileCopyResult::createdURLs() const {
  std::vector<URL> urls;
  for (const auto& destination : destinations)
    if (destination.isCreated()) urls.push_back(destination.url);
  return urls;
}

std::vector<URL> FileCopyResult::presentURLs() const {
  std::vector<URL> urls;
  for (const auto& destination : destinations)
    if (destination.isPresent()) urls.push_back(destination.url);
  return urls;
}

// A different file counts here but not as present; an unconfirmed one the reverse.
std::vector<DestinationCopyResult> FileCopyResult::problems() const {
  std::vector<DestinationCopyResult> found;
  for (const auto& destination : destinations)
    if (destination.outcome.isProblem()) found.push_back(destination);
  return found;
}

}  // namespace pelora
