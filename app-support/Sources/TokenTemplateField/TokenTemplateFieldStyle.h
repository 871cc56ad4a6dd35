// The look of the template editor, shared by the editor, its list of tokens
// and the composed field; panes that embed the field pass one in, or set it
// for their subtree as an environment value.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string_view>

namespace pelora {

// Every field is the caller's; `defaultStyle()` is the shared default.
struct TokenTemplateFieldStyle {
  // The size of the monospaced editing font, in points (device-independent pixels).
  double fontSize = 13;
  // The key of a known token, and the key of a chip in the list.
  QColor tokenColor;
  // The braces of every token.
  QColor delimiterColor;
  // The key of an unknown token, and the problem lines under the field.
  QColor errorColor;
  // Behind the text of each parse error.
  QColor errorBackgroundColor;
  // Named for keys of the list; the list draws its chips with `tokenColor`
  // and `delimiterColor`, so it shows nowhere.
  QColor autocompleteKeyColor;

  // The application font's size, read on first use and kept.
  static double defaultFontSize();
  // Accent keys (the palette's highlight), secondary braces, red errors on
  // red at 20 % behind parse errors.
  static TokenTemplateFieldStyle defaultStyle();

  // The monospaced font the editor writes in, at `size` points.
  static QFont monospacedFont(double size);

  // "{key}" as rich text in the editor's colours, without a font size of
  // its own, for help lines beside the field.
  QString tokenText(std::string_view key) const;

  bool operator==(const TokenTemplateFieldStyle&) const = default;
};

// The environment key of the style a subtree's fields take.
struct TokenTemplateFieldStyleKey {
  using Value = TokenTemplateFieldStyle;
  static Value defaultValue() { return TokenTemplateFieldStyle::defaultStyle(); }
};

}  // namespace pelora
