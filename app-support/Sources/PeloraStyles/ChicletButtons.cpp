/*
 * Draws the chiclet buttons and the labels, plates and group opacity they share. A paint event
 * picks up the hover, press and enabled state, then hands a drawing callback to paintGroup(),
 * which runs it directly or through an offscreen layer when the button is dimmed. Inside the
 * callback the plate, where there is one, goes down first and the label on top. The 32×30 buttons
 * leave this to a style primitive that needs only a painter and an origin, while the text, bare
 * and mode buttons paint themselves.
 */
#include "PeloraStyles/ChicletButtons.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"

namespace pelora {

QColor ChicletButtonBackgroundStyle(ChicletButtonStyle style, bool isHover) {
  switch (style) {
    case ChicletButtonStyle::tinted: return isHover ? Color::accentGreenBright() : Color::accentGreen();
    case ChicletButtonStyle::primary: return isHover ? Color::gray90() : Color::gray85();
    case ChicletButtonStyle::secondary: return isHover ? Color::gray67() : Color::gray74();
  }
  // Reached only by a value outside the enumerators; it gives the primary plate at rest.
  return Color::gray85();
}

QColor ChicletButtonForegroundStyle(ChicletButtonStyle) { return Color::gray08(); }

QSizeF ChicletLabel::size(const QFont& font) const {
  // A symbol or an icon takes precedence over text, in the same order as in paint(), so the
  // measured size belongs to what is drawn.
  if (symbol || !icon.isNull()) return symbolSize(font);
  const QFontMetricsF metrics(font);
  return {metrics.horizontalAdvance(text), metrics.height()};
}

void ChicletLabel::paint(QPainter& painter, const QRectF& box, const QFont& font, const QColor& color) const {
  if (symbol) {
    QRectF symbolBox(QPointF(), symbolSize(font));
    symbolBox.moveCenter(box.center());
    paintSymbol(painter, *symbol, symbolBox, color, font.weight());
    return;
  }
  if (!icon.isNull()) {
    QRectF iconBox(QPointF(), symbolSize(font));
    iconBox.moveCenter(box.center());
    // The pixmap is requested at the device's pixel ratio to stay sharp: at ratio 2, a 16×16 box
    // asks for 32×32 pixels, which drawImage() fits back into the box.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    QImage tinted = icon.pixmap(iconBox.size().toSize(), ratio).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    QPainter tint(&tinted);
    // SourceIn keeps the icon's alpha and swaps its colours for the label's: with an opaque
    // colour, a half covered pixel becomes that colour at half strength and a clear pixel stays
    // clear.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(tinted.rect(), color);
    tint.end();
    painter.drawImage(iconBox, tinted);
    return;
  }
  painter.save();
  painter.setFont(font);
  painter.setPen(color);
  painter.drawText(box, Qt::AlignCenter, text);
  painter.restore();
}

// At full opacity the callback draws straight onto the target; at zero or below, or with empty
// bounds while dimmed, it is not called at all. It should therefore do nothing but paint, and set
// its own font, pen and brush, since only the render hints are carried over to the layer's
// painter.
void paintGroup(QPainter& painter, const QRectF& bounds, qreal opacity, const std::function<void(QPainter&)>& draw) {
  if (opacity >= 1) {
    draw(painter);
    return;
  }
  if (opacity <= 0 || bounds.isEmpty()) return;
  const qreal scale = displayScale(painter);
  // The layer is sized in device pixels but drawn in logical units: at scale 2, a 32×30 group gets
  // 64×60 pixels. Setting the ratio before painting is what makes the two agree.
  QImage layer((bounds.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  layer.setDevicePixelRatio(scale);
  layer.fill(Qt::transparent);
  {
    QPainter p(&layer);
    p.setRenderHints(painter.renderHints());
    // Maps the top left of the bounds to the layer's origin, so the callback uses the same
    // coordinates with or without a layer.
    p.translate(-bounds.topLeft());
    draw(p);
  }
  painter.save();
  // Multiplying keeps an opacity the caller has already set: 0.5 outside and 0.4 here give 0.2.
  painter.setOpacity(painter.opacity() * opacity);
  painter.drawImage(bounds.topLeft(), layer);
  painter.restore();
}

namespace {
// Scales around a fixed point: with the centre at x = 50 and scale 0.98, x = 0 moves to 1 and x =
// 50 stays. The transform is left on the painter, so whatever is drawn afterwards is scaled too.
void scaleAbout(QPainter& painter, const QPointF& centre, qreal scale) {
  if (scale == 1) return;
  painter.translate(centre);
  painter.scale(scale, scale);
  painter.translate(-centre);
}
}  // namespace

void ChicletToolsButtonStylePrimitive::paint(QPainter& painter, const QPointF& origin) const {
  const QRectF frame(origin, QSizeF(width, 30));
  paintGroup(painter, frame, isEnabled ? 1.0 : 0.4, [&](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // A full press insets the plate by 0.5 on each side, from 32×30 to 31×29. The label is centred
    // in the whole frame and does not shrink with it.
    const QRectF plate = frame.adjusted(pressInset, pressInset, -pressInset, -pressInset);
    p.fillPath(continuousRoundedRect(plate, 6), ChicletButtonBackgroundStyle(style, isHover));
    if (style == ChicletButtonStyle::primary)
      strokeInside(p, plate, 6, 1, ChicletButtonBackgroundStyle(ChicletButtonStyle::secondary, false));
    label.paint(p, frame, systemFont(14, QFont::DemiBold), ChicletButtonForegroundStyle(style));
  });
}

ChicletToolsButton::ChicletToolsButton(std::function<void()> action, ChicletLabel label, QWidget* parent)
    : ChicletToolsButton(ChicletButtonStyle::primary, std::move(action), std::move(label), parent) {}

ChicletToolsButton::ChicletToolsButton(ChicletButtonStyle style, std::function<void()> action, ChicletLabel label,
                                       QWidget* parent)
    : HoverButton(parent), style_(style), label_(std::move(label)), spring_(this) {
  setFixedSize(32, 30);
  setAction(std::move(action));
}

void ChicletToolsButton::setLabel(ChicletLabel label) {
  label_ = std::move(label);
  update();
}

void ChicletToolsButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The values follow the primitive's field order. Neighbours of the same type, such as the inset
  // and the width or the two flags, would swap without a compile error if the fields were
  // reordered.
  ChicletToolsButtonStylePrimitive{style_, pressInset(), 32, label_, isHover(), isEnabled()}.paint(painter, {0, 0});
}

ChicletToolsResetButton::ChicletToolsResetButton(std::function<void()> action, QWidget* parent)
    : ChicletToolsButton(ChicletButtonStyle::primary, std::move(action), Symbol::arrowCounterclockwise, parent) {}
ChicletToolsCancelButton::ChicletToolsCancelButton(std::function<void()> action, QWidget* parent)
    : ChicletToolsButton(ChicletButtonStyle::secondary, std::move(action), Symbol::xmark, parent) {}
ChicletToolsConfirmButton::ChicletToolsConfirmButton(std::function<void()> action, QWidget* parent)
    : ChicletToolsButton(ChicletButtonStyle::tinted, std::move(action), Symbol::checkmark, parent) {}

ChicletTextButton::ChicletTextButton(std::function<void()> action, const QString& text, QWidget* parent)
    : HoverButton(parent), spring_(this) {
  setText(text);
  setFont(systemFont(12, QFont::Medium));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAction(std::move(action));
}

QSize ChicletTextButton::sizeHint() const {
  // Rounds up so that a fraction of a pixel does not cut into the text: an advance of 41.2 gives
  // 42 + 20 = 62. The 20 must match the 10 pixels per side taken off when painting.
  return {int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 20, 30};
}

void ChicletTextButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  // Applied before the group, so plate and text shrink together: at 0.98 a 100 pixel plate is
  // drawn 98 wide.
  scaleAbout(painter, frame.center(), pressScale());
  paintGroup(painter, frame, isEnabled() ? 1.0 : disabledOpacity(), [&](QPainter& p) {
    p.fillPath(continuousRoundedRect(frame, 6), background(isHover()));
    p.setFont(font());
    p.setPen(foreground(isHover()));
    p.drawText(frame.adjusted(10, 0, -10, 0), Qt::AlignCenter, text());
  });
}

ChicletToolsTextConfirmationButton::ChicletToolsTextConfirmationButton(std::function<void()> action,
                                                                       const QString& text, QWidget* parent)
    : ChicletTextButton(std::move(action), text, parent) {}
QColor ChicletToolsTextConfirmationButton::ForegroundStyle(bool isHover) {
  return Color::white(isHover ? 1.0 : 0.95);
}
QColor ChicletToolsTextConfirmationButton::BackgroundStyle(bool isHover) {
  return isHover ? QColor(Color::white(0.28)) : QColor(Color::gray32());
}

ChicletToolsTextCancellationButton::ChicletToolsTextCancellationButton(std::function<void()> action,
                                                                       const QString& text, QWidget* parent)
    : ChicletTextButton(std::move(action), text, parent) {}
QColor ChicletToolsTextCancellationButton::ForegroundStyle(bool isHover) {
  // The argument of white() is a gray level, not an opacity, so 0.0 is black.
  return isHover ? QColor(Color::white(0.0)) : QColor(Color::gray08());
}
QColor ChicletToolsTextCancellationButton::BackgroundStyle(bool isHover) {
  return isHover ? QColor(Color::white(0.72)) : QColor(Color::gray74());
}

namespace {
// One font serves both measuring and painting of the bare and mode buttons, so the height hint
// fits what is drawn. It is created on the first call.
const QFont& iconFont() {
  static const QFont font = systemFont(14, QFont::DemiBold);
  return font;
}
}  // namespace

ChicletToolsBareButton::ChicletToolsBareButton(std::function<void()> action, ChicletLabel label, QWidget* parent)
    : HoverButton(parent), label_(std::move(label)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAction(std::move(action));
}

QSize ChicletToolsBareButton::sizeHint() const {
  // Only the height follows the label; a long text does not widen the button.
  return {31, int(std::ceil(label_.size(iconFont()).height()))};
}

qreal ChicletToolsBareButton::opacity() const { return isEnabled() || isHover() ? 1.0 : 0.5; }

void ChicletToolsBareButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  scaleAbout(painter, frame.center(), isDown() ? 0.95 : 1.0);
  // Looked up at each paint rather than stored, so a repaint picks up the surroundings as they are
  // then.
  const QColor foreground = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  paintGroup(painter, frame, opacity(), [&](QPainter& p) { label_.paint(p, frame, iconFont(), foreground); });
}

