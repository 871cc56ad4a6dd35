/*
 * Draws the transfer views' symbols, buttons, labels, fields and boxes by hand, in colours looked
 * up from the style environment on each paint. Most controls keep only their content and compute
 * opacity and colours in paintEvent, so a change of enabled or window state has to lead to a
 * repaint. Dimming takes two routes: GroupedBox puts a graphics effect over itself and its
 * children, while the menu buttons and the text field work it into their own painting. Size hints
 * repeat the margins used in the paint code, so the two must be changed together.
 */
#include "TransferFeatureViews/TransferWidgets.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyleOptionToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "PaintingThreads/PaintingThreads.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TransferFeatureViews/TransferStyles.h"

namespace pelora {

namespace {

constexpr qreal kRadius = 8;

QColor primaryOf(const QWidget* widget) { return styleEnvironment(widget).foreground(HierarchicalLevel::primary); }
QColor secondaryOf(const QWidget* widget) { return styleEnvironment(widget).foreground(HierarchicalLevel::secondary); }

// Keeps a widget's opacity effect in step with its enabled state and its window's activity. It is
// a child of the widget it watches, so it is destroyed along with it.
class DimmingFollower final : public QObject {
 public:
  explicit DimmingFollower(QWidget* widget) : QObject(widget), widget_(widget) { apply(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::EnabledChange:
      case QEvent::ActivationChange:
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
      // Window activity can change while the widget is hidden or before it sits in its final
      // window, so the opacity is worked out again on each show.
      case QEvent::Show:
        apply();
        break;
      default:
        break;
    }
    // The filter only observes; returning true would keep the event from the widget.
    return false;
  }

