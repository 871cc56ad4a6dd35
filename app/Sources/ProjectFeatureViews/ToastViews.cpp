/*
 * Keeps a stack of bubble widgets in step with the toasts in the store and paints them. A state
 * change enters through apply, which matches rows to toasts by id, creates or retires rows, and
 * ends in layoutRows, which places them and sets the stack's mask. An animation drives a row's
 * presence, a number that feeds both its opacity and, while it enters, its offset in layoutRows.
 * Presses start at a row: on its own bubble it sends the tap, otherwise the stack tries the other
 * rows and then re-sends the event to the widget beneath. The bubble geometry rests on two shadow
 * margins that sizing, painting and layout must share.
 */
#include "ProjectFeatureViews/ToastViews.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "FeatureStoreQt/ViewTask.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Drawing.h"
#include "PhotoInfoFeatureViews/RatingViews.h"
#include "ProjectFeatureViews/ProjectStyle.h"

namespace pelora {

namespace {

namespace Style = ProjectStyle;

// Around the bubble, the room its shadow takes: the blur radius less the
// offset above and to the left, more below and to the right.
constexpr qreal kShadowLead = Style::kToastShadowRadius - Style::kToastShadowOffset;
constexpr qreal kShadowTrail = Style::kToastShadowRadius + Style::kToastShadowOffset;

const SpringEasing kToastSpring{Style::kToastSpringResponse, Style::kToastSpringDamping};

// QEasingCurve takes a plain function pointer, so the spring it reads has to live at namespace
// scope. Progress runs from 0 to 1, and times the settling time it gives seconds; the animation
// must last that same settling time or the spring plays at the wrong speed.
qreal toastSpring(qreal progress) { return kToastSpring.value(progress * kToastSpring.settlingSeconds()); }

// The bubble's colours: always the dark editor scheme, whatever the window's.
const ColorSchemeRecord& bubbleScheme() { return colorSchemeRecord(PeloraEditorColorScheme::dark); }

// Blurs the alpha of `image` with three box passes each way, close to a
// Gaussian whose radius is `radius`.
void blurAlpha(QImage& image, int radius) {
  const int w = image.width(), h = image.height();
  // Half the window's width: radius 17 gives 10, so each average spans 21 pixels. The minimum of 1
  // means that even radius 0 blurs a little.
  const int box = std::max(1, int(std::round(radius / 1.7)));
  // A copy of the row or column in hand, sized for the longer of the two. Results are written in
  // place, while the sliding sum still needs the old values behind it.
  std::vector<int> line(std::max(w, h));
  auto pass = [&](bool horizontal) {
    const int length = horizontal ? w : h, count = horizontal ? h : w;
    for (int n = 0; n < count; ++n) {
      auto at = [&](int i) -> uchar& {
        // Four bytes a pixel, with alpha in the last one as ARGB32 lies in little-endian memory.
        return horizontal ? image.scanLine(n)[i * 4 + 3] : image.scanLine(i)[n * 4 + 3];
      };
      for (int i = 0; i < length; ++i) line[i] = at(i);
      int sum = 0;
      // The window around pixel 0. Places outside the image count as 0 but the divisor stays
      // whole, so alpha falls off towards the edges.
      for (int i = -box; i <= box; ++i) sum += (i >= 0 && i < length) ? line[i] : 0;
      for (int i = 0; i < length; ++i) {
        at(i) = uchar(sum / (2 * box + 1));
        const int out = i - box, in = i + box + 1;
        if (out >= 0) sum -= line[out];
        if (in < length) sum += line[in];
      }
    }
  };
  // Three rounds spread the alpha by three half widths: 30 pixels for radius 17, inside the 34
  // that shadowImage leaves with its pad of twice the radius.
  for (int k = 0; k < 3; ++k) {
    pass(true);
    pass(false);
  }
  // Premultiplied black: the colour channels stay 0.
}

QImage shadowImage(const QSizeF& bubble, qreal scale) {
  const qreal pad = Style::kToastShadowRadius * 2;
  // In device pixels: the bubble and its pad on both sides, times the scale.
  const QSize size = (QSizeF(bubble.width() + 2 * pad, bubble.height() + 2 * pad) * scale).toSize();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    p.fillPath(continuousRoundedRect(QRectF(QPointF(pad, pad), bubble), Style::kToastCornerRadius),
               QColor(0, 0, 0, 255));
  }
  // The blur counts pixels, not logical units, so its radius is scaled too.
  blurAlpha(image, int(std::round(Style::kToastShadowRadius * scale)));
  // Set only after painting: a painter on an image with a pixel ratio scales by itself, which
  // would double the scaling above. From here on the image is measured in logical units.
  image.setDevicePixelRatio(scale);
  return image;
}

}  // namespace

