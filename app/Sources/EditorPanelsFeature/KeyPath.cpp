/*
 * Compares and describes key paths through their table of functions, without knowing the member
 * types.
 */
#include "EditorPanelsFeature/KeyPath.h"

namespace pelora::detail {

bool KeyPathChain::sameChain(const KeyPathChain& other) const {
  // The types are compared first, because equal reads both byte arrays as this chain's member
  // pointers.
  return steps_->chain == other.steps_->chain && steps_->equal(members_, other.members_);
}

std::string KeyPathChain::description(const std::type_info& root) const {
  return "\\" + shortTypeName(root) + "." + steps_->names(members_);
}

}  // namespace pelora::detail
