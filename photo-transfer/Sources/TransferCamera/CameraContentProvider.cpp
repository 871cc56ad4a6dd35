/*
 * Answers for a camera's files from an index built once from its catalog, and turns the same kind
 * of catalog into a scan. Both sides build their paths with `RelativeURL::fromPath` and name the
 * file's own slot, so a file taken from a scan entry carries the key that `content` looks up.
 * After the constructor the index is only read; whether the camera is still there is asked afresh
 * through `isConnected_`.
 */
#include "TransferCamera/CameraContentProvider.h"

#include <unordered_map>
#include <vector>

namespace pelora {

std::unique_ptr<SourceFileStream> CameraFileContent::open() const {
  return std::make_unique<RangeStream>(file_.byteCount, file_.creationDate, file_.request, CameraFile::readBlockSize);
}

CameraContentProvider::CameraContentProvider(const CameraCatalog& catalog, std::function<bool()> isConnected)
    : isConnected_(std::move(isConnected)) {
  for (const auto& file : catalog.files) {
    if (!file.slotName) continue;
    auto path = RelativeURL::fromPath(file.relativePath);
    if (!path) continue;
    contents_.insert_or_assign(Location{*file.slotName, std::move(*path)}, std::make_shared<CameraFileContent>(file));
  }
}

std::shared_ptr<const SourceFileContent> CameraContentProvider::content(const SourceFile& file) const {
  const auto* camera = file.root.cameraSource();
  if (camera == nullptr || !camera->slotName || contents_.empty()) return nullptr;
  auto found = contents_.find(Location{*camera->slotName, file.path});
  if (found == contents_.end()) return nullptr;
  return found->second;
}

bool CameraContentProvider::isAvailable(const SourceRoot& root) const {
  if (root.cameraSource() == nullptr) return false;
  // An empty function counts as not connected; calling it would throw `std::bad_function_call`.
  return isConnected_ && isConnected_();
}

SourceScan cameraSourceScan(const std::string& cameraID, const std::optional<std::string>& slotName,
                            const CameraCatalog& catalog) {
  std::unordered_map<std::string, std::int64_t> taken;
  std::vector<SourceScan::Entry> entries;
  for (const auto& slot : TransferCamera::slotNames(catalog.files)) {
    if (slotName && *slotName != slot) continue;
    for (const auto& file : catalog.files) {
      // A file without a slot compares unequal to any name, so this test drops it too.
      if (file.slotName != slot) continue;
      auto known = taken.find(file.relativePath);
      // With 100TEST/A.JPG of 10 bytes already taken, the same path in the next slot is skipped at
      // 10 bytes but kept at 12.
      if (known != taken.end() && known->second == file.byteCount) continue;
      auto path = RelativeURL::fromPath(file.relativePath);
      if (!path) continue;
      taken.try_emplace(file.relativePath, file.byteCount);
      SourceFile source{SourceRoot::camera(CameraSource{cameraID, slot}), std::move(*path), file.byteCount,
                        file.creationDate};
      entries.push_back(SourceScan::Entry{std::move(source), file.contentType});
    }
  }
  return SourceScan(SourceRoot::camera(CameraSource{cameraID, slotName}), std::move(entries));
}

}  // namespace pelora
