// A camera as a transfer source: the content provider that reads a camera's
// files in ranges while the camera stays connected, and the scan that turns
// a camera's catalog into the files of one slot or of all.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "RootedPaths/RootedPaths.h"
#include "TransferCamera/CameraFiles.h"
#include "TransferCore/SourceContent.h"
#include "TransferCore/SourceScan.h"

namespace pelora {

// The content of one camera file: each opening streams it afresh in ranges
// of `CameraFile::readBlockSize` (more when a reader asks for more at once).
class CameraFileContent final : public SourceFileContent {
 public:
  explicit CameraFileContent(CameraFile file) : file_(std::move(file)) {}
  const CameraFile& file() const { return file_; }
  // Never throws: the device's errors surface in the stream's reads.
  std::unique_ptr<SourceFileStream> open() const override;

 private:
  CameraFile file_;
};

class CameraContentProvider final : public SourceContentProviding {
 public:
  // Where a file lies: its slot and its path below the slot folder.
  struct Location {
    std::string slotName;
    RelativeURL path;
    friend auto operator<=>(const Location&, const Location&) = default;
  };

  // The files of `catalog` that have a slot and a usable relative path (a
  // later file of one location replaces an earlier one). `isConnected` is
  // asked from any thread.
  CameraContentProvider(const CameraCatalog& catalog, std::function<bool()> isConnected);

  // For a file of a camera root with a slot, the content at its slot and
  // path; none otherwise. The root's camera is not compared: a provider
  // answers for the camera whose catalog made it.
  std::shared_ptr<const SourceFileContent> content(const SourceFile& file) const override;
  // Whether the camera is still connected, for any camera root; false for
  // a folder root.
  bool isAvailable(const SourceRoot& root) const override;

  std::size_t fileCount() const { return contents_.size(); }

 private:
  std::map<Location, std::shared_ptr<const CameraFileContent>> contents_;
  std::function<bool()> isConnected_;
};

// The scan of camera `cameraID`: every slot (`slotName` none) or one. The
// slots are taken in ascending order, each file in catalog order; a file
// whose path and size match one taken before (in this slot or an earlier
// one) is left out, as are files without a slot or a usable path. The root
// names the requested slot; each entry's root names its own.
SourceScan cameraSourceScan(const std::string& cameraID, const std::optional<std::string>& slotName,
                            const CameraCatalog& catalog);

}  // namespace pelora
