/*
 * Stacks a label line above a button-like face, paints the face by hand and opens the row's menu
 * from it. Painting and eliding share the same rectangles, so the size hints must change with
 * them. Spacing and label visibility depend on the surroundings and are looked up again on the
 * events listed in event(). Double clicks on the label line arrive through an event filter and end
 * in reset(), which the typed subclass supplies.
 */
#include "EditorControls/PickerControl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "EditorControls/SliderColorScheme.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {
QFont faceFont() { return systemFont(PickerControlRow::fontSize, QFont::Light); }
}  // namespace

PickerControlRow::Face::Face(QString selectionText, QMenu* menu, QWidget* parent)
    : QWidget(parent), selectionText_(std::move(selectionText)), menu_(menu) {
  setFont(faceFont());
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  emphasis_ = new ForegroundStyleModifier(this, true);
}

// Text 60 wide and 13 high with a chevron 7.3 by 9 gives 8 + 60 + 8 + 5 = 81 by 16 + 4 + 4 = 24;
// the chevron's size is rounded up so that it fits.
QSize PickerControlRow::Face::sizeHint() const {
  const QFontMetrics metrics(font());
  const QSizeF chevron = symbolSize(font());
  const int content = std::max({minimumContentHeight, metrics.height(), int(std::ceil(chevron.height()))});
  return {padding.left() + metrics.horizontalAdvance(selectionText_) + int(std::ceil(chevron.width())) +
              padding.right(),
          content + padding.top() + padding.bottom()};
}

// Leaves the text out, so the row can shrink until only the chevron has room; shownText() elides
// to match.
QSize PickerControlRow::Face::minimumSizeHint() const {
  return {padding.left() + int(std::ceil(symbolSize(font()).width())) + padding.right(), sizeHint().height()};
}

QRectF PickerControlRow::Face::chevronRect() const {
  const QSizeF size = symbolSize(font());
  const QRectF content = QRectF(rect()).marginsRemoved(padding.toMarginsF());
  return {content.right() - size.width(), content.center().y() - size.height() / 2, size.width(), size.height()};
}

// In a face 100 wide with a chevron 8 wide, the content runs from 8 to 95, the chevron takes 87 to
// 95 and the text 8 to 87.
QRectF PickerControlRow::Face::textRect() const {
  QRectF content = QRectF(rect()).marginsRemoved(padding.toMarginsF());
  content.setRight(chevronRect().left());
  return content;
}

QString PickerControlRow::Face::shownText() const {
  return QFontMetrics(font()).elidedText(selectionText_, Qt::ElideRight, int(std::floor(textRect().width())));
}

void PickerControlRow::Face::paintEvent(QPaintEvent*) {
  const StyleEnvironment environment = styleEnvironment(this);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(backgroundOpacity());
  painter.fillPath(continuousRoundedRect(rect(), radius), PeloraEditorColorSchemeSliderBarBackgroundStyle(environment));
  // Back to full opacity: a disabled face fades its bar and chevron this way, but its text takes
  // its look from the style environment's colour.
  painter.setOpacity(1);
  painter.setFont(font());
  painter.setPen(environment.foreground(HierarchicalLevel::primary));
  painter.drawText(textRect(), Qt::AlignLeading | Qt::AlignVCenter, shownText());
  painter.setOpacity(chevronOpacity());
  paintSymbol(painter, Symbol::chevronUpChevronDown, chevronRect(),
              environment.foreground(HierarchicalLevel::secondary));
}

void PickerControlRow::Face::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  event->accept();
  // Set at each press because the face may have been resized since the last one; longer choices
  // can still make the menu wider.
  menu_->setMinimumWidth(width());
  menu_->popup(mapToGlobal(QPoint(0, height())));
}

PickerControlRow::PickerControlRow(bool isEnabled, QString selectionText, const std::function<QWidget*()>& label,
                                     const std::function<void(QMenu*)>& control, QWidget* parent)
    : QWidget(parent) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
  layout_->setAlignment(Qt::AlignLeading);

  labelLine_ = new QWidget(this);
  auto* line = new QHBoxLayout(labelLine_);
  line->setContentsMargins(0, 0, 0, 0);
  if (label) label_ = label();
  // The lines below use label_ unchecked, so a missing factory or a null result gets an empty
  // label.
  if (!label_) label_ = new QLabel();
  label_->setFont(faceFont());
  label_->setAttribute(Qt::WA_MacSmallSize);
  line->addWidget(label_);
  line->addStretch(1);
  // The stretch leaves the rest of the line to labelLine_, so both widgets are watched and a
  // double click beside the name resets too.
  labelLine_->installEventFilter(this);
  label_->installEventFilter(this);
  // The emphasis sits on the line, not the label: the label's own setting
  // is the highlight's, and both follow the enabled state.
  labelEmphasis_ = new ForegroundStyleModifier(labelLine_, isEnabled);
  layout_->addWidget(labelLine_);

  auto* menu = new QMenu(this);
  if (control) control(menu);
  face_ = new Face(std::move(selectionText), menu, this);
  layout_->addWidget(face_);

  setEnabled(isEnabled);
  environmentChanged();
}

int PickerControlRow::spacing() const {
  const PeloraEditorColorScheme scheme = styleEnvironment(this).peloraEditorColorScheme;
  return scheme == PeloraEditorColorScheme::dark || scheme == PeloraEditorColorScheme::darkest ? darkSpacing
                                                                                                 : lightSpacing;
}

void PickerControlRow::environmentChanged() {
  layout_->setSpacing(spacing());
  // The box layout skips a hidden widget together with its spacing, so the face then takes up the
  // row alone.
  labelLine_->setVisible(backportLabelsVisibility(this) != LabelsVisibility::hidden);
}

bool PickerControlRow::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::Polish:
    case QEvent::Show:
    case QEvent::ParentChange:
    case QEvent::PaletteChange: environmentChanged(); break;
    default: break;
  }
  return QWidget::event(event);
}

bool PickerControlRow::eventFilter(QObject* watched, QEvent* event) {
  // Event filters run before a disabled widget discards its mouse events, so the enabled state has
  // to be checked here.
  if ((watched == labelLine_ || watched == label_) && event->type() == QEvent::MouseButtonDblClick &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
    reset();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace pelora
