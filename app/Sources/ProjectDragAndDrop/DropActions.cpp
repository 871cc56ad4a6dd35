/*
 * Sets or clears the window's drop announcement in one locked step, and compiles the shared
 * value's template and the action's hash.
 */
#include "ProjectDragAndDrop/DropActions.h"

namespace pelora {

void updateTargetedDropAction(const Shared<std::optional<TargetedDropAction>>& targeted, bool isTargeted,
                              const TargetedDropAction& action) {
  targeted.withLock([&](std::optional<TargetedDropAction>& current) {
    if (isTargeted)
      current = action;
    else
      current.reset();
  });
}

// Matches the header's extern declaration; users of the type link against this.
PELORA_SHARED_INSTANTIATE(std::optional<TargetedDropAction>)

}  // namespace pelora

std::size_t std::hash<pelora::TargetedDropAction>::operator()(const pelora::TargetedDropAction& action) const noexcept {
  return pelora::hashValue(action);
}