QEasingCurve toastAnimationCurve() {
  QEasingCurve curve;
  curve.setCustomType(&toastSpring);
  return curve;
}

// Rounded up so that the spring is not cut short: 0.4321 s gives 433 ms.
int toastAnimationMilliseconds() { return int(std::ceil(kToastSpring.settlingSeconds() * 1000)); }

// ToastItemView -------------------------------------------------------------

ToastItemView::ToastItemView(const ToastItem& item, QWidget* parent) : QWidget(parent) {
  setObjectName("ToastItemView");
  // Presses go through to the bubble's widget, which does the hit test.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(Style::toastFont());
  setItem(item);
}

void ToastItemView::setItem(const ToastItem& item) {
  ToastContent content = toastContent(item.event);
  // apply calls this for a kept row on any state change, so equal content must cost no layout or
  // repaint.
  if (content == content_) return;
  content_ = std::move(content);
  setAccessibleName(QString::fromStdString(content_.text));
  updateGeometry();
  update();
}

QSizeF ToastItemView::iconSize() const {
  const qreal side = symbolSize(font()).height();
  // A rating wins over a symbol; with neither, the size is empty, which the callers read as no
  // icon.
  if (content_.rating) return ratingIconsSize(*content_.rating, side);
  if (content_.symbol) return {side, side};
  return {};
}

QSize ToastItemView::sizeHint() const {
  const QFontMetricsF metrics(font());
  const QSizeF icon = iconSize();
  const qreal text = content_.text.empty() ? 0 : metrics.horizontalAdvance(QString::fromStdString(content_.text));
  // The gap counts only between an icon and a text, not beside one alone.
  const qreal spacing = icon.isEmpty() || text == 0 ? 0 : Style::kToastContentSpacing;
  // toSize rounds to the nearest pixel and could leave the text short: a width of 80.4 becomes 80,
  // and the extra pixel makes it 81. The height is at least one line of the font, even without
  // text.
  return QSizeF(icon.width() + spacing + text, std::max(icon.height(), metrics.height())).toSize() + QSize(1, 0);
}

void ToastItemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor color = palette().color(QPalette::WindowText);
  const QRectF frame = rect();
  const QSizeF icon = iconSize();
  qreal x = 0;
  if (!icon.isEmpty()) {
    const QRectF box(0, frame.center().y() - icon.height() / 2, icon.width(), icon.height());
    if (content_.rating) {
      paintRatingIcons(painter, box, *content_.rating, color);
    } else {
      // An icon size that is not empty, without a rating, means iconSize found a symbol, so it can
      // be dereferenced.
      Style::paintSymbol(painter, *content_.symbol, box, color, content_.isMonochrome);
    }
    x = icon.width() + Style::kToastContentSpacing;
  }
  if (content_.text.empty()) return;
  painter.setPen(color);
  painter.setFont(font());
  painter.drawText(QRectF(x, 0, frame.width() - x, frame.height()), Qt::AlignCenter | Qt::TextSingleLine,
                   QString::fromStdString(content_.text));
}

// ToastsView::ItemView --------------------------------------------------------

