/*
 * Searches one table of entries both ways, from key code to balance step and from step to key
 * label; the first matching entry wins.
 */
#include "PhotoEditorFeature/BalanceKeyMap.h"

namespace pelora::BalanceKeyMap {

std::optional<Step> step(std::uint16_t keyCode) {
  for (const Entry& entry : entries)
    if (entry.keyCode == keyCode) return Step{entry.id, entry.direction};
  return std::nullopt;
}

std::optional<std::string> keyLabel(BalanceID id, BalanceDirection direction, const KeyboardLayout& layout) {
  for (const Entry& entry : entries) {
    if (entry.id != id || entry.direction != direction) continue;
    // The layout's glyph is preferred; the entry's own character stands in when there is none.
    if (auto glyph = layout.glyph(entry.keyCode)) return glyph;
    return std::string(1, entry.fallbackLabel);
  }
  return std::nullopt;
}

}  // namespace pelora::BalanceKeyMap
