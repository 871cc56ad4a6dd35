// The reusable widgets every transfer view is built of, drawn in the transfer
// styles of their place: the warning icon, the plain section (header row,
// content column, footer), the grouped box, the two-line target label, the
// target and full-width menu buttons, and the bordered text field. Boxes,
// menus and fields dim to half opacity while disabled or while their window
// is inactive.
#pragma once

#include <QIcon>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "PeloraStyles/SymbolDrawing.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace pelora {

// Whether the widget's window is drawn as the active window.
bool appearsActive(const QWidget* widget);
// 1, or 0.5 when the widget is disabled or its window inactive.
qreal dimmedOpacity(const QWidget* widget);
// Keeps `widget` (and what it holds) at its dimmed opacity as its enabled
// flag and its window's activation change.
void followDimming(QWidget* widget);

// A chevron pointing down, for menu buttons.
void drawChevronDownSymbol(QPainter& painter);
void drawFolderSymbol(QPainter& painter);
void drawQuestionFolderSymbol(QPainter& painter);
void drawCardSymbol(QPainter& painter);
void drawGearSymbol(QPainter& painter);
void drawInternalDriveSymbol(QPainter& painter);
void drawExternalDriveSymbol(QPainter& painter);
void drawXmarkSymbol(QPainter& painter);
void drawCameraSymbol(QPainter& painter);
// A clock with a turning arrow: transferred before.
void drawClockSymbol(QPainter& painter);
// A menu icon of a drawing in `color`.
QIcon symbolIcon(SymbolDrawing drawing, const QColor& color);

// The warning triangle in the styles' warning colour, 11 points, bold.
class WarningIcon final : public QWidget {
 public:
  explicit WarningIcon(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {13, 13}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One section: a header row (only when it has items), the content column,
// 10 points apart, and a footer (only when it has items) in the secondary
// foreground, 5 points below; 5 points between the three.
class PlainSection final : public QWidget {
 public:
  explicit PlainSection(QWidget* parent = nullptr);
  void addHeaderItem(QWidget* item);
  void addHeaderText(const QString& text);
  void addContent(QWidget* item);
  void addFooterItem(QWidget* item);
  QWidget* header() const { return header_; }

 private:
  QWidget* header_;
  QHBoxLayout* headerLayout_;
  QVBoxLayout* contentLayout_;
  QWidget* footer_;
  QVBoxLayout* footerLayout_;
};

// A box of the styles' second surface, rounded 8, padded 10 by 12, full
// width; dimmed.
class GroupedBox final : public QWidget {
 public:
  explicit GroupedBox(QWidget* parent = nullptr);
  QVBoxLayout* contentLayout() const { return layout_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QVBoxLayout* layout_;
};

// An icon at 24 points beside one or two lines: the first 12 points
// semibold in the primary foreground, the second 10 points in the
// secondary; at least 30 points high. Lines that do not fit are cut where
// `elide` says.
class TargetLabel final : public QWidget {
 public:
  TargetLabel(SymbolDrawing icon, QString title, std::optional<QString> subtitle = std::nullopt,
              QWidget* parent = nullptr);
  void setContent(SymbolDrawing icon, QString title, std::optional<QString> subtitle);
  void setElideMode(Qt::TextElideMode mode) { elide_ = mode; update(); }
  const QString& title() const { return title_; }
  const std::optional<QString>& subtitle() const { return subtitle_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SymbolDrawing icon_;
  QString title_;
  std::optional<QString> subtitle_;
  Qt::TextElideMode elide_ = Qt::ElideMiddle;
};

// Paints a target label's content into `rect` at the given opacity.
void paintTargetLabel(QPainter& painter, const QRectF& rect, SymbolDrawing icon, const QString& title,
                      const std::optional<QString>& subtitle, const QWidget* styled,
                      Qt::TextElideMode elide = Qt::ElideMiddle);

// A menu whose label is a target label, a spacer and a chevron, in a grouped
// box: the row is dimmed on its own and again with the box (0.25 on 0.5
// while disabled), and drawn at 0.7 while pressed.
class TargetMenuButton final : public QToolButton {
 public:
  explicit TargetMenuButton(QWidget* parent = nullptr);
  void setLabel(SymbolDrawing icon, QString title, std::optional<QString> subtitle = std::nullopt);
  const QString& title() const { return title_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  SymbolDrawing icon_ = nullptr;
  QString title_;
  std::optional<QString> subtitle_;
};

// A menu whose label, a spacer and a chevron fill the row, on the styles'
// first surface, rounded 8, padded 10 by 8; 0.7 while pressed; dimmed.
class FullWidthMenuButton final : public QToolButton {
 public:
  explicit FullWidthMenuButton(QWidget* parent = nullptr);
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

// A text field without a bezel on the styles' first surface, rounded 8,
// padded 10 by 8; dimmed.
class BorderedTextField : public QLineEdit {
 public:
  explicit BorderedTextField(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
};

// A small spinning arc in the secondary foreground, for work whose length
// is unknown.
class BusyIndicator final : public QWidget {
 public:
  explicit BusyIndicator(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  int angle_ = 0;
  int timer_ = 0;
};

// Fills `rect`, its corners rounded by `radius` (continuous corners), with
// `color` at the painter's opacity, in bands small enough for the toolkit to
// fill each on the painting thread alone (PaintingThreads.h): no surface of
// a transfer window waits for the toolkit's painting threads, which on a
// busy machine wait behind whatever holds the cores.
void fillSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color);

// Paints a bar button (bordered, prominent, large): a rounded fill of the
// environment's tint, its text in a dark or light colour that reads on it,
// with a chevron for a menu; 0.7 while pressed, 0.5 while disabled.
void paintProminentButton(QPainter& painter, const QAbstractButton& button, bool showsChevron);
QSize prominentButtonSize(const QAbstractButton& button, bool showsChevron);

// A bar button that opens a menu.
class ProminentMenuButton : public QToolButton {
 public:
  explicit ProminentMenuButton(QWidget* parent = nullptr);
  QSize sizeHint() const override { return prominentButtonSize(*this, true); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A plain symbol button that takes no focus.
class SymbolButton final : public QToolButton {
 public:
  SymbolButton(SymbolDrawing symbol, QWidget* parent = nullptr);
  QSize sizeHint() const override { return {18, 18}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SymbolDrawing symbol_;
};

}  // namespace pelora
