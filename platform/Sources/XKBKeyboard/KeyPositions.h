// The one table of physical key positions. Positions are numbered 0 to 50 in
// the order of the classic ANSI virtual key codes (0 is the key of A on a U.S.
// keyboard, 50 the key left of 1); each has its XKB key name, its X11/evdev
// key code, and the character it carries on a U.S. layout. Every piece of the
// program that speaks of key positions goes through this table.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelora {

inline constexpr int kKeyPositionCount = 51;

struct KeyPosition {
  std::uint16_t keyCode;       // 0 to 50
  std::string_view xkbName;    // e.g. "AC01"
  std::uint32_t x11KeyCode;    // evdev code + 8, as X11 and Qt's native scan codes give it
  char usCharacter;            // unshifted U.S. character, 0 for keys without one
};

// The position of a key code; none above 50.
std::optional<KeyPosition> keyPosition(int keyCode);
// The key code of an XKB key name, if it is one of the table's positions.
std::optional<std::uint16_t> keyCodeForXKBName(std::string_view name);
// The key code of a native (X11/evdev + 8) scan code.
std::optional<std::uint16_t> keyCodeForNativeScanCode(std::uint32_t scanCode);
// The key code of the key carrying `character` on a U.S. layout (letters in
// either case); for events that carry no scan code.
std::optional<std::uint16_t> keyCodeForUSCharacter(char32_t character);

}  // namespace pelora
