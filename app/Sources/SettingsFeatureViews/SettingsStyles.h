// The look every settings pane shares: the dark content scheme and its
// background, the band behind a page's own top bar with its faint line,
// label-above-field rows and icon-and-text labels. They hold no state.
#pragma once

#include <QWidget>

class QLabel;

namespace pelora {

// Dresses `content` in the dark content scheme and fills it with that
// scheme's background, whatever scheme surrounds it.
void applySettingsStyle(QWidget* content);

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

}  // namespace pelora