ToastsView::ItemView::ItemView(const ToastItem& item, View store, QWidget* parent)
    : QWidget(parent),
      id_(item.id),
      store_(std::move(store)),
      content_(new ToastItemView(item, this)),
      effect_(new QGraphicsOpacityEffect(this)) {
  setObjectName("ToastItem");
  // The content paints with its palette's WindowText, which has to suit the dark bubble and not
  // the window's own scheme.
  QPalette colors = palette();
  colors.setColor(QPalette::WindowText, bubbleScheme().primary.qColor());
  setPalette(colors);
  content_->setPalette(colors);
  setGraphicsEffect(effect_);
  applyOpacity();
  // The content inside the padding, inside the room of the shadow.
  auto* layout = new QHBoxLayout(this);
  // The same amounts that sizeHint adds around the content; change both together.
  layout->setContentsMargins(int(kShadowLead + Style::kToastPaddingX), int(kShadowLead + Style::kToastPaddingY),
                             int(kShadowTrail + Style::kToastPaddingX), int(kShadowTrail + Style::kToastPaddingY));
  layout->setSpacing(0);
  layout->addWidget(content_, 0, Qt::AlignCenter);
}

QSize ToastsView::ItemView::sizeHint() const {
  const QSize content = content_->sizeHint();
  // Lead plus trail is twice the shadow radius, as the offset cancels out. layoutRows takes both
  // off again to get the bubble's height.
  return QSizeF(content.width() + 2 * Style::kToastPaddingX + kShadowLead + kShadowTrail,
                content.height() + 2 * Style::kToastPaddingY + kShadowLead + kShadowTrail)
      .toSize();
}

QRectF ToastsView::ItemView::bubbleRect() const {
  return QRectF(rect()).adjusted(kShadowLead, kShadowLead, -kShadowTrail, -kShadowTrail);
}

void ToastsView::ItemView::setRowOpacity(qreal opacity) {
  rowOpacity_ = opacity;
  applyOpacity();
}

void ToastsView::ItemView::setPresence(qreal presence) {
  presence_ = presence;
  applyOpacity();
}

// Only the opacity is clamped; presence_ keeps the raw value, so a presence of 1.05 shows like 1.
void ToastsView::ItemView::applyOpacity() { effect_->setOpacity(rowOpacity_ * std::clamp<qreal>(presence_, 0, 1)); }

void ToastsView::ItemView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF bubble = bubbleRect();
  const qreal scale = devicePixelRatioF();
  const QImage shadow = shadowImage(bubble.size(), scale);
  painter.save();
  // For the shadow alone; the restore below brings back full strength for the bubble painted over
  // it.
  painter.setOpacity(Style::kToastShadowOpacity);
  const qreal pad = Style::kToastShadowRadius * 2;
  // The image holds its bubble one pad in from the corner, so it starts a pad earlier, moved by
  // the offset. With radius 10 and offset 4 the bubble is at 6 and the image at 6 + 4 - 20 = -10,
  // which puts the shadow's shape at 10.
  painter.drawImage(bubble.topLeft() + QPointF(Style::kToastShadowOffset - pad, Style::kToastShadowOffset - pad),
                    shadow);
  painter.restore();
  painter.fillPath(continuousRoundedRect(bubble, Style::kToastCornerRadius), bubbleScheme().background.qColor());
  QColor border = Color::gray32().qColor();
  border.setAlphaF(Style::kToastBorderOpacity);
  strokeInside(painter, bubble, Style::kToastCornerRadius, Style::kToastBorderWidth, border);
}

void ToastsView::ItemView::mousePressEvent(QMouseEvent* event) {
  // Beside the bubble, the stack decides: another bubble, or what lies
  // beneath.
  if (!continuousRoundedRect(bubbleRect(), Style::kToastCornerRadius).contains(event->position())) {
    // An ignored press goes on to the parent, whose mousePressEvent tests the other rows.
    event->ignore();
    return;
  }
  event->accept();
  store_.send(ToastsFeature::toastTapped{id_});
}

// ToastsView ------------------------------------------------------------------

