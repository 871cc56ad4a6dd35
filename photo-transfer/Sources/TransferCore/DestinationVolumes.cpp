/*
 * Finds the volume of a root and checks a set of destinations by comparing root texts and free
 * space already held in the values.
 */
#include "TransferCore/DestinationVolumes.h"

namespace pelora {

const DestinationVolume* DestinationVolumes::volume(const RootURL& containing) const {
  for (const auto& volume : volumes)
    for (const auto& root : volume.roots)
      if (root.rawValue() == containing.rawValue()) return &volume;
  return nullptr;
}

std::vector<VolumeProblem> DestinationVolumes::problems(const VolumeRequirements& requirements) const {
  std::vector<VolumeProblem> found;
  std::vector<RootURL> roots;
  for (const auto& volume : volumes) roots.insert(roots.end(), volume.roots.begin(), volume.roots.end());
  // Both orders of each pair are tried, so the inner root is found wherever it stands; roots of
  // equal text are skipped.
  for (const auto& a : roots)
    for (const auto& b : roots)
      if (a.rawValue() != b.rawValue() && a.rawValue().starts_with(b.rawValue()))
        found.push_back(VolumeProblem::nested(a, b));
  for (const auto& volume : volumes) {
    auto available = volume.available();
    if (!available) continue;
    // With 10 bytes per copy and two roots, 20 are required: 15 available is reported, exactly 20
    // is not.
    std::int64_t required = requirements.minimumFreeBytes * static_cast<std::int64_t>(volume.roots.size());
    if (required >= 1 && *available < required) found.push_back(VolumeProblem::tooSmall(volume, *available, required));
  }
  return found;
}

}  // namespace pelora
