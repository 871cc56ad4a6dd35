#include "TransferCore/DestinationPaths.h"

#include "TransferCore/DestinationCopyResult.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

DestinationPaths::Claim DestinationPaths::claim(std::string_view relativePath) {
  Claim claim;
  for (const Root& root : roots) {
    AbsoluteURL destination = AbsoluteURL::fromPath(relativePath, root.url);
    claim.urls.push_back(destination.fileURL());
    std::string key = nfcNormalized(destination.path());
    if (root.foldsCase) key = caseFolded(key);
    if (!used.insert(std::move(key)).second) claim.collisions.insert(destination);
  }
  return claim;
}

FileCopyResult FileCopyResult::markingCollisions(const std::set<AbsoluteURL>& collisions,
                                                 ExistingFilePolicy existingFilePolicy) const {
  if (collisions.empty() || existingFilePolicy == ExistingFilePolicy::verifyByContent) return *this;
  FileCopyResult marked = *this;
  for (auto& destination : marked.destinations) {
    if (!std::holds_alternative<DestinationCopyResult::Outcome::AlreadyPresent>(destination.outcome.value)) continue;
    auto normalized = AbsoluteURL::fromRawValue(destination.url.absoluteString());
    if (!normalized || !collisions.contains(*normalized)) continue;
    destination.outcome = DestinationCopyResult::Outcome::differentFile();
    destination.arrived.reset();
  }
  return marked;
}

}  // namespace pelora
