/*
 * Makes the small widgets and symbols that tool panels are assembled from. A caption row joins an
 * optional icon to a text that either wraps or, through MiddleElidedLabel, is cut again at each
 * resize. ToolView holds one content widget at a time, in a layout its constructor installs and
 * setContent relies on.
 */
#include "EditorPanelsFeature/ToolViewSupport.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "EditorPanelsFeature/Localization.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

QLabel* localizedLabel(const char* key) { return new QLabel(QString::fromStdString(localizedText(key))); }

// The function keeps the pointer, not a copy of the text, so the key must outlive it, as a string
// literal does. The lookup runs at each call and so follows the language of that moment.
std::function<QWidget*()> localizedLabelMaker(const char* key) {
  return [key]() -> QWidget* { return localizedLabel(key); };
}

QFont captionFont() { return systemFont(10); }

QWidget* makeCaptionRow(const QIcon& symbol, const QString& text, bool singleLine) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  row->setFont(captionFont());
  if (!symbol.isNull()) {
    auto* icon = new QLabel;
    icon->setObjectName("symbol");
    // The icon is as tall as one line of the caption, so beside wrapped text it lines up with the
    // first line.
    const int side = QFontMetrics(captionFont()).height();
    icon->setPixmap(symbol.pixmap(side, side));
    layout->addWidget(icon, 0, Qt::AlignTop);
  }
  QLabel* label = singleLine ? new MiddleElidedLabel(text) : new QLabel(text);
  label->setObjectName("message");
  if (!singleLine) label->setWordWrap(true);
  layout->addWidget(label, 1, Qt::AlignTop);
  hierarchicalForegroundStyle(row, HierarchicalLevel::secondary);
  return row;
}

QIcon notFoundSymbol() {
  const QIcon themed = QIcon::fromTheme("edit-find");
  if (!themed.isNull()) return themed;
  // Without an icon theme: a lens and its handle, drawn in the text colour.
  QPixmap pixmap(32, 32);
  // A new QPixmap has undefined pixels, which would otherwise show around the drawing.
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 150, 150), 3));
  p.drawEllipse(QRectF(4, 4, 18, 18));
  p.drawLine(QPointF(20, 20), QPointF(28, 28));
  return QIcon(pixmap);
}

QIcon skewSymbol() {
  // A square sheared sideways: no icon theme has a picture of a skew.
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(150, 150, 150), 2.5));
  p.drawPolygon(QPolygonF({QPointF(10, 6), QPointF(28, 6), QPointF(22, 26), QPointF(4, 26)}));
  return QIcon(pixmap);
}

MiddleElidedLabel::MiddleElidedLabel(QString text, QWidget* parent) : QLabel(parent), fullText_(std::move(text)) {
  setWordWrap(false);
  // Ignored makes the layout disregard the width hint, so a long text cannot widen the panel.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setToolTip(fullText_);
  elide();
}

QSize MiddleElidedLabel::minimumSizeHint() const { return {0, fontMetrics().height()}; }

// Measured from the full text, because the text on display may already be shortened and would
// report too small a width.
QSize MiddleElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(fullText_), fontMetrics().height()};
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

// Each cut starts from fullText_, so letters dropped at a narrow width come back when the label
// widens. The width is kept at 1 or more even while the contents rectangle is empty.
void MiddleElidedLabel::elide() {
  setText(fontMetrics().elidedText(fullText_, Qt::ElideMiddle, std::max(contentsRect().width(), 1)));
}

ToolView::ToolView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
}

// The old widget vanishes at once but is deleted later by the event loop, so one of its own signal
// handlers may trigger the swap. The new content must be a different widget from the current one.
void ToolView::setContent(QWidget* content) {
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = content;
  layout()->addWidget(content_);
}

}  // namespace pelora