ToastsView::ToastsView(View store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ToastsView");
  setAttribute(Qt::WA_NoSystemBackground);
  // Until layoutRows finds a bubble to show, the empty stack must not take clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(Style::toastFont());
  bindings_.observe(store_, this, [](const ToastsFeature::State& s) { return s; },
                    [](ToastsView* view, const ToastsFeature::State& state) { view->apply(state); });
  task_ = attachTask(this, store_, ToastsFeature::Action{ToastsFeature::task{}});
}

std::vector<ToastsView::ItemView*> ToastsView::rows() const {
  // Newest on top.
  return {rows_.rbegin(), rows_.rend()};
}

void ToastsView::apply(const ToastsFeature::State& state) {
  std::vector<ItemView*> kept;
  for (ItemView* row : rows_) {
    if (state.stack.contains(row->id())) {
      kept.push_back(row);
    } else {
      // A leaving row is not carried over into the new rows_, so later layouts and hit tests pass
      // it by. Should its id come back during the fade, a new row is made.
      leave(row);
    }
  }
  std::vector<ItemView*> ordered;
  // The state's order decides, not the old order of the rows.
  for (const ToastItem& item : state.stack) {
    auto found = std::find_if(kept.begin(), kept.end(), [&](ItemView* row) { return row->id() == item.id; });
    if (found != kept.end()) {
      // Replaced in place: the same row, its content changed at once.
      (*found)->setItem(item);
      ordered.push_back(*found);
      continue;
    }
    auto* row = new ItemView(item, store_, this);
    // Before show, so that the bubble does not flash at full strength.
    row->setPresence(0);
    row->show();
    ordered.push_back(row);
    animate(row, 0, 1);
  }
  rows_ = std::move(ordered);
  // With three toasts and lastID naming the third, that one is full and the other two are dimmed;
  // if no row matches, all are dimmed.
  for (ItemView* row : rows_)
    row->setRowOpacity(state.lastID == row->id() ? 1.0 : Style::kToastDimmedOpacity);
  // Last, because it needs the new rows_ and the sizes of any changed content.
  layoutRows();
}

void ToastsView::leave(ItemView* row) {
  // Out of the stack at once; it fades where it stood, then goes.
  row->setAttribute(Qt::WA_TransparentForMouseEvents);
  QPointer<ItemView> guard(row);
  // A tap may lead here while the row's own press handler is still running, so the row is deleted
  // later from the event loop, not at once.
  animate(row, row->presence(), 0, [guard] {
    if (guard) guard->deleteLater();
  });
}

void ToastsView::animate(ItemView* row, qreal from, qreal to, std::function<void()> done) {
  // Without animation the end state and the callback come at once, before this returns.
  if (!animationsEnabled()) {
    row->setPresence(to);
    if (done) done();
    return;
  }
  // Owned by the row, so it cannot outlive the widget it drives.
  auto* animation = new QVariantAnimation(row);
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(toastAnimationMilliseconds());
  animation->setEasingCurve(toastAnimationCurve());
  const int baseY = row->y();
  QObject::connect(animation, &QVariantAnimation::valueChanged, row, [this, row, to, baseY](const QVariant& value) {
    const qreal presence = value.toReal();
    row->setPresence(presence);
    // Coming in it drops into place; leaving it sinks from where it stood.
    if (to == 0) {
      // At presence 0.25 the row stands three quarters of the offset from baseY. It moves by
      // itself here, since layoutRows no longer knows it.
      row->move(row->x(), baseY + int(std::round((1 - presence) * Style::kToastTransitionOffsetY)));
    } else {
      // layoutRows reads the row's presence to work out its entering offset.
      layoutRows();
    }
  });
  if (done) QObject::connect(animation, &QVariantAnimation::finished, row, std::move(done));
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ToastsView::layoutRows() {
  QRegion region;
  // The top of the next bubble, not of its widget, which starts one shadow margin higher.
  qreal bubbleTop = 0;
  for (ItemView* row : rows()) {
    const QSize size = row->sizeHint();
    // Centres the bubble, not the widget, whose right margin is wider. With margins 6 and 14, a
    // row of 120 in a stack of 200 gets x = 40 + 4 = 44, and its bubble runs from 50 to 150.
    const int x = int(std::round((width() - size.width()) / 2.0 + (kShadowTrail - kShadowLead) / 2));
    const int y = int(std::round(bubbleTop - kShadowLead));
    // Clamped so that a presence above 1 leaves the row at its final place.
    const qreal entering = (1 - std::clamp<qreal>(row->presence(), 0, 1)) * Style::kToastTransitionOffsetY;
    row->setGeometry(x, y + int(std::round(entering)), size.width(), size.height());
    region += row->geometry();
    // Steps by the bubble's height plus the gap, so neighbouring widgets overlap by their shadow
    // margins.
    bubbleTop += size.height() - kShadowLead - kShadowTrail + Style::kToastSpacing;
  }
  // Only where bubbles are does the stack take the mouse.
  setAttribute(Qt::WA_TransparentForMouseEvents, region.isEmpty());
  if (region.isEmpty()) {
    clearMask();
  } else {
    setMask(region);
  }
}

void ToastsView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutRows();
}

