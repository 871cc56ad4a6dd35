// The keys that step the seven balance adjustments, by position: the row of
// Q…U raises them, the row below (A…J) lowers them, one column each, in the
// panel's order. Positions, so every keyboard layout gets the same block of
// keys.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "BalanceModel/BalanceConfigs.h"
#include "XKBKeyboard/KeyboardLayout.h"

namespace pelora {

namespace BalanceKeyMap {

struct Entry {
  std::uint16_t keyCode = 0;
  char fallbackLabel = 0;  // the key's letter on a U.S. keyboard
  BalanceID id = BalanceID::exposure;
  BalanceDirection direction = BalanceDirection::up;
};

struct Step {
  BalanceID id = BalanceID::exposure;
  BalanceDirection direction = BalanceDirection::up;
  bool operator==(const Step&) const = default;
};

// The key positions are those of the key-position table the commands use
// (Q is 12, A is 0); they do not follow the keys' order on the keyboard
// (T is 17, Y 16), the table does.
inline constexpr std::array<Entry, 14> entries{{
    {12, 'Q', BalanceID::exposure, BalanceDirection::up},
    {13, 'W', BalanceID::temperature, BalanceDirection::up},
    {14, 'E', BalanceID::tint, BalanceDirection::up},
    {15, 'R', BalanceID::contrast, BalanceDirection::up},
    {17, 'T', BalanceID::shadows, BalanceDirection::up},
    {16, 'Y', BalanceID::highlights, BalanceDirection::up},
    {32, 'U', BalanceID::saturation, BalanceDirection::up},
    {0, 'A', BalanceID::exposure, BalanceDirection::down},
    {1, 'S', BalanceID::temperature, BalanceDirection::down},
    {2, 'D', BalanceID::tint, BalanceDirection::down},
    {3, 'F', BalanceID::contrast, BalanceDirection::down},
    {5, 'G', BalanceID::shadows, BalanceDirection::down},
    {4, 'H', BalanceID::highlights, BalanceDirection::down},
    {38, 'J', BalanceID::saturation, BalanceDirection::down},
}};

// The step of the key at `keyCode`; none for every other key.
std::optional<Step> step(std::uint16_t keyCode);

// The text to print for a step under `layout`: the first matching entry's
// key as the layout shows it (upper-cased where that keeps its length, so
// "ß" stays), else the entry's U.S. letter; none when no entry matches.
std::optional<std::string> keyLabel(BalanceID id, BalanceDirection direction, const KeyboardLayout& layout);

}  // namespace BalanceKeyMap

}  // namespace pelora
