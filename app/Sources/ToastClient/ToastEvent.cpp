#include "ToastClient/ToastEvent.h"

namespace pelora {

namespace detail {
std::size_t hashEditingScopes(const EditingScopes& scopes) {
  // A sum of the members' hashes does not depend on the iteration order.
  std::size_t sum = 0;
  for (const auto& scope : scopes) sum += hashValue(scope);
  Hasher hasher;
  hasher.combineBits(scopes.size());
  hasher.combineBits(sum);
  return hasher.finalize();
}
}  // namespace detail

ToastEvent::ImportOutcome ToastEvent::ImportOutcome::make(std::int64_t added, std::int64_t skipped,
                                                          std::int64_t filed,
                                                          const std::optional<std::string>& groupName) {
  if (!groupName) {
    if (added > 0) return imported(added, skipped);
    if (skipped > 0) return allAlreadyImported(skipped);
    return nothingFound();
  }
  if (added > 0) {
    if (filed > 0) return importedAndFiled(added, filed, *groupName);
    return imported(added, skipped);
  }
  if (filed > 0) return filedExisting(filed, *groupName);
  if (skipped > 0) return allAlreadyInGroup(skipped, *groupName);
  return nothingFound();
}

}  // namespace pelora

std::size_t std::hash<pelora::ToastEvent>::operator()(const pelora::ToastEvent& event) const noexcept {
  return pelora::hashValue(event);
}
