// Tooltips that name a control's shortcut: "T – Ctrl+Shift+K".
#pragma once

#include <QString>

#include "AppCommand/AppShortcut.h"

class QWidget;

namespace pelora {

// T, a space, an en dash, a space, the modifier words and the key's glyph.
QString helpText(const QString& text, KeyEquivalent key, EventModifiers modifiers);
// T and the glyph of `keyCode` in `layout` (no fallback to the U.S. layout);
// T alone when the layout has no glyph for it.
QString helpText(const QString& text, int keyCode, const KeyboardLayout& layout);
// Dispatches on the shortcut; a positional one ignores its translation mode.
QString helpText(const QString& text, const AppShortcut& shortcut, const KeyboardLayout& layout);

// Sets the widget's tooltip to the text with a character shortcut.
void setHelp(QWidget* widget, const QString& text, KeyEquivalent key, EventModifiers modifiers);
// Sets the tooltip to the text with the glyph of `keyCode` in the widget's
// `keyboardLayout` environment value, renewed whenever that changes.
void setHelp(QWidget* widget, const QString& text, int keyCode);
// Sets the tooltip as one of the two above does, or to the text alone.
void setHelp(QWidget* widget, const QString& text, const AppShortcut& shortcut);

}  // namespace pelora
