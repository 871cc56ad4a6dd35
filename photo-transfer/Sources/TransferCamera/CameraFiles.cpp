/*
 * Turns what a device lists into `CameraFile` values, and derives slot names and listing progress
 * from them. The `make` for a device item wraps the device's ranged read in a closure and passes
 * it to the other `make`, which splits the folders into slot and path. Copies of a value share the
 * spool captured in that closure, and the spool's destructor removes a temporary file still
 * recorded there.
 */
#include "TransferCamera/CameraFiles.h"

#include <algorithm>
#include <unistd.h>

#include "URL/URL.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

CameraFileSpool::~CameraFileSpool() {
  // By now no owner is left, so `path` is read without taking `mutex`.
  if (path) ::unlink(path->c_str());
}

CameraFile CameraFile::make(const std::vector<std::optional<std::string>>& folders, const std::string& name,
                            std::int64_t byteCount, std::optional<Date> creationDate,
                            std::optional<UTType> contentType, RangeRequest request) {
  std::vector<std::string> named;
  for (const auto& folder : folders)
    if (folder) named.push_back(*folder);
  CameraFile file;
  if (!named.empty()) file.slotName = named.front();
  // Folders none, "DCIM", "100TEST" and the name A.JPG give slot "DCIM" and path "100TEST/A.JPG".
  // With one named folder or none the loop does not run and the path is the name alone.
  for (std::size_t index = 1; index < named.size(); ++index) file.relativePath += named[index] + "/";
  file.relativePath += name;
  file.byteCount = byteCount;
  file.creationDate = creationDate;
  file.contentType = std::move(contentType);
  file.request = std::move(request);
  return file;
}

std::optional<UTType> CameraFile::contentTypeOf(const std::string& name, const std::optional<std::string>& mimeType) {
  if (auto type = UTType::fromFilenameExtension(pathExtension(name), UTType::data())) return type;
  if (mimeType) return UTType::fromMIMEType(*mimeType);
  return std::nullopt;
}

CameraFile CameraFile::make(const std::shared_ptr<CameraDevice>& device, const std::shared_ptr<const CameraItem>& item) {
  std::string name = item->name.value_or("");
  // The function is the file's read source: it keeps the device's item alive
  // with the value, and with it the spool of a driver that reads whole files.
  RangeRequest request = [device, item, spool = std::make_shared<CameraFileSpool>()](
                             std::int64_t offset, std::int64_t length, RangeCompletion completion) {
    device->readData(item, offset, length, spool, std::move(completion));
  };
  return make(item->folderNames, name, item->fileSize, item->creationDate, contentTypeOf(name, item->mimeType),
              std::move(request));
}

std::optional<double> CameraListingProgress::fraction() const {
  if (!reportedFileCount || *reportedFileCount < 1) return std::nullopt;
  // Listing can run past the reported count: 3 of 4 gives 0.75, 5 of 4 gives 1.
  return std::min(1.0, static_cast<double>(listedFileCount) / static_cast<double>(*reportedFileCount));
}

namespace TransferCamera {
std::vector<std::string> slotNames(const std::vector<CameraFile>& files) {
  std::vector<std::string> names;
  for (const auto& file : files)
    if (file.slotName) names.push_back(*file.slotName);
  // `std::unique` drops only neighbours, so the sort must come first.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return canonicallyLess(a, b); });
  names.erase(std::unique(names.begin(), names.end(),
                          [](const std::string& a, const std::string& b) { return canonicallyEqual(a, b); }),
              names.end());
  return names;
}
}  // namespace TransferCamera

}  // namespace pelora
