// The volumes that hold a transfer's destination roots, and what makes a set
// of destinations unusable: one inside another, or a volume without room
// for the copies planned on it. The transfer form shows these problems
// before a transfer starts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"

namespace pelora {

struct DestinationVolume {
  // The mount point.
  URL url;
  std::optional<std::string> name;
  // Available bytes.
  std::optional<std::int64_t> free;
  // Available bytes including space the system can free on demand; none
  // where the system frees none.
  std::optional<std::int64_t> reclaimable;
  bool isRemovable = false;
  // The destination roots on this volume, in the order of the destinations.
  std::vector<RootURL> roots;

  // `reclaimable`, else `free`.
  std::optional<std::int64_t> available() const { return reclaimable ? reclaimable : free; }

  bool operator==(const DestinationVolume&) const = default;
};

// What one copy of the transfer needs on a volume.
struct VolumeRequirements {
  std::int64_t minimumFreeBytes = 0;
  bool operator==(const VolumeRequirements&) const = default;
};

struct VolumeProblem {
  // Destination `inner` lies inside destination `outer`.
  struct Nested {
    RootURL inner;
    RootURL outer;
    bool operator==(const Nested&) const = default;
  };
  // The volume offers `freeBytes`, the copies planned on it need
  // `requiredBytes`.
  struct TooSmall {
    DestinationVolume volume;
    std::int64_t freeBytes = 0;
    std::int64_t requiredBytes = 0;
    bool operator==(const TooSmall&) const = default;
  };
  std::variant<Nested, TooSmall> value;

  static VolumeProblem nested(RootURL inner, RootURL outer) { return {Nested{std::move(inner), std::move(outer)}}; }
  static VolumeProblem tooSmall(DestinationVolume volume, std::int64_t freeBytes, std::int64_t requiredBytes) {
    return {TooSmall{std::move(volume), freeBytes, requiredBytes}};
  }
  bool operator==(const VolumeProblem&) const = default;
};

struct DestinationVolumes {
  std::vector<DestinationVolume> volumes;

  // The first volume listing a root of the same text; none otherwise.
  const DestinationVolume* volume(const RootURL& containing) const;

  // Every nesting (each pair of roots where one's text begins the other's,
  // over the roots of all volumes in order; a chain of three gives three),
  // then every volume whose available space is less than
  // `minimumFreeBytes` × its roots. Volumes that know no space, and a
  // requirement of 0, give no space problem.
  std::vector<VolumeProblem> problems(const VolumeRequirements& requirements) const;

  bool operator==(const DestinationVolumes&) const = default;
};

}  // namespace pelora
