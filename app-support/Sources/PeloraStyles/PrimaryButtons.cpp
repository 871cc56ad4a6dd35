/*
 * Sizes and paints the kit's primary buttons and the shortcut captions they show at their trailing
 * edge. A caption is built once from a shortcut by one of two builder functions, then measured by
 * size() and drawn by paint(), whether it stands alone in a small widget or sits inside a button.
 * Each button's sizeHint and paintEvent spell out the same paddings and fonts separately, so the
 * two must change together. Hover, pressed and enabled states are read afresh on each paint and
 * decide colour and opacity.
 */
#include "PeloraStyles/PrimaryButtons.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "PeloraStyles/ChicletButtons.h"
#include "PeloraStyles/Palette.h"

namespace pelora {

namespace {
// Spacing between a label and a trailing icon in a horizontal stack.
constexpr qreal kStackSpacing = 8;

// Rounds up so nothing is clipped, but first takes off a sliver so that floating-point noise such
// as 30.0000000001 gives 30 and not 31.
QSize ceilSize(const QSizeF& size) { return {int(std::ceil(size.width() - 1e-9)), int(std::ceil(size.height() - 1e-9))}; }

}  // namespace

// The gap counts only when there are modifiers: 30 of modifiers, spacing 3 and a key 8 wide make
// 41, while the key alone makes 8. A key symbol takes precedence over key text.
QSizeF ShortcutCaption::size() const {
  const QFontMetricsF mods(modifierFont), keys(keyFont);
  const qreal modsWidth = modifiers.isEmpty() ? 0 : mods.horizontalAdvance(modifiers);
  const QSizeF keySize = keySymbol ? symbolSize(keyFont) : QSizeF(keys.horizontalAdvance(key), keys.height());
  const qreal gap = modifiers.isEmpty() ? 0 : spacing;
  return {modsWidth + gap + keySize.width(), std::max(modifiers.isEmpty() ? 0 : mods.height(), keySize.height())};
}

// Draws from the box's left edge and centres only vertically, so a caller that wants the caption
// at the right passes a box exactly as wide as size().
void ShortcutCaption::paint(QPainter& painter, const QRectF& box, const QColor& color) const {
  const QFontMetricsF mods(modifierFont), keys(keyFont);
  const QSizeF total = size();
  qreal x = box.left();
  // One baseline for both texts, the whole caption centred vertically.
  const qreal top = box.top() + (box.height() - total.height()) / 2;
  // The larger ascent sets the shared baseline, so the taller text still starts at the top of the
  // caption. A symbol has no baseline and is left out.
  const qreal ascent = std::max(modifiers.isEmpty() ? 0 : mods.ascent(), keySymbol ? 0 : keys.ascent());
  const qreal baseline = baselineAligned ? top + ascent : 0;
  painter.save();
  painter.setPen(color);
  if (!modifiers.isEmpty()) {
    painter.setFont(modifierFont);
    // Without a shared baseline each text is centred by itself: with the centre at 15, ascent 10
    // and descent 3, the baseline is 18.5 and the text spans 8.5 to 21.5.
    const qreal y = baselineAligned ? baseline : box.center().y() + (mods.ascent() - mods.descent()) / 2;
    painter.drawText(QPointF(x, y), modifiers);
    x += mods.horizontalAdvance(modifiers) + spacing;
  }
  if (keySymbol) {
    const QSizeF s = symbolSize(keyFont);
    paintSymbol(painter, *keySymbol, QRectF(QPointF(x, box.center().y() - s.height() / 2), s), color,
                keyFont.weight());
  } else {
    painter.setFont(keyFont);
    const qreal y = baselineAligned ? baseline : box.center().y() + (keys.ascent() - keys.descent()) / 2;
    painter.drawText(QPointF(x, y), key);
  }
  painter.restore();
}

// Takes the key text as given, without changing its case. Only Control and Shift are spelled out,
// Control first; primaryActionShortcutCaption puts Shift first.
ShortcutCaption primaryBrightShortcutCaption(const QString& shortcut, Qt::KeyboardModifiers modifiers) {
  ShortcutCaption caption;
  if (modifiers & Qt::ControlModifier) caption.modifiers += "Ctrl+";
  if (modifiers & Qt::ShiftModifier) caption.modifiers += "Shift+";
  caption.key = shortcut;
  caption.modifierFont = systemFont(11, QFont::Normal);
  caption.keyFont = systemFont(12, QFont::Medium);
  caption.spacing = 3;
  caption.baselineAligned = true;
  return caption;
}

PrimaryBrightShortcut::PrimaryBrightShortcut(QString shortcut, Qt::KeyboardModifiers modifiers, QWidget* parent)
    : QWidget(parent), caption_(primaryBrightShortcutCaption(shortcut, modifiers)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrimaryBrightShortcut::sizeHint() const { return ceilSize(caption_.size()); }

void PrimaryBrightShortcut::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  caption_.paint(painter, rect(), styleEnvironment(this).foreground(HierarchicalLevel::primary));
}

PrimaryBrightButton::PrimaryBrightButton(const QString& title, PrimaryBrightButtonStyle style,
                                         std::function<void()> action, QWidget* parent)
    : HoverButton(parent), style_(std::move(style)) {
  setText(title);
  // From here on, a set caption_ is what marks the icon as a shortcut; iconSize and paintIcon test
  // it before they look at the variant for a symbol name.
  if (const auto* shortcut = std::get_if<PrimaryBrightButtonStyle::ShortcutIcon>(&style_.icon))
    caption_ = primaryBrightShortcutCaption(shortcut->shortcut, shortcut->modifiers);
  // With a maximum width the button may shrink or grow in a layout up to that limit; without one
  // it stays at its hint. The limit is floored here and in sizeHint alike, so 120.7 gives 120 in
  // both.
  if (style_.maxWidth) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMaximumWidth(int(std::floor(*style_.maxWidth)));
  } else {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  }
  setAction(std::move(action));
}