 private:
  void apply() {
    const qreal opacity = dimmedOpacity(widget_);
    // An effect of another kind casts to null: at full opacity it is left alone, but dimming
    // replaces it, since a widget holds one graphics effect at a time.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget_->graphicsEffect());
    if (opacity >= 1) {
      // Setting null also deletes the old effect, and the widget paints directly again instead of
      // through an offscreen image.
      if (effect) widget_->setGraphicsEffect(nullptr);
      return;
    }
    if (!effect) {
      effect = new QGraphicsOpacityEffect(widget_);
      widget_->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
  }
  QWidget* widget_;
};

void paintLine(QPainter& painter, const QPointF& from, const QPointF& to) { painter.drawLine(from, to); }

}  // namespace

// A widget without a parent is its own window, so this also works before it is placed in a layout;
// it counts as inactive until that window is activated.
bool appearsActive(const QWidget* widget) {
  const QWidget* window = widget->window();
  return window && window->isActiveWindow();
}

qreal dimmedOpacity(const QWidget* widget) { return dimmedOpacity(widget->isEnabled(), appearsActive(widget)); }

// The effect covers the widget with all its children, so a control that dims itself inside it is
// dimmed twice: 0.5 * 0.5 = 0.25. Calling this twice on one widget does not compound, because both
// followers set the same effect.
void followDimming(QWidget* widget) { widget->installEventFilter(new DimmingFollower(widget)); }

void drawChevronDownSymbol(QPainter& painter) {
  QPainterPath path;
  path.moveTo(3, 5.5);
  path.lineTo(8, 10.5);
  path.lineTo(13, 5.5);
  painter.drawPath(path);
}

void drawFolderSymbol(QPainter& painter) {
  QPainterPath path;
  path.moveTo(1.5, 4);
  path.lineTo(6, 4);
  path.lineTo(7.5, 5.5);
  path.lineTo(14.5, 5.5);
  path.lineTo(14.5, 13.5);
  path.lineTo(1.5, 13.5);
  path.closeSubpath();
  painter.drawPath(path);
  paintLine(painter, QPointF(1.5, 7.5), QPointF(14.5, 7.5));
}

void drawQuestionFolderSymbol(QPainter& painter) {
  drawFolderSymbol(painter);
  QPainterPath question;
  question.moveTo(6.6, 9.4);
  question.cubicTo(6.6, 8.2, 9.4, 8.2, 9.4, 9.5);
  question.cubicTo(9.4, 10.4, 8, 10.5, 8, 11.3);
  painter.drawPath(question);
  // The folder and the curve are stroked first; only the dot below them is drawn after the switch
  // to filling.
  symbolFill(painter);
  painter.drawEllipse(QPointF(8, 12.5), 0.45, 0.45);
}

void drawCardSymbol(QPainter& painter) {
  QPainterPath card;
  card.moveTo(3.5, 1.5);
  card.lineTo(10, 1.5);
  card.lineTo(12.5, 4);
  card.lineTo(12.5, 14.5);
  card.lineTo(3.5, 14.5);
  card.closeSubpath();
  painter.drawPath(card);
  for (qreal x : {5.5, 7.5, 9.5}) paintLine(painter, QPointF(x, 3.5), QPointF(x, 5.5));
}

void drawGearSymbol(QPainter& painter) {
  symbolFill(painter);
  QPainterPath gear;
  const QPointF centre(8, 8);
  for (int i = 0; i < 8; ++i) {
    const qreal angle = i * M_PI / 4;
    QPainterPath tooth;
    // Each tooth is built around the origin, reaching from 7 to 3.8 away from it, so its inner end
    // lies under the disc of radius 5 and leaves no gap.
    tooth.addRoundedRect(QRectF(-1.4, -7, 2.8, 3.2), 0.6, 0.6);
    QTransform turn;
    // Qt applies the transform added last first, so a tooth is turned about the origin and then
    // moved to the centre. Eight steps of 45 degrees complete the circle.
    turn.translate(centre.x(), centre.y());
    turn.rotateRadians(angle);
    gear.addPath(turn.map(tooth));
  }
  gear.addPath(symbolCircle(centre, 5));
  // Painter paths fill by the odd-even rule by default, so the overlaps of teeth and disc would
  // show as holes. Simplifying merges them into one outline.
  painter.drawPath(gear.simplified());
  symbolCut(painter, symbolCircle(centre, 2));
}

void drawInternalDriveSymbol(QPainter& painter) {
  painter.drawRoundedRect(QRectF(1.5, 5, 13, 6), 1.5, 1.5);
  symbolFill(painter);
  painter.drawEllipse(QPointF(12, 8), 0.7, 0.7);
}

void drawExternalDriveSymbol(QPainter& painter) {
  painter.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
  paintLine(painter, QPointF(2.5, 10), QPointF(13.5, 10));
  symbolFill(painter);
  painter.drawEllipse(QPointF(11, 11.8), 0.6, 0.6);
}

void drawXmarkSymbol(QPainter& painter) {
  paintLine(painter, QPointF(4, 4), QPointF(12, 12));
  paintLine(painter, QPointF(12, 4), QPointF(4, 12));
}

void drawCameraSymbol(QPainter& painter) {
  QPainterPath body;
  body.moveTo(1.5, 5);
  body.lineTo(5, 5);
  body.lineTo(6.2, 3);
  body.lineTo(9.8, 3);
  body.lineTo(11, 5);
  body.lineTo(14.5, 5);
  body.lineTo(14.5, 13);
  body.lineTo(1.5, 13);
  body.closeSubpath();
  painter.drawPath(body);
  painter.drawEllipse(QPointF(8, 8.8), 2.6, 2.6);
}

void drawClockSymbol(QPainter& painter) {
  // Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. Starting at
  // 120 and spanning 300 ends at 60, which leaves the 60 degrees around twelve o'clock open.
  painter.drawArc(QRectF(2.5, 2.5, 11, 11), 120 * 16, 300 * 16);
  paintLine(painter, QPointF(8, 5), QPointF(8, 8));
  paintLine(painter, QPointF(8, 8), QPointF(10.2, 9.5));
  paintLine(painter, QPointF(2.2, 3.2), QPointF(3.4, 6.1));
  paintLine(painter, QPointF(3.4, 6.1), QPointF(6.2, 5.4));
}

// The colour is baked into the pixmap, so an icon does not follow a later change of styles; the
// caller has to make a new one.
QIcon symbolIcon(SymbolDrawing drawing, const QColor& color) {
  QPixmap pixmap(32, 32);
  // With a ratio of 2 the 32 pixels are addressed as 16 by 16 units, which is the rectangle
  // painted below. It has to be set before the painter opens.
  pixmap.setDevicePixelRatio(2);
  // A new pixmap has undefined content, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  paintSymbolDrawing(painter, drawing, QRectF(0, 0, 16, 16), color, 1.3, SymbolLayer::painter);
  painter.end();
  return QIcon(pixmap);
}

WarningIcon::WarningIcon(QWidget* parent) : QWidget(parent) {
  setFixedSize(13, 13);
  // Clicks and hovering go through to the widget underneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WarningIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintSymbolDrawing(painter, drawWarningSymbol, QRectF(rect()), transferStyles(this).warning, 1.5,
                     SymbolLayer::ownLayer);
}

// Stacks header, content and footer. Header and footer start hidden and so take no space; the
// first item added to one of them shows it.
PlainSection::PlainSection(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(5);
  header_ = new QWidget(this);
  headerLayout_ = new QHBoxLayout(header_);
  headerLayout_->setContentsMargins(0, 0, 0, 0);
  headerLayout_->setSpacing(5);
  headerLayout_->addStretch(1);
  header_->setFont(systemFont(12, QFont::DemiBold));
  header_->hide();
  column->addWidget(header_);
  auto* content = new QWidget(this);
  contentLayout_ = new QVBoxLayout(content);
  contentLayout_->setContentsMargins(0, 0, 0, 0);
  contentLayout_->setSpacing(10);
  content->setFont(systemFont(12));
  column->addWidget(content);
  footer_ = new QWidget(this);
  footerLayout_ = new QVBoxLayout(footer_);
  // The top margin of 5 adds to the column's spacing of 5, so a visible footer starts 10 below the
  // content.
  footerLayout_->setContentsMargins(0, 5, 0, 0);
  footerLayout_->setSpacing(10);
  footer_->setFont(systemFont(12));
  // Both levels are set to secondary, so a footer item that paints in its primary colour also gets
  // the quieter one.
  environment::setForegroundStyles(footer_, HierarchicalLevel::secondary, HierarchicalLevel::secondary);
  footer_->hide();
  column->addWidget(footer_);
}

void PlainSection::addHeaderItem(QWidget* item) {
  item->setParent(header_);
  // The last entry of the layout is the stretch that pushes items to the left. Inserting just
  // before it keeps items in the order they were added: with two items the count is 3 and the next
  // goes in at 2.
  headerLayout_->insertWidget(headerLayout_->count() - 1, item);
  header_->show();
}

void PlainSection::addHeaderText(const QString& text) {
  auto* label = new QLabel(text, header_);
  label->setFont(systemFont(12, QFont::DemiBold));
  addHeaderItem(label);
}

void PlainSection::addContent(QWidget* item) { contentLayout_->addWidget(item); }

void PlainSection::addFooterItem(QWidget* item) {
  item->setParent(footer_);
  footerLayout_->addWidget(item);
  footer_->show();
}

GroupedBox::GroupedBox(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(10, 12, 10, 12);
  layout_->setSpacing(10);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  // The effect dims the box and its content as one, which is why paintEvent applies no opacity of
  // its own.
  followDimming(this);
}

void GroupedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  fillSurface(painter, QRectF(rect()), kRadius, transferStyles(this).surface2);
}

