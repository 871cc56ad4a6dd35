/*
 * Lays out and paints the panel's strips from values looked up in the style environment. A row
 * reads style and shape while painting, so a repaint shows a new background; direction decides the
 * order of the layout items, so its setter also sends an event that makes rows arrange themselves
 * again. A row settles its colours and order in the constructor, and again when it is polished or
 * given another parent, since the values it inherits may differ there.
 */
#include "DetailEditorFeature/ChickletRows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "DetailEditorFeature/DetailEditorStyle.h"
#include "FeatureStoreQt/ShownWidgets.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"

namespace pelora {

namespace style = detail_editor_style;

ChickletStyle chickletStyle(const QWidget* widget) { return styleEnvironment(widget).value<ChickletStyleKey>(); }
ChickletShapeType chickletShape(const QWidget* widget) { return styleEnvironment(widget).value<ChickletShapeKey>(); }
ChickletDirection chickletDirection(const QWidget* widget) {
  return styleEnvironment(widget).value<ChickletDirectionKey>();
}
double chickletFontSize(const QWidget* widget) { return styleEnvironment(widget).value<ChickletFontSizeKey>(); }

void setChickletStyle(QWidget* widget, ChickletStyle value) { environment::set<ChickletStyleKey>(widget, value); }
void setChickletShape(QWidget* widget, ChickletShapeType value) { environment::set<ChickletShapeKey>(widget, value); }
namespace {
// Sent to the rows of a subtree whose direction was set.
QEvent::Type directionChangeEvent() {
  // Registered once, on first use, so that the sender and ChickletRow::event compare the same
  // number.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
}  // namespace

// Stores the value before sending, because a row reads it back while handling the event. sendEvent
// delivers before it returns, so one event on the stack serves all receivers. findChildren looks
// only below the widget, which is why the widget itself is tested separately.
void setChickletDirection(QWidget* widget, ChickletDirection value) {
  environment::set<ChickletDirectionKey>(widget, value);
  // Rows below arrange their parts anew.
  QEvent changed(directionChangeEvent());
  if (auto* row = dynamic_cast<ChickletRow*>(widget)) QCoreApplication::sendEvent(row, &changed);
  for (auto* row : widget->findChildren<ChickletRow*>()) QCoreApplication::sendEvent(row, &changed);
}
void setChickletFontSize(QWidget* widget, double value) { environment::set<ChickletFontSizeKey>(widget, value); }

QColor chickletForeground(ChickletStyle style, HierarchicalLevel level) {
  const int i = static_cast<int>(level);
  // Goes by the number of the level: 0 takes the first colour, 1 the second and anything else the
  // third.
  auto pick = [&](const SRGBColor& p, const SRGBColor& s, const SRGBColor& t) -> QColor {
    return i == 0 ? QColor(p) : i == 1 ? QColor(s) : QColor(t);
  };
  switch (style.kind) {
    case ChickletStyle::Kind::primary:
      return pick(style.tinted ? Color::accentGreen() : Color::gray100(), Color::gray55(), Color::gray55());
    case ChickletStyle::Kind::secondary: return pick(Color::gray100(), Color::gray55(), Color::gray55());
    case ChickletStyle::Kind::button: return pick(Color::gray100(), Color::gray100(), Color::gray85());
    case ChickletStyle::Kind::header: return pick(Color::gray08(), Color::gray08(), Color::gray32());
    case ChickletStyle::Kind::selected: return pick(Color::gray13(), Color::gray13(), Color::gray23());
  }
  return Color::gray100();
}

void paintChickletBackground(QPainter& painter, const QPainterPath& shape, ChickletStyle style) {
  // The clip, pen and render hint set below are undone by restore, so the caller can go on
  // painting with its own.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QColor fill;
  switch (style.kind) {
    case ChickletStyle::Kind::primary: fill = Color::gray13(); break;
    case ChickletStyle::Kind::secondary: fill = Color::gray23(); break;
    case ChickletStyle::Kind::button: fill = style::buttonMaterialFill(); break;
    case ChickletStyle::Kind::header: fill = style::headerMaterialFill(); break;
    case ChickletStyle::Kind::selected: fill = Color::accentGreen(); break;
  }
  painter.fillPath(shape, fill);
  if (style.kind == ChickletStyle::Kind::button) {
    // Drawn inside the edge: the shape clips the outer half of a stroke
    // twice as wide.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.strokePath(shape, QPen(QColor(Color::gray100()), 2 * style::buttonBorderWidth));
  }
  painter.restore();
}

// The braces fill the fields in declaration order: topLeading, bottomLeading, bottomTrailing,
// topTrailing. The top pair is therefore the first and fourth value, as in {r, 0, 0, r, 0}.
ChickletShape ChickletShape::of(ChickletShapeType type) {
  const double r = style::chickletCornerRadius;
  switch (type) {
    case ChickletShapeType::roundedRect: return {r, r, r, r, 0};
    case ChickletShapeType::topRoundedRect: return {r, 0, 0, r, 0};
    case ChickletShapeType::bottomRoundedRect: return {0, r, r, 0, 0};
  }
  return uniform(r);
}

// Walks clockwise from the top edge. Qt counts arc angles counter-clockwise from three o'clock,
// hence the sweeps of -90. Leading means left here, whatever the layout direction.
QPainterPath ChickletShape::path(const QRectF& bounds) const {
  const QRectF rect = bounds.adjusted(insetAmount, insetAmount, -insetAmount, -insetAmount);
  const double limit = std::min(rect.width(), rect.height()) / 2;
  // Radii shrink by the inset and then stay within half the shorter side, so neighbouring arcs
  // cannot overlap: 100 × 30 inset by 2 leaves 96 × 26, the limit is 13 and a radius of 6 becomes
  // 4. The inner max keeps clamp's upper bound from falling below 0 when the inset uses up the
  // bounds.
  auto radius = [&](double r) { return std::clamp(r - insetAmount, 0.0, std::max(0.0, limit)); };
  const double tl = radius(topLeading), tr = radius(topTrailing), br = radius(bottomTrailing),
               bl = radius(bottomLeading);
  QPainterPath p;
  p.moveTo(rect.left() + tl, rect.top());
  p.lineTo(rect.right() - tr, rect.top());
  if (tr > 0) p.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
  p.lineTo(rect.right(), rect.bottom() - br);
  if (br > 0) p.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  p.lineTo(rect.left() + bl, rect.bottom());
  if (bl > 0) p.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  p.lineTo(rect.left(), rect.top() + tl);
  if (tl > 0) p.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
  p.closeSubpath();
  return p;
}

// ---------------------------------------------------------------- row

namespace {
QColor levelOfChicklet(const StyleEnvironment& env, HierarchicalLevel level) {
  return chickletForeground(env.value<ChickletStyleKey>(), level);
}
}  // namespace

// Takes the parts into its own widget tree, so Qt deletes them with the row; none may be null.
// Without actions there is neither an actions part nor its layout, and the other methods test for
// that.
ChickletRow::ChickletRow(InsetType inset, std::vector<QWidget*> content, std::vector<QWidget*> actions,
                         QWidget* parent)
    : QWidget(parent), inset_(inset), content_(std::move(content)), actions_(std::move(actions)) {
  setAttribute(Qt::WA_StyledBackground, false);
  // Full width; as high as its content, at least 30.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(style::chickletMinimumHeight);
  setFont(systemFont(style::chickletFontSize));
  environment::set<ChickletFontSizeKey>(this, style::chickletFontSize);
  row_ = new QHBoxLayout(this);
  row_->setSpacing(0);
  labelPart_ = new QWidget(this);
  labelLayout_ = new QHBoxLayout(labelPart_);
  labelLayout_->setContentsMargins(0, 0, 0, 0);
  labelLayout_->setSpacing(style::chickletLabelSpacing);
  for (QWidget* part : content_) part->setParent(labelPart_);
  if (!actions_.empty()) {
    actionsPart_ = new QWidget(this);
    actionsLayout_ = new QHBoxLayout(actionsPart_);
    actionsLayout_->setContentsMargins(0, 0, 0, 0);
    actionsLayout_->setSpacing(style::chickletActionsSpacing);
    for (QWidget* part : actions_) part->setParent(actionsPart_);
  }
  // Both calls need the parts and layouts created above. A row without a parent cannot see its
  // later container's direction yet; event() asks again.
  restyle();
  arrange(chickletDirection(this));
}

void ChickletRow::restyle() {
  // The style's levels: Qt's own widgets take them as palette roles,
  // resolved when set, so they are set again once the row stands where it
  // will be shown.
  environment::setForegroundStyles(
      this, [](const StyleEnvironment& env) { return levelOfChicklet(env, HierarchicalLevel::primary); },
      [](const StyleEnvironment& env) { return levelOfChicklet(env, HierarchicalLevel::secondary); },
      [](const StyleEnvironment& env) { return levelOfChicklet(env, HierarchicalLevel::tertiary); });
  environment::setTint(this, [](const StyleEnvironment&) { return QColor(Color::accentGreen()); });
  hierarchicalForegroundStyle(labelPart_, HierarchicalLevel::primary);
  if (actionsPart_) hierarchicalForegroundStyle(actionsPart_, HierarchicalLevel::secondary);
}

// Empties the layouts and fills them anew. Deleting what takeAt returns frees the layout item, not
// the widget in it, so the parts survive to be added again; without the emptying, spacings and
// stretches would pile up with each change.
void ChickletRow::arrange(ChickletDirection direction) {
  // isArranged_ is needed because arranged_ starts as labelLeading: without it the first call for
  // that direction would return with empty layouts.
  if (isArranged_ && direction == arranged_) return;
  isArranged_ = true;
  arranged_ = direction;
  const bool trailing = direction == ChickletDirection::labelTrailing;
  while (row_->count() > 0) delete row_->takeAt(0);
  while (labelLayout_->count() > 0) delete labelLayout_->takeAt(0);
  if (actionsLayout_)
    while (actionsLayout_->count() > 0) delete actionsLayout_->takeAt(0);
  // Only the layout order is reversed; the vectors keep theirs, so switching back restores it.
  // Content a, b with actions x, y reads a b x y, or y x b a when trailing.
  auto fill = [&](QHBoxLayout* layout, const std::vector<QWidget*>& parts) {
    if (trailing)
      for (auto it = parts.rbegin(); it != parts.rend(); ++it) layout->addWidget(*it, 0, Qt::AlignVCenter);
    else
      for (QWidget* part : parts) layout->addWidget(part, 0, Qt::AlignVCenter);
  };
  fill(labelLayout_, content_);
  if (actionsLayout_) fill(actionsLayout_, actions_);
  // A label that stretches (a parent row's content ends in a spacer) takes
  // the width; any other stands at its own size, centred when alone.
  const bool stretches = std::any_of(content_.begin(), content_.end(), [](const QWidget* part) {
    // Checked only while arranging, so a part whose policy changes later goes unnoticed until the
    // row is arranged in another direction.
    return (part->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) != 0;
  });
  labelPart_->setSizePolicy(stretches ? QSizePolicy::Expanding : QSizePolicy::Preferred, QSizePolicy::Preferred);
  auto addSpacer = [&] {
    row_->addSpacing(style::chickletMinimumSpacer);
    // A stretching label already has factor 1; a stretch beside it would compete for the spare
    // width.
    if (!stretches) row_->addStretch(1);
  };
  if (!actionsPart_) {
    if (!stretches) row_->addStretch(1);
    row_->addWidget(labelPart_, stretches ? 1 : 0);
    if (!stretches) row_->addStretch(1);
  } else if (!trailing) {
    row_->addWidget(labelPart_, stretches ? 1 : 0);
    addSpacer();
    row_->addWidget(actionsPart_, 0);
  } else {
    row_->addWidget(actionsPart_, 0);
    addSpacer();
    row_->addWidget(labelPart_, stretches ? 1 : 0);
  }
  const int labelSide = inset_ == InsetType::uniform ? style::chickletUniformLabelInset : style::chickletInset;
  // The label's inset moves with the label: for `uniform` left and right are 4 and 8, or 8 and 4
  // when trailing.
  const int leading = trailing ? style::chickletInset : labelSide;
  const int trailingInset = trailing ? labelSide : style::chickletInset;
  row_->setContentsMargins(leading, style::chickletVerticalInset, trailingInset, style::chickletVerticalInset);
}

// Polish comes before the first showing, ParentChange when the row itself, not an ancestor, is
// moved. A direction change leaves the colours alone, so it only arranges. The event still goes on
// to QWidget for its own handling.
bool ChickletRow::event(QEvent* event) {
  if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange) restyle();
  if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
      event->type() == directionChangeEvent())
    arrange(chickletDirection(this));
  return QWidget::event(event);
}