QFont PrimaryBrightButton::labelFont() const {
  return systemFont(12, style_.style == PrimaryBrightStyle::solid ? QFont::Medium : QFont::Normal);
}

// A named icon gets the symbol box of the label font even when the picture later comes from the
// icon theme. No icon gives an empty size.
QSizeF PrimaryBrightButton::iconSize() const {
  if (caption_) return caption_->size();
  if (std::holds_alternative<QString>(style_.icon)) return symbolSize(labelFont());
  return {};
}

QSize PrimaryBrightButton::sizeHint() const {
  const QFontMetricsF metrics(labelFont());
  // The minimum width includes the 20 of side padding but not the icon: with minWidth 100 and text
  // 50 wide the label takes 80 and the button 100, and an icon 16 wide raises that to 124.
  const qreal labelWidth = std::max(metrics.horizontalAdvance(text()), style_.minWidth - 20);
  qreal width = labelWidth + 20, height = metrics.height();
  if (style_.hasIcon()) {
    const QSizeF icon = iconSize();
    width += kStackSpacing + icon.width();
    height = std::max(height, icon.height());
  }
  QSize size = ceilSize({width, height + 14});
  if (style_.maxWidth) size.setWidth(std::min(size.width(), int(std::floor(*style_.maxWidth))));
  return size;
}

// The rectangle is exactly as wide as the text, so paintEvent can align left in both cases. In a
// button 120 wide, text of 60 runs from 30 to 90 without an icon, and from 10 to 70 with one.
QRectF PrimaryBrightButton::labelRect() const {
  const QRectF content = QRectF(rect()).adjusted(10, 7, -10, -7);
  const qreal textWidth = QFontMetricsF(labelFont()).horizontalAdvance(text());
  if (!style_.hasIcon()) {
    // The label's frame is centred, and the text centred in it.
    QRectF r(0, content.top(), textWidth, content.height());
    r.moveCenter(content.center());
    return r;
  }
  // Leading: the text at the start of its frame.
  return {content.left(), content.top(), textWidth, content.height()};
}

// Call only when the style has an icon: with no caption, std::get throws unless the variant holds
// a symbol name.
void PrimaryBrightButton::paintIcon(QPainter& painter, const QRectF& box, const QColor& color) const {
  if (caption_) {
    caption_->paint(painter, box, color);
    return;
  }
  const QString& name = std::get<QString>(style_.icon);
  if (auto symbol = symbolNamed(name.toStdString())) {
    paintSymbol(painter, *symbol, box, color, labelFont().weight());
    return;
  }
  // Symbols the kit does not draw come from the icon theme, in its colours.
  QIcon::fromTheme(name).paint(&painter, box.toRect());
}

void PrimaryBrightButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  const bool bordered = style_.style == PrimaryBrightStyle::bordered;
  const QColor green = isHover() ? Color::accentGreenBright() : Color::accentGreen();
  const QColor foreground = bordered ? green : QColor(Color::gray13());
  // The bordered look hands its fade to paintGroup, for outline, text and icon together. The solid
  // look passes 1 and puts the same factors into the fill's alpha, so its title keeps full
  // strength when pressed or disabled.
  qreal groupOpacity = 1;
  if (bordered) groupOpacity = (isDown() ? 0.7 : 1.0) * (isEnabled() ? 1.0 : 0.55);
  paintGroup(painter, frame, groupOpacity, [&](QPainter& p) {
    if (bordered) {
      // Two thirds of a unit is 2 device pixels at scale 3 and about 1.33 at scale 2; at scale 1
      // the line stays a full pixel.
      strokeInside(p, frame, 4, displayScale(p) > 1 ? 2.0 / 3.0 : 1.0, green);
    } else {
      QColor fill = green;
      fill.setAlphaF(float((isEnabled() ? 1.0 : 0.55) * (isDown() ? 0.7 : 1.0)));
      p.fillPath(continuousRoundedRect(frame, 4), fill);
    }
    p.setFont(labelFont());
    p.setPen(foreground);
    p.drawText(labelRect(), Qt::AlignVCenter | Qt::AlignLeft, text());
    if (style_.hasIcon()) {
      const QSizeF icon = iconSize();
      const QRectF content = frame.adjusted(10, 7, -10, -7);
      paintIcon(p, QRectF(content.right() - icon.width(), content.center().y() - icon.height() / 2, icon.width(),
                          icon.height()),
                foreground);
    }
  });
}

PrimaryBrightSolidButton::PrimaryBrightSolidButton(const QString& title, std::function<void()> action,
                                                   QWidget* parent)
    : HoverButton(parent) {
  setText(title);
  setFont(systemFont(12, QFont::DemiBold));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAction(std::move(action));
}

// The 20 and 18 are twice the 10 and 9 that paintEvent takes off each side.
QSize PrimaryBrightSolidButton::sizeHint() const {
  const QFontMetricsF metrics(font());
  return ceilSize({metrics.horizontalAdvance(text()) + 20, metrics.height() + 18});
}

void PrimaryBrightSolidButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = rect();
  QColor fill = isHover() ? Color::accentGreenBright() : Color::accentGreen();
  // Disabled and pressed multiply, so the fill alone fades, to 0.7 when pressed and 0.4 when
  // disabled; the title is drawn opaque.
  fill.setAlphaF(float((isEnabled() ? 1.0 : 0.4) * (isDown() ? 0.7 : 1.0)));
  painter.fillPath(continuousRoundedRect(frame, 4), fill);
  painter.setPen(QColor(Color::gray08()));
  // The painter starts with the widget's font, set in the constructor and also measured by
  // sizeHint, so no font is set here.
  painter.drawText(frame.adjusted(10, 9, -10, -9), Qt::AlignCenter, text());
}

ShortcutCaption primaryActionShortcutCaption(const QKeySequence& shortcut) {
  ShortcutCaption caption;
  caption.modifierFont = systemFont(11, QFont::Normal);
  caption.spacing = 2;
  caption.baselineAligned = false;
  // An empty sequence has no first key to read; the caption returned has neither modifiers nor
  // key.
  if (shortcut.isEmpty()) return caption;
  // Only the first combination of a multi-step shortcut is shown.
  const QKeyCombination combination = shortcut[0];
  const Qt::KeyboardModifiers modifiers = combination.keyboardModifiers();
  if (modifiers & Qt::ShiftModifier) caption.modifiers += "Shift+";
  if (modifiers & Qt::ControlModifier) caption.modifiers += "Ctrl+";
  const Qt::Key key = combination.key();
  // Both keys show the same symbol, and the key text stays empty because size and paint check the
  // symbol first.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    caption.keySymbol = Symbol::returnKey;
    caption.keyFont = systemFont(11, QFont::Medium);
  } else {
    // Formats the bare key, so the modifiers collected above do not appear twice: Ctrl+Shift+K
    // yields the modifiers "Shift+Ctrl+" and the key "K".
    caption.key = QKeySequence(key).toString(QKeySequence::NativeText).toUpper();
    caption.keyFont = systemFont(12, QFont::Medium);
  }
  return caption;
}

