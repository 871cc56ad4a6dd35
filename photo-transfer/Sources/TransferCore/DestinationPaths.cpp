/*
 * Builds destinations under the roots and records their keys in one shared set, where a failed
 * insert means the path was already taken. Both methods form keys alike, so they see each other's
 * names.
 */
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
    // Under a folding root, A/x.jpg followed by a/X.jpg collides, yet both claims still list their
    // URL.
    if (!used.insert(std::move(key)).second) claim.collisions.insert(destination);
  }
  return claim;
}

bool DestinationPaths::take(const URL& url) {
  AbsoluteURL destination = AbsoluteURL::fromUnsafeURL(url);
  for (const Root& root : roots) {
    if (!destination.rawValue().starts_with(root.url.rawValue())) continue;
    std::string key = nfcNormalized(destination.path());
    if (root.foldsCase) key = caseFolded(key);
    return used.insert(std::move(key)).second;
  }
  return false;
}

}  // namespace pelora