void ChickletRow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const StyleEnvironment env = styleEnvironment(this);
  paintChickletBackground(painter, ChickletShape::of(env.value<ChickletShapeKey>()).path(QRectF(rect())),
                          env.value<ChickletStyleKey>());
}

// ---------------------------------------------------------------- stack, divider, action

ChickletStack::ChickletStack(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(style::chickletStackSpacing);
}

// The cast relies on the constructor having installed a QVBoxLayout; giving the stack another kind
// of layout would break both methods.
void ChickletStack::addRow(QWidget* row) { insertShown(*static_cast<QVBoxLayout*>(layout()), row); }
void ChickletStack::insertRow(int index, QWidget* row) { insertShown(*static_cast<QVBoxLayout*>(layout()), row, index); }

DropDivider::DropDivider(bool isActive, QWidget* parent) : QWidget(parent), isActive_(isActive) {
  setFixedHeight(style::dropDividerHeight);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DropDivider::setActive(bool isActive) {
  if (isActive_ == isActive) return;
  isActive_ = isActive;
  update();
}

// The side insets plus 1, so the line is still one point wide at the hinted width.
QSize DropDivider::sizeHint() const { return {2 * style::dropDividerSideInset + 1, style::dropDividerHeight}; }

void DropDivider::paintEvent(QPaintEvent*) {
  // Paints nothing but keeps its fixed height, so the rows around it do not jump when the divider
  // is switched on.
  if (!isActive_) return;
  QPainter painter(this);
  const double top = (height() - style::dropDividerLineHeight) / 2.0;
  painter.fillRect(QRectF(style::dropDividerSideInset, top, width() - 2 * style::dropDividerSideInset,
                          style::dropDividerLineHeight),
                   PrimaryBright(styleEnvironment(this)));
}

// The outset is reserved as contents margins at all times, so the highlight has room and hovering
// does not shift the layout. With no focus policy, a click leaves the keyboard focus where it was.
ChickletPrimaryActionButton::ChickletPrimaryActionButton(const QString& text, QWidget* parent)
    : QAbstractButton(parent) {
  setText(text);
  setFocusPolicy(Qt::NoFocus);
  setAttribute(Qt::WA_Hover);
  const int outset = int(style::primaryActionOutset);
  setContentsMargins(outset, outset, outset, outset);
}

// Text of 40 × 14 with an outset of 3 gives 46 × 20.
QSize ChickletPrimaryActionButton::sizeHint() const {
  const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
  const QMargins m = contentsMargins();
  return {text.width() + m.left() + m.right(), text.height() + m.top() + m.bottom()};
}

void ChickletPrimaryActionButton::enterEvent(QEnterEvent* event) {
  isHover_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void ChickletPrimaryActionButton::leaveEvent(QEvent* event) {
  isHover_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void ChickletPrimaryActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(isDown() ? style::pressedOpacity : 1);
  const StyleEnvironment env = styleEnvironment(this);
  const QRectF plate = QRectF(rect());
  if (isHover_) {
    const QPainterPath shape = ChickletShape::uniform(style::primaryActionRadius).path(plate);
    QColor border = env.foreground(HierarchicalLevel::primary);
    // Scales the colour's own alpha, so a translucent foreground gets a fainter border: 0.5 × 0.2
    // is 0.1.
    border.setAlphaF(float(border.alphaF() * style::primaryActionBorderOpacity));
    // The clip keeps the inner half of the 2-wide stroke, leaving 1 point. restore lifts it before
    // the fill, while the opacity set earlier stays in force for fill and text.
    painter.save();
    painter.setClipPath(shape);
    painter.strokePath(shape, QPen(border, 2));
    painter.restore();
    painter.fillPath(shape, QColor(255, 255, 255, int(255 * style::primaryActionFillOpacity)));
  }
  painter.setPen(env.foreground(HierarchicalLevel::primary));
  painter.drawText(contentsRect(), Qt::AlignCenter, text());
}

}  // namespace pelora
