// Where a transfer reads from (a folder, or a camera or one of its card
// slots), and the mounted volumes that the source picker offers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

struct SourceFile;

// One camera, or one card slot of it.
struct CameraSource {
  // The identifier under which the camera client lists the camera.
  std::string cameraID;
  // The name of the slot's top-level folder on the camera; none means every
  // slot.
  std::optional<std::string> slotName;

  PELORA_RECORD(CameraSource, cameraID, slotName)
};

// Equal and hashed by case, then by its root or camera (a camera without a
// slot name differs from every one with a slot name).
class SourceRoot {
 public:
  static SourceRoot folder(RootURL root) { return SourceRoot(std::move(root)); }
  static SourceRoot camera(CameraSource camera) { return SourceRoot(std::move(camera)); }

  // The folder; none for a camera root.
  const RootURL* folderRoot() const { return std::get_if<RootURL>(&value_); }
  // The camera; none for a folder root.
  const CameraSource* cameraSource() const { return std::get_if<CameraSource>(&value_); }

  // A file's path as seen from this root: for a camera, the file's decoded
  // relative path; for a folder, `mirroredRelativePath` of the file's URL
  // below it.
  std::string relativePath(const SourceFile& file) const;

  bool operator==(const SourceRoot&) const = default;
  void hashInto(Hasher& hasher) const {
    hasher.combineBits(value_.index());
    if (const auto* root = folderRoot())
      hasher.combine(root->rawValue());
    else
      hasher.combine(*cameraSource());
  }

 private:
  explicit SourceRoot(RootURL root) : value_(std::move(root)) {}
  explicit SourceRoot(CameraSource camera) : value_(std::move(camera)) {}
  std::variant<RootURL, CameraSource> value_;
};

// A mounted volume as the source picker offers it; identified by `url`.
struct SourceVolume {
  // The mount point.
  URL url;
  // The last component of the mount point ("CARD" for /media/u/CARD); none
  // for a volume mounted at "/".
  std::optional<std::string> name;
  bool isRemovable = false;
  bool isEjectable = false;
  // An item named "DCIM" lies directly under the mount point.
  bool isCameraCard = false;
  std::optional<std::int64_t> totalCapacity;
  std::optional<std::int64_t> availableCapacity;

  const URL& id() const { return url; }
  // Total less available capacity, when both are known.
  std::optional<std::int64_t> usedCapacity() const;

  // The name of a volume mounted at `mountPoint`.
  static std::optional<std::string> nameOfMountPoint(const URL& mountPoint);
  // Whether the volume mounted at `mountPoint` holds an item named "DCIM".
  static bool holdsCameraFolder(const URL& mountPoint);

  bool operator==(const SourceVolume&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::SourceRoot> {
  std::size_t operator()(const pelora::SourceRoot& root) const noexcept { return pelora::hashValue(root); }
};
