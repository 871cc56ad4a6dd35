// Keyboard shortcuts of commands, and their texts.
//
// Modifiers on Linux: Ctrl plays the command key, Alt the option key, Meta
// the control key, Shift is Shift; every menu, tooltip and key handler maps
// them so. Texts that name modifiers use Qt's native words in Qt's order
// ("Meta+Ctrl+Alt+Shift+"), as menus print them.
#pragma once

#include <QKeySequence>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

#include "XKBKeyboard/KeyboardLayout.h"

class QKeyEvent;

namespace pelora {

// A set of event modifiers, named as the commands name them.
struct EventModifiers {
  enum Flag : unsigned { command = 1, shift = 2, option = 4, control = 8 };
  unsigned flags = 0;

  constexpr EventModifiers() = default;
  constexpr EventModifiers(unsigned f) : flags(f) {}  // NOLINT: flags combine with |
  constexpr bool contains(Flag f) const { return (flags & f) != 0; }
  constexpr bool isEmpty() const { return flags == 0; }
  friend constexpr bool operator==(EventModifiers, EventModifiers) = default;

  // The Qt modifiers that play these on Linux.
  Qt::KeyboardModifiers qtModifiers() const;
  // The modifier words, each followed by "+", e.g. "Ctrl+Shift+"; "" for none.
  QString symbols() const;
};

// A key to install in a menu: a character, or one of the named keys below.
struct KeyEquivalent {
  char32_t character = 0;

  static constexpr char32_t returnKey = 13, escape = 27, tab = 9, space = 32, deleteKey = 127;
  static constexpr char32_t upArrow = 0xF700, downArrow = 0xF701, leftArrow = 0xF702, rightArrow = 0xF703;

  friend constexpr bool operator==(KeyEquivalent, KeyEquivalent) = default;

  // The display text: ⏎ ⎋ ⇥ "Space" ↑ ↓ ← → ⌫ for the named keys, else the
  // character upper-cased.
  QString glyph() const;
  // The Qt key of this key equivalent; Qt::Key_unknown for a control
  // character that is none of the named keys.
  Qt::Key qtKey() const;
};

struct CharacterShortcut {
  KeyEquivalent key;
  EventModifiers modifiers;
};
struct PositionalShortcut {
  int keyCode = 0;  // 0 to 65535; only 0 to 50 ever have a glyph
  KeyEquivalentTranslationMode translation = KeyEquivalentTranslationMode::layoutCap;
};

// A command's shortcut: a character with modifiers, a physical key position
// translated through a keyboard layout, or none. Positional shortcuts never
// carry modifiers.
class AppShortcut {
 public:
  static AppShortcut character(KeyEquivalent key, EventModifiers modifiers = {}) {
    return AppShortcut(CharacterShortcut{key, modifiers});
  }
  static AppShortcut positional(int keyCode, KeyEquivalentTranslationMode translation) {
    return AppShortcut(PositionalShortcut{keyCode, translation});
  }
  static AppShortcut none() { return AppShortcut(std::monostate{}); }

  const CharacterShortcut* asCharacter() const { return std::get_if<CharacterShortcut>(&value_); }
  const PositionalShortcut* asPositional() const { return std::get_if<PositionalShortcut>(&value_); }
  bool isNone() const { return std::holds_alternative<std::monostate>(value_); }

  // The key of a character shortcut.
  std::optional<KeyEquivalent> keyEquivalent() const;
  // The modifiers of a character shortcut; empty otherwise.
  EventModifiers modifiers() const;
  // True only for a positional shortcut on this key code.
  bool matches(std::uint16_t keyCode) const;
  // The key to install in a menu under `layout` (or the U.S. layout for
  // `usCap`); none for dead keys, keys without glyph and `none`.
  std::optional<KeyEquivalent> keyEquivalent(const KeyboardLayout& layout) const;
  // The text naming the shortcut's key (no modifiers): a character's glyph,
  // or a position's glyph in `layout` when it has one, else in the U.S.
  // layout.
  std::optional<QString> keyLabel(const KeyboardLayout& layout) const;
  // The key sequence for a QAction under `layout`; empty when none.
  QKeySequence keySequence(const KeyboardLayout& layout) const;

 private:
  explicit AppShortcut(std::variant<CharacterShortcut, PositionalShortcut, std::monostate> v) : value_(v) {}
  std::variant<CharacterShortcut, PositionalShortcut, std::monostate> value_;
};

// The key code (0 to 50) of a key event's physical key: from its native scan
// code, or, for events without one (synthesised), from its Qt key's position
// on a U.S. keyboard.
std::optional<std::uint16_t> keyCodeOfEvent(const QKeyEvent& event);

}  // namespace pelora