// Draws with the painter's current opacity, so a caller can dim the whole row beforehand. Colours
// come from the environment of the styled widget. The painter's font and pen are left changed.
void paintTargetLabel(QPainter& painter, const QRectF& rect, SymbolDrawing icon, const QString& title,
                      const std::optional<QString>& subtitle, const QWidget* styled, Qt::TextElideMode elide) {
  const qreal iconSide = 24;
  const QRectF iconBox(rect.left(), rect.center().y() - iconSide / 2, iconSide, iconSide);
  if (icon) paintSymbolDrawing(painter, icon, iconBox, primaryOf(styled), 1.2, SymbolLayer::ownLayer);
  // The text starts 32 in, even without an icon, so labels with and without one line up.
  const qreal left = rect.left() + iconSide + 8;
  // A rectangle narrower than the icon column would give a negative width: 20 wide gives 20 - 32 =
  // -12, which becomes 0.
  const qreal width = std::max<qreal>(0, rect.right() - left);
  const QFont titleFont = systemFont(12, QFont::DemiBold);
  const QFont subtitleFont = systemFont(10);
  const qreal titleHeight = QFontMetricsF(titleFont).height();
  const qreal subtitleHeight = subtitle ? QFontMetricsF(subtitleFont).height() : 0;
  // Title and subtitle are centred as one block; without a subtitle its height is 0 and the title
  // alone is centred.
  qreal top = rect.center().y() - (titleHeight + subtitleHeight) / 2;
  painter.setFont(titleFont);
  painter.setPen(primaryOf(styled));
  painter.drawText(QRectF(left, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(titleFont).elidedText(title, elide, width));
  if (subtitle) {
    painter.setFont(subtitleFont);
    painter.setPen(secondaryOf(styled));
    painter.drawText(QRectF(left, top + titleHeight, width, subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(subtitleFont).elidedText(*subtitle, elide, width));
  }
}

namespace {

QSize targetLabelSize(const QString& title, const std::optional<QString>& subtitle) {
  const qreal titleWidth = QFontMetricsF(systemFont(12, QFont::DemiBold)).horizontalAdvance(title);
  const qreal subtitleWidth = subtitle ? QFontMetricsF(systemFont(10)).horizontalAdvance(*subtitle) : 0;
  const qreal height = QFontMetricsF(systemFont(12, QFont::DemiBold)).height() +
                       (subtitle ? QFontMetricsF(systemFont(10)).height() : 0);
  // Uses the same 24 and 8 as paintTargetLabel. Rounding up keeps a text from being elided for a
  // fraction of a unit: a title 100.3 wide gives 132.3, so 133. The height is at least 30, which
  // leaves room for the icon of 24.
  return {int(std::ceil(24 + 8 + std::max(titleWidth, subtitleWidth))), int(std::ceil(std::max<qreal>(30, height)))};
}

}  // namespace

TargetLabel::TargetLabel(SymbolDrawing icon, QString title, std::optional<QString> subtitle, QWidget* parent)
    : QWidget(parent), icon_(icon), title_(std::move(title)), subtitle_(std::move(subtitle)) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void TargetLabel::setContent(SymbolDrawing icon, QString title, std::optional<QString> subtitle) {
  icon_ = icon;
  title_ = std::move(title);
  subtitle_ = std::move(subtitle);
  // A new text can change the size hint, so the layout is asked to measure again; the repaint is
  // requested separately because the size may stay the same.
  updateGeometry();
  update();
}

QSize TargetLabel::sizeHint() const { return targetLabelSize(title_, subtitle_); }
// Lets a layout squeeze the label down to 40 units of text, which is then elided, but never below
// its full height.
QSize TargetLabel::minimumSizeHint() const { return {24 + 8 + 40, sizeHint().height()}; }

void TargetLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintTargetLabel(painter, QRectF(rect()), icon_, title_, subtitle_, this, elide_);
}

TargetMenuButton::TargetMenuButton(QWidget* parent) : QToolButton(parent) {
  // The menu opens as soon as the button is pressed.
  setPopupMode(QToolButton::InstantPopup);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusPolicy(Qt::TabFocus);
}

void TargetMenuButton::setLabel(SymbolDrawing icon, QString title, std::optional<QString> subtitle) {
  icon_ = icon;
  title_ = std::move(title);
  subtitle_ = std::move(subtitle);
  // The title is painted by hand and never becomes the button's text, so assistive technology has
  // to be given it here.
  setAccessibleName(title_);
  updateGeometry();
  update();
}

QSize TargetMenuButton::sizeHint() const {
  const QSize label = targetLabelSize(title_, subtitle_);
  // The 42 added to the width are the two side margins of 10 and the 22 that paintEvent keeps free
  // for the chevron; the 24 added to the height are the margins of 12 above and below.
  return {label.width() + 10 + 12 + 20, label.height() + 24};
}

void TargetMenuButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  // The opacity is computed only while painting, so these changes need a repaint to show.
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange) update();
}

