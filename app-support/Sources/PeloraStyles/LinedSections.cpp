/*
 * Stacks tinted section boxes in a column and draws a label that pairs an icon with a title. A
 * section is built in one pass: header row, content views, footer row, and then the finished box
 * joins the column. Whether a view's size policy expands decides its width, in rows and in content
 * alike. Colours are read from the widget's style environment at paint time, so a repaint picks up
 * the current scheme.
 */
#include "PeloraStyles/LinedSections.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "PeloraStyles/Palette.h"

namespace pelora {

StatusLabel::StatusLabel(ChicletLabel icon, QString title, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), title_(std::move(title)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Rounded up so that a fraction of a pixel is not cut off; the gap of 5 must match the one in
// paintEvent.
QSize StatusLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const QSizeF icon = icon_.size(font());
  return {int(std::ceil(icon.width() + 5 + metrics.horizontalAdvance(title_))),
          int(std::ceil(std::max(icon.height(), metrics.height())))};
}

void StatusLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QFontMetricsF metrics(font());
  const QColor color = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  const QSizeF icon = icon_.size(font());
  // The title's baseline; the icon stands on it as text would.
  const qreal baseline = (height() - metrics.height()) / 2 + metrics.ascent();
  // Puts the icon's bottom on the text's descent line: with baseline 14, descent 3 and an icon 16
  // high, it runs from 1 to 17.
  icon_.paint(painter, QRectF(QPointF(0, baseline - icon.height() + metrics.descent()), icon), font(), color);
  painter.setFont(font());
  painter.setPen(color);
  painter.drawText(QPointF(icon.width() + 5, baseline), title_);
}

namespace {

class SectionBox : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = rect();
    painter.fillPath(continuousRoundedRect(frame, 6),
                     LinedSections::sectionBackground(styleEnvironment(this).peloraEditorColorScheme));
    strokeInside(painter, frame, 6, 1, Color::gray100().withOpacity(0.05));
  }
};

// A view that asks to grow across takes the width it is offered, as a
// flexible view does; any other keeps its own width at the leading edge.
bool growsAcross(const QWidget* view) {
  // Expanding and MinimumExpanding carry this flag; Preferred does not, so such a view keeps its
  // hinted width.
  return (view->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) != 0;
}

QWidget* row(const std::vector<QWidget*>& views, QWidget* parent) {
  auto* widget = new QWidget(parent);
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(10);
  bool grows = false;
  for (QWidget* view : views) {
    if (growsAcross(view)) {
      layout->addWidget(view, 1);
      grows = true;
    } else {
      layout->addWidget(view, 0, Qt::AlignBaseline);
    }
  }
  // With no growing view, the stretch takes the spare width and keeps the views leading; beside
  // one, it would claim a share of that width.
  if (!grows) layout->addStretch(1);
  return widget;
}

}  // namespace

LinedSections::LinedSections(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(10);
  column_->setAlignment(Qt::AlignTop);
}

QColor LinedSections::sectionBackground(PeloraEditorColorScheme scheme) {
  switch (scheme) {
    case PeloraEditorColorScheme::light: return Color::systemYellow();
    case PeloraEditorColorScheme::mid: return Color::systemGreen();
    case PeloraEditorColorScheme::dark: return Color::white(0.16);
    case PeloraEditorColorScheme::darkest: return Color::white(0.13);
  }
  // Reached only by a value outside the enumerators, which gets the dark scheme's gray.
  return Color::white(0.16);
}

// Adding the views to the box's layouts makes them its descendants, so Qt deletes them with it. No
// pointer may be null, since growsAcross dereferences each one.
QWidget* LinedSections::addSection(const Section& section) {
  auto* box = new SectionBox(this);
  box->setFont(systemFont(12));
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(10, 10, 10, 10);
  layout->setSpacing(15);
  if (!section.header.empty()) layout->addWidget(row(section.header, box));
  for (QWidget* view : section.content) {
    if (growsAcross(view))
      layout->addWidget(view);
    else
      layout->addWidget(view, 0, Qt::AlignLeft);
  }
  if (!section.footer.empty()) {
    QWidget* footer = row(section.footer, box);
    hierarchicalForegroundStyle(footer, HierarchicalLevel::secondary);
    layout->addWidget(footer);
  }
  column_->addWidget(box);
  return box;
}

}  // namespace pelora
