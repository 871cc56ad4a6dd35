#include "TransferCore/StagedFileSweep.h"

#include <unistd.h>

#include <algorithm>

#include "FileEnumeration/FileEnumeration.h"
#include "TransferWatching/StagingNames.h"

namespace pelora {

std::vector<StagedFileSweep::Found> StagedFileSweep::find() const {
  const std::vector<URLResourceKey> keys{URLResourceKey::isRegularFile, URLResourceKey::fileSize};
  std::vector<Found> found;
  // Folders that cannot be listed are passed over.
  auto enumerator = DirectoryEnumerator::make(root.url(), keys, DirectoryEnumerationOptions::skipsHiddenFiles, nullptr);
  if (!enumerator) return found;
  while (auto item = enumerator->nextObject()) {
    if (!isStagingFile(item->url)) continue;
    URLResourceValues values = item->resourceValues(keys);
    if (values.isRegularFile != true) continue;
    found.push_back({item->url, values.fileSize.value_or(0)});
  }
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.url.fileSystemPath() < b.url.fileSystemPath();
  });
  return found;
}

std::vector<StagedFileSweep::Found> StagedFileSweep::remove(const std::vector<Found>& found) const {
  std::vector<Found> failed;
  for (const auto& entry : found)
    if (::unlink(entry.url.fileSystemPath().c_str()) != 0) failed.push_back(entry);
  return failed;
}

}  // namespace pelora
