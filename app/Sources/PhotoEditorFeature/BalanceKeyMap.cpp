#include "PhotoEditorFeature/BalanceKeyMap.h"

namespace pelora::BalanceKeyMap {

std::optional<Step> step(std::uint16_t keyCode) {
  for (const Entry& entry : entries)
    if (entry.keyCode == keyCode) return Step{entry.id, entry.direction};
  return std::nullopt;
}

}  // namespace pelora::BalanceKeyMap
