/*
 * Turns pipeline choices into titles and notes, and draws small controls for the rows: a picker
 * button, icons and key caps. The free functions decide the wording, and the labels take it when
 * they are constructed. KeyCap does the measuring and painting for three subclasses, which differ
 * in the content they hand it and in whether a modifier goes with it. NextPrevIconLabel also
 * renews its content when it is polished, gets a new parent or the keyboard layout changes.
 */
#include "DetailEditorFeature/LayerTitles.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "AppCommand/AppShortcut.h"
#include "DetailEditorFeature/ChickletRows.h"
#include "DetailEditorFeature/DetailEditorStyle.h"
#include "DetailEditorFeature/PanelSymbols.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Fonts.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace style = detail_editor_style;

namespace {
QString tr(const char* key) { return QCoreApplication::translate("DetailEditor", key); }
}  // namespace

QString inputLayerTitleText(const PipelineInputType& input) {
  // An open domain value other than usingCIRAW falls to the second title, so a new enumerator
  // would need its own case here.
  if (auto open = input.asOpenDomain())
    return *open == OpenDomainInputType::usingCIRAW ? tr("RAW: Apple") : tr("RAW: Pelora");
  return tr("JPG Image");
}

QString formationLayerTitleText(const PipelineFormationType& formation) {
  if (auto open = formation.asOpenDomain())
    return *open == OpenDomainFormationType::usingLUT ? tr("Formation: Custom LUT") : tr("Formation: Pelora 2499");
  return tr("Invalid image formation");
}

bool formationLayerTitleWarns(const PipelineInputType& input, const PipelineFormationType& formation) {
  return formation.isOpenDomain() && input.isDisplayDomain();
}

// Does not return an empty text, so the caller decides whether a note is due. The specific notes
// need a display domain input together with an open domain formation: with usingLUT that gives the
// Custom LUT note, while an open domain input gets the general text whatever the formation.
QString formationLayerUnsupportedText(const PipelineInputType& input, const PipelineFormationType& formation) {
  if (input.isDisplayDomain()) {
    if (auto open = formation.asOpenDomain()) {
      return *open == OpenDomainFormationType::usingLUT
                 ? tr("Custom LUT is only supported on RAW images. Default rendering will be used.")
                 : tr("Pelora 2499 is only supported on RAW images. Default rendering will be used.");
    }
  }
  return tr("Invalid image formation");
}

InputLayerTitle::InputLayerTitle(const PipelineInputType& input, QWidget* parent)
    : QLabel(inputLayerTitleText(input), parent) {}

FormationLayerTitle::FormationLayerTitle(const PipelineInputType& input, const PipelineFormationType& formation,
                                         QWidget* parent)
    : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(style::formationTitleSpacing);
  // A font set in points reports a pixel size of -1, and the symbol then gets 12.
  if (formationLayerTitleWarns(input, formation)) {
    // In the row's font and foreground.
    warning_ = new SymbolImage("exclamationmark.triangle.fill", font().pixelSize() > 0 ? font().pixelSize() : 12,
                               QFont::Normal, this);
    row->addWidget(warning_, 0, Qt::AlignVCenter);
  }
  title_ = new QLabel(formationLayerTitleText(formation), this);
  row->addWidget(title_, 0, Qt::AlignVCenter);
}

QString FormationLayerTitle::text() const { return title_->text(); }

FormationLayerUnsupported::FormationLayerUnsupported(const PipelineInputType& input,
                                                     const PipelineFormationType& formation, QWidget* parent)
    : QLabel(formationLayerUnsupportedText(input, formation), parent) {
  setWordWrap(true);
  setFont(systemFont(style::unsupportedNoteFontSize));
  hierarchicalForegroundStyle(this, HierarchicalLevel::secondary);
  // As high as its lines at the width it gets.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// ---------------------------------------------------------------- picker button

PipelinePickerButton::PipelinePickerButton(QWidget* parent) : QToolButton(parent) {
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setFocusPolicy(Qt::NoFocus);
}

QSize PipelinePickerButton::sizeHint() const {
  // A square as high as a line of the hidden "A", padded 2 above and below
  // and 4.5 at the sides.
  const QFontMetricsF line(systemFont(style::pickerLineFontSize, QFont::Medium));
  const double side = std::max(line.height(), line.horizontalAdvance(QStringLiteral("A")));
  return {int(std::ceil(side + 2 * style::pickerHorizontalPadding)),
          int(std::ceil(side + 2 * style::pickerVerticalPadding))};
}

void PipelinePickerButton::enterEvent(QEnterEvent* event) {
  isHover_ = true;
  update();
  QToolButton::enterEvent(event);
}

void PipelinePickerButton::leaveEvent(QEvent* event) {
  isHover_ = false;
  update();
  QToolButton::leaveEvent(event);
}

// Draws everything itself and does not call the base, so a text or icon set on the tool button
// would not appear.
void PipelinePickerButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Set before the drawing starts, so plate and chevron fade together while the button is pressed.
  painter.setOpacity(isDown() ? style::pressedOpacity : 1);
  const QRectF plate(rect());
  QPainterPath shape;
  shape.addRoundedRect(plate, style::pickerCornerRadius, style::pickerCornerRadius);
  painter.fillPath(shape, QColor(Color::gray13()));
  const QFont chevron = systemFont(style::pickerChevronSize, QFont::DemiBold);
  const QSizeF glyph = symbolSize(chevron);
  const QRectF box(plate.center().x() - glyph.width() / 2, plate.center().y() - glyph.height() / 2, glyph.width(),
                   glyph.height());
  paintSymbol(painter, Symbol::chevronDown, box, isHover_ ? QColor(Qt::white) : QColor(Color::gray85()),
              QFont::DemiBold);
}