// Does not call the base class, so none of Qt's own button frame, text or menu arrow appears.
void TargetMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto opacities = targetMenuOpacities(isEnabled(), appearsActive(this), isDown());
  painter.setOpacity(opacities.box);
  fillSurface(painter, QRectF(rect()), kRadius, transferStyles(this).surface2);
  // setOpacity replaces the earlier value instead of multiplying it, so the row's opacity has to
  // include the box's dimming already.
  painter.setOpacity(opacities.row);
  const QRectF row = QRectF(rect()).adjusted(10, 12, -10, -12);
  // Of the 22 held back on the right, the chevron takes the last 9, which leaves a gap of 13 after
  // the text.
  paintTargetLabel(painter, row.adjusted(0, 0, -22, 0), icon_, title_, subtitle_, this);
  paintSymbolDrawing(painter, drawChevronDownSymbol, QRectF(row.right() - 9, row.center().y() - 4.5, 9, 9),
                     primaryOf(this), 2, SymbolLayer::painter);
}

FullWidthMenuButton::FullWidthMenuButton(QWidget* parent) : QToolButton(parent) {
  setPopupMode(QToolButton::InstantPopup);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFont(systemFont(12));
}

QSize FullWidthMenuButton::sizeHint() const {
  QFontMetrics metrics(font());
  // Matches the painting: side margins of 10 each, and 19 for the chevron of 9 with a gap of 10.
  // The 16 in height are the margins of 8 above and below.
  return {metrics.horizontalAdvance(text()) + 10 + 9 + 20, metrics.height() + 16};
}