PrimaryActionButtonShortcut::PrimaryActionButtonShortcut(const QKeySequence& shortcut, QWidget* parent)
    : QWidget(parent), caption_(primaryActionShortcutCaption(shortcut)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PrimaryActionButtonShortcut::sizeHint() const { return ceilSize(caption_.size()); }

void PrimaryActionButtonShortcut::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  caption_.paint(painter, rect(), styleEnvironment(this).foreground(HierarchicalLevel::primary));
}

PrimaryActionButton::PrimaryActionButton(const QString& title, std::optional<QKeySequence> shortcut,
                                         std::function<void()> action, QWidget* parent)
    : HoverButton(parent) {
  setText(title);
  // A missing shortcut and an empty one are treated alike: hint_ stays unset, and neither sizeHint
  // nor paintEvent makes room for it.
  if (shortcut && !shortcut->isEmpty()) hint_ = primaryActionShortcutCaption(*shortcut);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAction(std::move(action));
}

QSize PrimaryActionButton::sizeHint() const {
  const QFontMetricsF metrics(systemFont(12));
  qreal width = metrics.horizontalAdvance(text()) + 20, height = metrics.height();
  if (hint_) {
    width += 5 + hint_->size().width();
    height = std::max(height, hint_->size().height());
  }
  return ceilSize({width, std::max<qreal>(30, height + 10)});
}

// The Expanding policy lets a layout shrink the button below sizeHint; the equal minimum stops it
// before the title runs into the hint.
QSize PrimaryActionButton::minimumSizeHint() const { return sizeHint(); }

void PrimaryActionButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StyleEnvironment env = styleEnvironment(this);
  const QRectF frame = rect();
  // Disabled is tested first, so hovering cannot lighten a disabled button. This gray becomes the
  // fill in the filled style and the outline in the other.
  const QColor lookGray = !isEnabled() ? Color::gray32() : isHover() ? Color::gray90() : Color::gray85();
  QColor foreground;
  if (env.primaryActionButtonStyle == PrimaryActionButtonStyle::filled) {
    foreground = Color::gray08();
    QColor fill = lookGray;
    fill.setAlphaF(isDown() ? 0.8f : 1.0f);
    painter.fillPath(continuousRoundedRect(frame, 6), fill);
  } else {
    foreground = env.foreground(isEnabled() ? HierarchicalLevel::primary : HierarchicalLevel::secondary);
    QColor outline = lookGray;
    outline.setAlphaF(isDown() ? 0.6f : 0.5f);
    strokeInside(painter, frame, 6, hairline(painter), outline);
    // The wash covers the whole frame and is painted over the outline, so it slightly lightens the
    // line as well. It doubles from 0.03 to 0.06 on hover, for an enabled button only.
    QColor wash = Color::gray100();
    wash.setAlphaF(isEnabled() && isHover() ? 0.06f : 0.03f);
    painter.fillPath(continuousRoundedRect(frame, 6), wash);
  }
  const QRectF content = frame.adjusted(10, 5, -10, -5);
  painter.setFont(systemFont(12));
  painter.setPen(foreground);
  painter.drawText(content, Qt::AlignVCenter | Qt::AlignLeft, text());
  if (hint_) {
    const QSizeF size = hint_->size();
    // The save and restore confine the reduced opacity to the hint. Its box spans the full content
    // height, and the caption centres itself within that.
    painter.save();
    painter.setOpacity(hintOpacity());
    hint_->paint(painter, QRectF(content.right() - size.width(), content.top(), size.width(), content.height()),
                 foreground);
    painter.restore();
  }
}

}  // namespace pelora