void ToastsView::forward(QEvent* event, const QPointF& position) {
  // Moves and the release reuse the target chosen at the press, so a drag stays with one widget.
  // If that widget is gone, the pointer is null and they are dropped.
  QWidget* target = forwardTarget_;
  if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
      event->type() == QEvent::Wheel) {
    // The widget beneath: the one found with this stack out of the way.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    QWidget* top = parentWidget() ? parentWidget() : window();
    // childAt passes over widgets that are transparent to the mouse, and so over the stack and its
    // rows.
    target = top->childAt(mapTo(top, position.toPoint()));
    if (!target) target = top;
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    forwardTarget_ = target;
  }
  // The stack as its own target marks a press that dismissed a toast: the rest of that click must
  // not reach the content.
  if (!target || target == this) return;
  // Through the window both share: the stack is not an ancestor of the
  // widget beneath, which `mapFrom` requires.
  const QPointF local = target->mapFrom(window(), mapTo(window(), position));
  if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
    // A copy is needed because the position must be in the target's coordinates. sendEvent returns
    // after delivery, so it can live on the stack.
    QMouseEvent copy(mouse->type(), local, target->mapToGlobal(local), mouse->button(), mouse->buttons(),
                     mouse->modifiers(), mouse->pointingDevice());
    QApplication::sendEvent(target, &copy);
  } else if (auto* wheel = dynamic_cast<QWheelEvent*>(event)) {
    QWheelEvent copy(local, target->mapToGlobal(local), wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                     wheel->modifiers(), wheel->phase(), wheel->inverted(), Qt::MouseEventNotSynthesized, wheel->pointingDevice());
    QApplication::sendEvent(target, &copy);
  }
  if (event->type() == QEvent::MouseButtonRelease) forwardTarget_ = nullptr;
}

void ToastsView::mousePressEvent(QMouseEvent* event) {
  // A press a row passed on: in another row's bubble it dismisses that one
  // (rows overlap by their shadows), else it belongs beneath.
  for (ItemView* row : rows()) {
    const QPointF local = row->mapFrom(this, event->position());
    if (continuousRoundedRect(row->bubbleRect(), Style::kToastCornerRadius).contains(local)) {
      store_.send(ToastsFeature::toastTapped{row->id()});
      // Makes forward swallow the moves and the release that follow.
      forwardTarget_ = this;
      return;
    }
  }
  forward(event, event->position());
}

void ToastsView::mouseMoveEvent(QMouseEvent* event) { forward(event, event->position()); }
void ToastsView::mouseReleaseEvent(QMouseEvent* event) { forward(event, event->position()); }
// Rows do not override this, and QWidget's default calls their mousePressEvent, so a double-click
// on a row's own bubble is taken there.
void ToastsView::mouseDoubleClickEvent(QMouseEvent* event) { forward(event, event->position()); }
void ToastsView::wheelEvent(QWheelEvent* event) { forward(event, event->position()); }

}  // namespace pelora