void FullWidthMenuButton::changeEvent(QEvent* event) {
  QToolButton::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange) update();
}

void FullWidthMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal dimmed = dimmedOpacity(this);
  painter.setOpacity(dimmed);
  fillSurface(painter, QRectF(rect()), kRadius, transferStyles(this).surface1);
  // Label and chevron are dimmed once, unlike a target menu's row. Pressing fades them further but
  // leaves the surface as it is: pressed and dimmed gives 0.35 on 0.5.
  painter.setOpacity(dimmed * (isDown() ? 0.7 : 1.0));
  const QRectF row = QRectF(rect()).adjusted(10, 8, -10, -8);
  painter.setPen(primaryOf(this));
  painter.setFont(font());
  painter.drawText(row.adjusted(0, 0, -19, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, int(row.width() - 19)));
  paintSymbolDrawing(painter, drawChevronDownSymbol, QRectF(row.right() - 9, row.center().y() - 4.5, 9, 9),
                     primaryOf(this), 2, SymbolLayer::painter);
}

BorderedTextField::BorderedTextField(QWidget* parent) : QLineEdit(parent) {
  setFrame(false);
  setTextMargins(10, 8, 10, 8);
  setFont(systemFont(12));
  setAttribute(Qt::WA_MacShowFocusRect, false);
  QPalette palette = this->palette();
  // A transparent base lets the rounded surface drawn in paintEvent show behind the text.
  palette.setColor(QPalette::Base, Qt::transparent);
  setPalette(palette);
}

void BorderedTextField::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange || event->type() == QEvent::ActivationChange) update();
}

void BorderedTextField::paintEvent(QPaintEvent* event) {
  {
    // The inner block ends this painter before QLineEdit opens its own on the same widget, as Qt
    // allows only one active painter per widget.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(dimmedOpacity(this));
    fillSurface(painter, QRectF(rect()), kRadius, transferStyles(this).surface1);
  }
  QPalette palette = this->palette();
  QColor text = primaryOf(this);
  // The base class paints the text with a painter of its own, which the opacity set above does not
  // reach, so the dimming goes into the colour's alpha: 1.0 becomes 0.5.
  text.setAlphaF(text.alphaF() * float(dimmedOpacity(this)));
  palette.setColor(QPalette::Text, text);
  QColor placeholder = secondaryOf(this);
  placeholder.setAlphaF(placeholder.alphaF() * float(dimmedOpacity(this)));
  palette.setColor(QPalette::PlaceholderText, placeholder);
  palette.setColor(QPalette::Base, Qt::transparent);
  // Setting a palette sends a change event and schedules another paint, so it is written only when
  // it differs. The next paint finds it equal as long as the colours stay the same.
  if (palette != this->palette()) setPalette(palette);
  QLineEdit::paintEvent(event);
}

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }

void BusyIndicator::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A timer id of 0 means none is running. The check keeps a repeated show event from starting a
  // second timer whose id would overwrite the first.
  if (!timer_) timer_ = startTimer(80);
}