// ---------------------------------------------------------------- icons

ChickletIcon::ChickletIcon(std::string symbol, double sizeDelta, QWidget* parent)
    : QWidget(parent), symbol_(std::move(symbol)), sizeDelta_(sizeDelta) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Worked out at each call, so sizeHint and paintEvent use the same rule and the drawn symbol
// matches the size asked for.
double ChickletIcon::pointSize() const { return chickletFontSize(this) + sizeDelta_; }

QSize ChickletIcon::sizeHint() const {
  const QSizeF size = symbolSize(systemFont(pointSize(), QFont::Medium));
  return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void ChickletIcon::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QSizeF size = symbolSize(systemFont(pointSize(), QFont::Medium));
  const QRectF box(width() / 2.0 - size.width() / 2, height() / 2.0 - size.height() / 2, size.width(),
                   size.height());
  paintPanelSymbol(painter, symbol_, box, styleEnvironment(this).foreground(HierarchicalLevel::primary),
                   QFont::Medium);
}

// ---------------------------------------------------------------- key caps

KeyCap::KeyCap(Content content, NumberRowMode mode, bool showsCommandGlyph, QWidget* parent)
    : QWidget(parent), content_(std::move(content)), mode_(mode), glyph_(showsCommandGlyph) {
  // The mode alone sets the width, even for a cap without a modifier, so caps of one mode are
  // equally wide.
  const double width = mode == NumberRowMode::preferRatings ? style::keyCapWideWidth : style::keyCapWidth;
  setFixedSize(int(width), int(style::keyCapHeight));
}

QSize KeyCap::sizeHint() const {
  return {int(mode_ == NumberRowMode::preferRatings ? style::keyCapWideWidth : style::keyCapWidth),
          int(style::keyCapHeight)};
}

// A repaint is enough: the frame is fixed by the mode, whatever the content.
void KeyCap::setContent(Content content) {
  content_ = std::move(content);
  update();
}

