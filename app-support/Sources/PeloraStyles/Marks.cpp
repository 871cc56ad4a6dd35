/*
 * Draws a file manager icon and the product mark, each centred in its widget, and a preview that
 * lays content over a canvas colour. In the preview, a button's click leads to setCanvasColor,
 * which stores the colour, applies it to the content, underlines the matching title and asks for a
 * repaint. The preview itself paints both the canvas and the plate behind the bar.
 */
#include "PeloraStyles/Marks.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

RevealInFileManagerIcon::RevealInFileManagerIcon(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize RevealInFileManagerIcon::sizeHint() const { return symbolSize(font()).toSize(); }

void RevealInFileManagerIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QSizeF size = symbolSize(font());
  QRectF box(QPointF(), size);
  box.moveCenter(QRectF(rect()).center());
  paintSymbol(painter, Symbol::magnifyingglassCircleFill, box,
              styleEnvironment(this).foreground(HierarchicalLevel::primary), font().weight());
}

QImage peloraMarkImage() {
  // Loaded on the first call only; later calls return copies that share the same pixels.
  static const QImage image(QStringLiteral(":/PeloraStyles/Resources/PeloraMark.png"));
  return image;
}

PeloraMark::PeloraMark(QWidget* parent) : QWidget(parent), image_(peloraMarkImage()) {}

QSize PeloraMark::sizeHint() const { return {64, 64}; }

// Empty when there is no image or no area; otherwise a square image in a 100 by 40 widget gives a
// 40 by 40 rectangle starting at x 30.
QRectF PeloraMark::markRect() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  QSizeF size = QSizeF(image_.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio);
  QRectF out(QPointF(), size);
  out.moveCenter(QRectF(rect()).center());
  return out;
}

void PeloraMark::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(markRect(), image_);
}

CanvasColorPreview::CanvasColorPreview(CanvasColor initial, QWidget* content, QWidget* parent)
    : QWidget(parent), canvasColor_(initial), content_(content), bar_(new QWidget(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 10);
  column->addStretch(1);
  column->addWidget(content_, 0, Qt::AlignHCenter);
  column->addStretch(1);
  column->addWidget(bar_, 0, Qt::AlignHCenter);

  auto* row = new QHBoxLayout(bar_);
  row->setSpacing(10);
  row->setContentsMargins(10, 4, 10, 4);
  for (std::size_t i = 0; i < kAllCanvasColors.size(); ++i) {
    const CanvasColor color = kAllCanvasColors[i];
    auto* button = new QPushButton(QString::fromUtf8(title(color).data(), qsizetype(title(color).size())), bar_);
    button->setFlat(true);
    connect(button, &QPushButton::clicked, this, [this, color] { setCanvasColor(color); });
    row->addWidget(button);
    buttons_[i] = button;
  }
  // The bar is a material plate of its own; it does not take the canvas's scheme.
  bar_->setAttribute(Qt::WA_TranslucentBackground);
  // Runs last because refreshButtons dereferences every entry of buttons_, and these are null
  // until the loop has filled them.
  setCanvasColor(initial);
}

// Relies on kAllCanvasColors listing the colours in enumerator order from 0: buttons_ is filled by
// position but read by value.
QPushButton* CanvasColorPreview::button(CanvasColor color) const { return buttons_[std::size_t(color)]; }

void CanvasColorPreview::setCanvasColor(CanvasColor color) {
  canvasColor_ = color;
  applyCanvasColor(content_, color);
  refreshButtons();
  update();
}

void CanvasColorPreview::refreshButtons() {
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    QFont font = buttons_[i]->font();
    font.setUnderline(kAllCanvasColors[i] == canvasColor_);
    buttons_[i]->setFont(font);
  }
}

void CanvasColorPreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // The canvas behind everything, then the bar's material plate.
  painter.fillRect(rect(), color(canvasColor_));
  // The bar is a direct child, so its geometry is already in this widget's coordinates; children
  // paint after their parent, which leaves the plate under the buttons.
  painter.fillPath(continuousRoundedRect(QRectF(bar_->geometry()), 8), QColor(Color::ultraThickMaterial()));
}

}  // namespace pelora