void BusyIndicator::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The animation runs only while the widget is visible; clearing the id lets the next show start
  // it again.
  if (timer_) killTimer(timer_);
  timer_ = 0;
}

void BusyIndicator::timerEvent(QTimerEvent*) {
  // Twelve steps of 30 degrees at 80 ms make a turn in about a second, and the angle stays within
  // 0 to 330.
  angle_ = (angle_ + 30) % 360;
  update();
}

void BusyIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(secondaryOf(this), 2, Qt::SolidLine, Qt::RoundCap);
  painter.setPen(pen);
  // Qt's angles grow counter-clockwise, so the negated start turns the arc clockwise. It spans 270
  // degrees and leaves a quarter open; the inset of 2 keeps the pen inside the widget.
  painter.drawArc(QRectF(rect()).adjusted(2, 2, -2, -2), -angle_ * 16, 270 * 16);
}

void fillSurface(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
  const QPainterPath shape = continuousRoundedRect(rect, radius);
  // The fill honours the painter's current opacity, which callers set beforehand. A radius of 0
  // takes the band size for plain painting, a larger one the size for rounded shapes.
  paintInBands(painter, rect, [&] { painter.fillPath(shape, color); }, radius > 0 ? roundedBandRows : paintingBandRows);
}

QSize prominentButtonSize(const QAbstractButton& button, bool showsChevron) {
  QFontMetrics metrics(button.font());
  // The 28 are the side margins of 14 used when painting, and the 17 are the chevron of 9 with a
  // gap of 8. The height is at least 28: a font 15 high gives 27 and so 28, one 18 high gives 30.
  return {metrics.horizontalAdvance(button.text()) + 28 + (showsChevron ? 17 : 0), std::max(28, metrics.height() + 12)};
}

void paintProminentButton(QPainter& painter, const QAbstractButton& button, bool showsChevron) {
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor tint = styleEnvironment(&button).tint();
  // Only the enabled state counts here, not the window's activity. Disabled and pressed together
  // give 0.5 * 0.7 = 0.35.
  qreal opacity = button.isEnabled() ? 1.0 : 0.5;
  if (button.isDown()) opacity *= 0.7;
  painter.setOpacity(opacity);
  fillSurface(painter, QRectF(button.rect()), 6, tint);
  // The text contrasts with the tint: the dark styles' white tint has lightness 1 and gets dark
  // text, the light styles' black one has 0 and gets white.
  const QColor text = tint.lightnessF() > 0.5 ? QColor::fromRgbF(0.13f, 0.13f, 0.13f) : QColor(Qt::white);
  painter.setPen(text);
  painter.setFont(button.font());
  QRectF box = QRectF(button.rect()).adjusted(14, 0, -14, 0);
  if (showsChevron) {
    paintSymbolDrawing(painter, drawChevronDownSymbol, QRectF(box.right() - 9, box.center().y() - 4.5, 9, 9), text, 2,
                       SymbolLayer::painter);
    // The text is then centred in what remains beside the chevron, not in the whole button.
    box.adjust(0, 0, -17, 0);
  }
  painter.drawText(box, Qt::AlignCenter, button.text());
}

ProminentMenuButton::ProminentMenuButton(QWidget* parent) : QToolButton(parent) {
  setPopupMode(QToolButton::InstantPopup);
}

void ProminentMenuButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintProminentButton(painter, *this, true);
}

SymbolButton::SymbolButton(SymbolDrawing symbol, QWidget* parent) : QToolButton(parent), symbol_(symbol) {
  // Clicking the button leaves the keyboard focus where it was, for example in a field beside it.
  setFocusPolicy(Qt::NoFocus);
  // A child widget otherwise takes over its parent's cursor, such as the text cursor of a line
  // edit.
  setCursor(Qt::ArrowCursor);
}

void SymbolButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isDown()) painter.setOpacity(0.7);
  // The symbol keeps its proportions in a centred square on the shorter side: a button of 20 by 16
  // draws it 16 wide, starting at x = 2.
  const qreal side = std::min(width(), height());
  paintSymbolDrawing(painter, symbol_, QRectF((width() - side) / 2, (height() - side) / 2, side, side),
                     secondaryOf(this), 1.5, SymbolLayer::ownLayer);
}

}  // namespace pelora