// Strokes the outline, measures modifier and key, shrinks the modifier if need be, and draws the
// two as one centred group. A symbol in the content takes precedence over its text.
void KeyCap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const StyleEnvironment env = styleEnvironment(this);
  // The outline fills the frame: its centre line half a point inside.
  const double half = style::keyCapLineWidth / 2;
  QPainterPath cap;
  cap.addRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), style::keyCapRadius, style::keyCapRadius);
  QPen outline(env.foreground(HierarchicalLevel::tertiary), style::keyCapLineWidth, Qt::SolidLine, Qt::FlatCap,
               Qt::MiterJoin);
  outline.setMiterLimit(10);
  painter.strokePath(cap, outline);

  const QColor ink = env.foreground(HierarchicalLevel::primary);
  QFont keyFont = font();
  // Digits of one width (and the bracket pair): the monospaced face.
  if (content_.monospaced) keyFont.setFamily(kMonospacedFamily);
  const QFontMetricsF metrics(keyFont);
  // The modifier in words, from the formatter the menus' shortcuts use;
  // smaller where the cap's width asks for it.
  QFont glyphFont = systemFont(style::commandGlyphSize);
  const QString modifier = glyph_ ? modifierCaption() : QString();
  const double keyWidth = !content_.symbol.empty() ? symbolSize(font()).width()
                                                   : metrics.horizontalAdvance(content_.text);
  if (glyph_) {
    // The width left for the modifier after both outline sides, 2 points of air, the key and the
    // gap. With a cap 40 wide, lines of 1, a key of 7 and a gap of 2, that is 40 - 2 - 2 - 7 - 2 =
    // 27.
    const double room = width() - 2 * style::keyCapLineWidth - 2 - keyWidth - style::keyCapSpacing;
    // Steps down by half a point while the caption is too wide. The bound of 5 ends the loop even
    // when room is negative.
    while (glyphFont.pointSizeF() > 5 && QFontMetricsF(glyphFont).horizontalAdvance(modifier) > room)
      glyphFont.setPointSizeF(glyphFont.pointSizeF() - 0.5);
  }
  const QFontMetricsF glyphMetrics(glyphFont);
  const QSizeF glyphBox = glyph_ ? QSizeF(glyphMetrics.horizontalAdvance(modifier), glyphMetrics.height()) : QSizeF();
  const QSizeF keyBox = !content_.symbol.empty() ? symbolSize(font())
                                                 : QSizeF(metrics.horizontalAdvance(content_.text), metrics.height());
  // No gap beside an empty key, as it would push the modifier off centre.
  const double spacing = glyph_ && (keyBox.width() > 0) ? style::keyCapSpacing : 0;
  const double total = glyphBox.width() + spacing + keyBox.width();
  // A modifier 20 wide, a gap of 2 and a key of 8 total 30; in a cap 40 wide the modifier starts
  // at 5 and the key at 27.
  double x = width() / 2.0 - total / 2;
  const double mid = height() / 2.0;
  if (glyph_) {
    // Save and restore confine the modifier's opacity to it, so the key is drawn at full strength.
    painter.save();
    painter.setOpacity(style::commandGlyphOpacity);
    painter.setFont(glyphFont);
    painter.setPen(ink);
    painter.drawText(QRectF(x, mid - glyphBox.height() / 2, glyphBox.width(), glyphBox.height()), Qt::AlignCenter,
                     modifier);
    painter.restore();
    x += glyphBox.width() + spacing;
  }
  const QRectF key(x, mid - keyBox.height() / 2, keyBox.width(), keyBox.height());
  if (!content_.symbol.empty()) {
    paintPanelSymbol(painter, content_.symbol, key, ink);
  } else {
    painter.setFont(keyFont);
    painter.setPen(ink);
    painter.drawText(key, Qt::AlignCenter, content_.text);
  }
}

QString KeyCap::modifierCaption() {
  QString words = EventModifiers(EventModifiers::command).symbols();
  // Drops a joining plus sign at the end, so "Ctrl+" becomes "Ctrl"; a caption without one stays
  // whole.
  if (words.endsWith(QLatin1Char('+'))) words.chop(1);
  return words;
}

// The modifier appears in mode preferRatings, the same mode that makes the cap wide enough for it.
CommandNumberLabel::CommandNumberLabel(const QString& value, NumberRowMode mode, QWidget* parent)
    : KeyCap(Content{value, {}, true}, mode, mode == NumberRowMode::preferRatings, parent) {}

CommandIconLabel::CommandIconLabel(std::string systemName, NumberRowMode mode, QWidget* parent)
    : KeyCap(Content{{}, std::move(systemName), false}, mode, mode == NumberRowMode::preferRatings, parent) {}

QString nextPrevKeyText(const KeyboardLayout& layout) {
  const auto previous = AppShortcut::positional(33, KeyEquivalentTranslationMode::layoutCap).keyLabel(layout);
  const auto next = AppShortcut::positional(30, KeyEquivalentTranslationMode::layoutCap).keyLabel(layout);
  // Each side falls back by itself: with a label for the first key alone, say "ü", the result is
  // "ü]".
  return previous.value_or(QStringLiteral("[")) + next.value_or(QStringLiteral("]"));
}

NextPrevIconLabel::NextPrevIconLabel(NumberRowMode mode, QWidget* parent)
    : KeyCap(Content{nextPrevKeyText(KeyboardLayout::empty()), {}, true}, mode, false, parent) {
  // Replaces the text made from the empty layout, which the base needed before this widget existed
  // and its style environment could be read.
  renew();
}

// The environment is looked up through the widget, so a text read before the cap stands in its
// final place may be out of date. The event still goes on to the base afterwards.
bool NextPrevIconLabel::event(QEvent* event) {
  if (event->type() == QEvent::Polish || event->type() == QEvent::ParentChange ||
      event->type() == keyboardLayoutChangeEvent())
    renew();
  return KeyCap::event(event);
}

void NextPrevIconLabel::renew() {
  const QString text = nextPrevKeyText(styleEnvironment(this).keyboardLayout);
  // Compares first, to spare a repaint when the text is the same.
  if (text != this->text()) setContent(Content{text, {}, true});
}

}  // namespace pelora
