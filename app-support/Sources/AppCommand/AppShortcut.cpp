/*
 * Turns a shortcut value into what Qt needs and what people read: a key sequence for actions, a
 * label for the key and the words for its modifiers. A character shortcut answers from its own
 * fields, while a positional one is looked up in the layout the caller passes, so its results hold
 * for that layout alone. In the other direction, `keyCodeOfEvent` reduces a key press to the key
 * code that `matches` compares.
 */
#include "AppCommand/AppShortcut.h"

#include <QKeyEvent>

#include "XKBKeyboard/KeyPositions.h"

namespace pelora {

Qt::KeyboardModifiers EventModifiers::qtModifiers() const {
  Qt::KeyboardModifiers m;
  if (contains(command)) m |= Qt::ControlModifier;
  if (contains(option)) m |= Qt::AltModifier;
  if (contains(control)) m |= Qt::MetaModifier;
  if (contains(shift)) m |= Qt::ShiftModifier;
  return m;
}

QString EventModifiers::symbols() const {
  if (isEmpty()) return {};
  // Qt prints the words in its own order; the key itself is cut off.
  const QString text = QKeySequence(QKeyCombination(qtModifiers(), Qt::Key_A)).toString(QKeySequence::NativeText);
  // The text ends in the single letter of Key_A, so dropping one character keeps the last plus:
  // "Ctrl+Shift+A" becomes "Ctrl+Shift+".
  return text.left(text.size() - 1);
}

QString KeyEquivalent::glyph() const {
  switch (character) {
    case returnKey: return QStringLiteral("\u23CE");
    case escape: return QStringLiteral("\u238B");
    case tab: return QStringLiteral("\u21E5");
    case space: return QStringLiteral("Space");
    case upArrow: return QStringLiteral("\u2191");
    case downArrow: return QStringLiteral("\u2193");
    case leftArrow: return QStringLiteral("\u2190");
    case rightArrow: return QStringLiteral("\u2192");
    case deleteKey:
    case 8: return QStringLiteral("\u232B");  // backspace: the delete key too
    default: break;
  }
  const char32_t c = character;
  return QString::fromUcs4(&c, 1).toUpper();
}

Qt::Key KeyEquivalent::qtKey() const {
  switch (character) {
    case returnKey: return Qt::Key_Return;
    case escape: return Qt::Key_Escape;
    case tab: return Qt::Key_Tab;
    case space: return Qt::Key_Space;
    case upArrow: return Qt::Key_Up;
    case downArrow: return Qt::Key_Down;
    case leftArrow: return Qt::Key_Left;
    case rightArrow: return Qt::Key_Right;
    case deleteKey:
    case 8: return Qt::Key_Backspace;
    default: break;
  }
  // The named control characters have returned above, so this rejects the rest, such as 1.
  if (character < 32) return Qt::Key_unknown;
  // Qt names a character key by its upper-case code point.
  const char32_t c = character;
  const QList<uint> upper = QString::fromUcs4(&c, 1).toUpper().toUcs4();
  // An upper-case form of several code points names no single key, so the character itself is
  // kept: "ß" would become "SS" and stays U+00DF, while "k" gives U+004B, which is Qt::Key_K.
  return Qt::Key(upper.size() == 1 ? upper.front() : c);
}

std::optional<KeyEquivalent> AppShortcut::keyEquivalent() const {
  if (const auto* c = asCharacter()) return c->key;
  return std::nullopt;
}

EventModifiers AppShortcut::modifiers() const {
  if (const auto* c = asCharacter()) return c->modifiers;
  return {};
}

bool AppShortcut::matches(std::uint16_t keyCode) const {
  const auto* p = asPositional();
  return p && p->keyCode == keyCode;
}

std::optional<KeyEquivalent> AppShortcut::keyEquivalent(const KeyboardLayout& layout) const {
  if (const auto* c = asCharacter()) return c->key;
  if (const auto* p = asPositional()) {
    if (const auto key = layout.keyEquivalent(p->keyCode, p->translation)) return KeyEquivalent{*key};
  }
  return std::nullopt;
}

std::optional<QString> AppShortcut::keyLabel(const KeyboardLayout& layout) const {
  if (const auto* c = asCharacter()) return c->key.glyph();
  if (const auto* p = asPositional()) {
    std::optional<std::string> glyph;
    // The translation mode is not consulted here, so even a `usCap` shortcut is labelled with the
    // layout's own glyph when there is one.
    if (!layout.glyphs.empty()) glyph = layout.glyph(p->keyCode);
    if (!glyph) glyph = KeyboardLayout::us().glyph(p->keyCode);
    if (glyph) return QString::fromStdString(*glyph);
  }
  return std::nullopt;
}

QKeySequence AppShortcut::keySequence(const KeyboardLayout& layout) const {
  const auto key = keyEquivalent(layout);
  if (!key || key->qtKey() == Qt::Key_unknown) return {};
  // For a positional shortcut `modifiers()` is empty, so the sequence is the bare key.
  return QKeySequence(QKeyCombination(modifiers().qtModifiers(), key->qtKey()));
}

std::optional<std::uint16_t> keyCodeOfEvent(const QKeyEvent& event) {
  // The scan code names the physical key whatever the layout, so it goes first. Its answer is
  // final: the Qt key is not tried when the scan code has no key code.
  if (event.nativeScanCode() != 0) return keyCodeForNativeScanCode(event.nativeScanCode());
  switch (event.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return keyCodeForUSCharacter(U'\r');
    case Qt::Key_Tab: return keyCodeForUSCharacter(U'\t');
    default: break;
  }
  // Printable keys below 128 carry their upper-case ASCII code.
  if (event.key() > 32 && event.key() < 127) return keyCodeForUSCharacter(char32_t(event.key()));
  // Space is 32 and so falls just outside the range tested above.
  if (event.key() == Qt::Key_Space) return keyCodeForUSCharacter(U' ');
  return std::nullopt;
}

}  // namespace pelora
