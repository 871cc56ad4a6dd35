// The glyphs and dead keys a keyboard layout puts on the key positions 0 to 50
// (see KeyPositions.h), built from an xkbcommon keymap. Plain immutable data:
// it may be passed between threads.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

struct xkb_keymap;

namespace pelora {

// Whether a positional shortcut is translated through the current layout or
// through the built-in U.S. one.
enum class KeyEquivalentTranslationMode { layoutCap, usCap };

struct KeyboardLayout {
  // For each key code that has one, the UTF-8 text the key shows without
  // modifiers (trimmed, never empty).
  std::map<std::uint16_t, std::string> glyphs;
  // The key codes whose unmodified key only starts a composed character.
  std::set<std::uint16_t> deadKeys;

  bool operator==(const KeyboardLayout&) const = default;

  // No glyphs and no dead keys: the fallback whenever layout data is missing.
  static const KeyboardLayout& empty();
  // The U.S. layout, built once on first use; empty when xkb-data lacks it.
  static const KeyboardLayout& us();

  // Reads level 1 of `group` of every key position in `keymap`. A dead
  // keysym's glyph is its spacing character (dead_circumflex shows ^).
  static KeyboardLayout fromKeymap(xkb_keymap* keymap, std::uint32_t group);
  // Compiles the keymap of an XKB layout name and variant from xkb-data;
  // empty when it cannot be compiled.
  static KeyboardLayout named(const std::string& layout, const std::string& variant = {});
  // The configured layout where the display server offers none: the keymap
  // named by XKB_DEFAULT_LAYOUT/XKB_DEFAULT_VARIANT, else by
  // /etc/default/keyboard's XKBLAYOUT/XKBVARIANT, else "us". Only the first
  // of a comma-separated list of layouts is used.
  static KeyboardLayout configured();

  // The text to show for a key code: its glyph upper-cased, unless
  // upper-casing changes its length (ß stays ß).
  std::optional<std::string> glyph(int keyCode) const;
  // The key to install in a menu: the first character of the stored glyph;
  // none for a dead key or a key without glyph.
  std::optional<char32_t> keyEquivalent(int keyCode) const;
  // The same, looked up in `us()` when the translation is `usCap`.
  std::optional<char32_t> keyEquivalent(int keyCode, KeyEquivalentTranslationMode translation) const;
};

// Reads XKBLAYOUT and XKBVARIANT from the text of /etc/default/keyboard.
struct ConfiguredKeyboard {
  std::string layout, variant;
};
ConfiguredKeyboard parseDefaultKeyboardFile(const std::string& text);

}  // namespace pelora