ChicletToolsModeButton::ChicletToolsModeButton(bool isActive, std::function<void()> action, ChicletLabel label,
                                               QWidget* parent)
    : HoverButton(parent), isActive_(isActive), label_(std::move(label)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  canvasForegroundStyles(this);
  setAction(std::move(action));
}

void ChicletToolsModeButton::setActive(bool isActive) {
  if (isActive_ == isActive) return;
  isActive_ = isActive;
  update();
}

QSize ChicletToolsModeButton::sizeHint() const {
  return {34, int(std::ceil(label_.size(iconFont()).height()))};
}

qreal ChicletToolsModeButton::opacity() const {
  // Being enabled is required for either reason to count, so a disabled button takes 0.5 here even
  // when active, and the second factor brings it to 0.5 × 0.4 = 0.2.
  const qreal first = isEnabled() && (isActive_ || isHover()) ? 1.0 : 0.5;
  return first * (isEnabled() ? 1.0 : 0.4);
}

void ChicletToolsModeButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  scaleAbout(painter, frame.center(), isDown() ? 0.95 : 1.0);
  const QColor foreground = styleEnvironment(this).foreground(HierarchicalLevel::primary);
  paintGroup(painter, frame, opacity(), [&](QPainter& p) { label_.paint(p, frame, iconFont(), foreground); });
}

}  // namespace pelora
