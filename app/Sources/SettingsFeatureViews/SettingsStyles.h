// The look every settings pane shares: the dark content scheme and its
// background, the band behind a page's own top bar with its faint line,
// label-above-field rows and icon-and-text labels. They hold no state.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <optional>
#include <string_view>

#include "PeloraStyles/Drawing.h"

class QLabel;
class QSlider;
class QVBoxLayout;

namespace pelora {

// Dresses `content` in the dark content scheme and fills it with that
// scheme's background, whatever scheme surrounds it.
void applySettingsStyle(QWidget* content);

// `text` on one line in at most `available` pixels of `font`: whole where it
// fits, elided in the middle where it does not, with the width it takes.
// Measured in fractions of a pixel throughout: a width rounded to whole
// pixels can fall short of the text it was measured from, which then loses
// all but an ellipsis.
struct FittedText {
  QString text;
  qreal width = 0;
};
FittedText fittedText(const QFont& font, const QString& text, qreal available);

// A page's top bar: the content background behind it and a 1-point line of
// white at 10 % along its bottom edge, 20 points short of either side. The
// bar's children lie on it; it is dressed in the dark content scheme.
class ToolbarBackgroundStyle final : public QWidget {
 public:
  explicit ToolbarBackgroundStyle(QWidget* parent = nullptr);
  static constexpr int lineInset = 20;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A row whose field sits under its label: a vertical stack at the leading
// edge, 5 points apart. Takes both widgets.
QWidget* stackedLabeledContent(QWidget* label, QWidget* content, QWidget* parent = nullptr);

// An icon before its title, 5 points apart, the icon on the title's first
// line however the title wraps. Takes both widgets.
QWidget* iconLabel(QWidget* icon, QLabel* title, QWidget* parent = nullptr);

// A section of a grouped form: its header (none when empty) above a rounded
// group a shade lighter than the background that holds the rows, then its
// footer (none until set).
class SettingsFormSection final : public QWidget {
 public:
  explicit SettingsFormSection(const QString& header = {}, QWidget* parent = nullptr);
  // Adds a row at the group's end; takes it.
  void addRow(QWidget* row);
  // The line under the group, leading-aligned across the full width; takes it.
  void setFooter(QWidget* footer);
  QLabel* header() const { return header_; }
  QWidget* group() const { return group_; }

 private:
  QLabel* header_ = nullptr;
  QWidget* group_;
  QVBoxLayout* rows_;
};

// A form row: the label at the leading edge, the content at the trailing
// edge (stretched across the rest when `stretchesContent`). Takes both; a
// null content leaves the label alone.
QWidget* labeledRow(QWidget* label, QWidget* content, bool stretchesContent = false, QWidget* parent = nullptr);

// A system symbol ("trash", "square.and.arrow.up", "folder") as an icon for
// buttons, menu entries and row labels: the desktop theme's symbolic icon,
// else the style kit's own drawing, in the panes' foreground colour.
QIcon settingsSymbolIcon(std::string_view name, int size = 16);

// A system symbol ("exclamationmark.triangle.fill", ...) drawn in one
// colour at the size the font gives symbols.
class SymbolIcon final : public QWidget {
 public:
  SymbolIcon(std::string_view name, QColor color, QWidget* parent = nullptr);
  QSize sizeHint() const override;
  const QColor& color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<Symbol> symbol_;
  QColor color_;
};

// A slider of the settings: focused by a click or the tab key, not by the
// wheel (see takeWheelOnlyWhenFocused).
QSlider* settingsSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

// Below `root`, a control that changes a value (a menu button, a spin box,
// a slider; not a scroll bar) takes the wheel only once it has the focus,
// from a click or the tab key: the wheel no longer gives it the focus, and
// an unfocused one leaves the wheel to what lies around it, so scrolling a
// pane over its controls scrolls the pane and changes no setting. Holds for
// every control that `root` holds now or later.
void takeWheelOnlyWhenFocused(QWidget* root);

}  // namespace pelora

namespace pelora {

struct TokenTemplateFieldStyle;

// The one token style of the settings panes' template fields and token
// texts, made on first use: the system font size, keys in accent green,
// braces in dark accent green, problems in warning orange on that orange at
// 40 %.
const TokenTemplateFieldStyle& settingsTokenTemplateFieldStyle();


}  // namespace pelora
