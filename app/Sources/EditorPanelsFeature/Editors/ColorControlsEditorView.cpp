/*
 * Shows the colour controls editor and keeps its layout in step with the chosen style. Choosing
 * from the menu only sends an action; the menu button, the ranges and the header above them each
 * observe the style in the store and adjust themselves when it changes. Each of these views builds
 * its widgets first and starts observing last, because its `follow` touches them. The slider
 * tracks are coloured from a fixed table, looked up once per row by the range's key path.
 */
#include "EditorPanelsFeature/Editors/ColorControlsEditorView.h"

#include <QActionGroup>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <array>

#include "EditorControls/SliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditorPanelsFeature/ToolViewSupport.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {

// ---------------------------------------------------------------------------
// Track colours: per range, the stops of its hue, saturation and luminance
// sliders as (hue, saturation, brightness), hue a fraction of the circle
// (0 and 1 both red). Each stop is drawn at opacity 0.4.

struct HSB {
  double hue, saturation, brightness;
};
// One row of the table. The array lengths are part of the types, so `fadedScheme` is instantiated
// for three stops and for two.
struct RangeColors {
  ColorControls::Dim ColorControls::*range;
  // From one neighbouring colour through the range's own to the other. Stops become RGB colours
  // before the gradient is made, so going from 0.8 to 0.0 for red blends magenta tones into red
  // and does not run back round the circle through green.
  std::array<HSB, 3> hue;
  // From pale to full colour: for red, saturation goes from 0.4 to 1.0 at hue 0.
  std::array<HSB, 2> sat;
  // From dark to bright: for red, brightness goes from 0.2 to 1.0.
  std::array<HSB, 2> lum;
};

// In the order the ranges are looked up: red, skin, yellow, green, cyan, blue, magenta.
const std::array<RangeColors, 7> kRangeColors{{
    {&ColorControls::red,
     {{{0.8, 1, 0.8}, {0.0, 1, 1.0}, {0.1, 1, 1.0}}},
     {{{0.0, 0.4, 1.0}, {0.0, 1.0, 1.0}}},
     {{{0.0, 1, 0.2}, {0.0, 1, 1.0}}}},
    {&ColorControls::skin,
     {{{0.0, 1, 0.8}, {0.08, 1, 1.0}, {0.15, 1, 1.0}}},
     {{{0.08, 0.4, 1.0}, {0.08, 1.0, 1.0}}},
     {{{0.08, 1, 0.2}, {0.08, 1, 1.0}}}},
    {&ColorControls::yellow,
     {{{0.1, 1, 1.0}, {0.15, 1, 1.0}, {0.3, 1, 0.8}}},
     {{{0.15, 0.4, 1.0}, {0.15, 1.0, 1.0}}},
     {{{0.15, 1, 0.2}, {0.15, 1, 1.0}}}},
    {&ColorControls::green,
     {{{0.3, 1, 0.8}, {0.4, 1, 1.0}, {0.5, 1, 0.8}}},
     {{{0.4, 0.3, 1.0}, {0.4, 1.0, 1.0}}},
     {{{0.4, 1, 0.2}, {0.4, 1, 1.0}}}},
    {&ColorControls::cyan,
     {{{0.4, 1, 1.0}, {0.5, 1, 1.0}, {0.6, 1, 0.8}}},
     {{{0.5, 0.2, 1.0}, {0.5, 1.0, 1.0}}},
     {{{0.5, 1, 0.2}, {0.5, 1, 1.0}}}},
    {&ColorControls::blue,
     {{{0.6, 1, 1.0}, {0.7, 1, 0.8}, {0.8, 1, 0.8}}},
     {{{0.55, 0.4, 1.0}, {0.65, 1.0, 0.8}}},
     {{{0.6, 1, 0.2}, {0.65, 1, 0.8}}}},
    {&ColorControls::magenta,
     {{{0.8, 1, 1.0}, {0.9, 1, 1.0}, {1.0, 1, 0.8}}},
     {{{0.8, 0.2, 0.9}, {0.8, 1.0, 0.8}}},
     {{{0.8, 1, 0.2}, {0.8, 1, 1.0}}}},
}};

// Each member pointer is wrapped in a key path so that the two can be compared. The result points
// into the constant table, so it stays valid; it is null when no row matches, which the callers
// turn into the default scheme.
const RangeColors* colorsOf(const ColorRangeKeyPath& range) {
  for (const RangeColors& colors : kRangeColors)
    if (ColorRangeKeyPath(colors.range) == range) return &colors;
  return nullptr;
}

template <std::size_t N>
SliderColorScheme fadedScheme(const std::array<HSB, N>& stops) {
  std::vector<SRGBColor> colors;
  colors.reserve(N);
  // The stops go in fully opaque; the fading is left to `fadedGradient`.
  for (const HSB& stop : stops) colors.push_back(Color::hsb(stop.hue, stop.saturation, stop.brightness, 1));
  return SliderColorScheme::fadedGradient(colors);
}

// ---------------------------------------------------------------------------

constexpr const char* kShortPlaceholder = "Magen";
constexpr const char* kNamePlaceholder = "Magenta";

QLabel* makeHeaderLabel() {
  auto* label = new QLabel;
  label->setFont(systemFont(11, QFont::Medium));
  hierarchicalForegroundStyle(label, HierarchicalLevel::secondary);
  return label;
}

// The layout is installed on `owner`, which must not have one yet, and makes `owner` the parent of
// the items; that is why they can be created without a parent. Returning `owner` lets a call be
// used as an expression.
QWidget* verticalStack(QWidget* owner, const std::vector<QWidget*>& items) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(ControlsStack::spacing);
  for (QWidget* item : items) layout->addWidget(item);
  return owner;
}

template <class C>
void relabel(SliderControlView<C>* row, const QString& text) {
  // The cast is unchecked, so it holds only for rows whose slider works on a double. The label is
  // replaced only when the text differs, so a switch from `hue` to `sat`, where every row keeps
  // the range's name, sets no label.
  auto* slider = static_cast<SliderControl<double>*>(row->sliderRow());
  if (slider->label().string() != text) slider->setLabel(SliderControlLabel::string(text));
}

QString styleTitle(HueVsStyle style) {
  // There is no default case, so compilers can warn when a style is added without a title. The
  // empty string below is reached only by a value outside the enum.
  switch (style) {
    case HueVsStyle::hsl: return QString::fromStdString(localizedText("HSL"));
    case HueVsStyle::hue: return QString::fromStdString(localizedText("Hue"));
    case HueVsStyle::sat: return QString::fromStdString(localizedText("Saturation"));
    case HueVsStyle::lum: return QString::fromStdString(localizedText("Luminance"));
  }
  return {};
}

}  // namespace

SliderColorScheme hueSliderColorScheme(const ColorRangeKeyPath& range) {
  const RangeColors* colors = colorsOf(range);
  return colors ? fadedScheme(colors->hue) : SliderColorScheme::defaultScheme();
}

SliderColorScheme satSliderColorScheme(const ColorRangeKeyPath& range) {
  const RangeColors* colors = colorsOf(range);
  return colors ? fadedScheme(colors->sat) : SliderColorScheme::defaultScheme();
}

SliderColorScheme lumSliderColorScheme(const ColorRangeKeyPath& range) {
  const RangeColors* colors = colorsOf(range);
  return colors ? fadedScheme(colors->lum) : SliderColorScheme::defaultScheme();
}

// ---------------------------------------------------------------------------

ColorRangeView::ColorRangeView(ColorRangeStore store, QWidget* parent)
    : QWidget(parent), name_(QString::fromStdString(store.state().name)) {
  const ColorRangeFeature::State& state = store.state();
  header_ = makeHeaderLabel();
  // The range's own name, shown as it is.
  header_->setText(QLocale().toUpper(name_));
  // The labels start as plain strings because `relabel` compares and replaces the label's string.
  hue_ = sliderView<Control<ColorControls::Hue>>(store, &ColorRangeFeature::State::hue, &ColorRangeFeature::hue::action,
                                                 SliderControlLabel::string("Hue"));
  // The key path is read only here, in the constructor, so the track colours stay fixed for the
  // life of the view.
  sliderColorScheme(hue_, hueSliderColorScheme(state.keyPath));
  sat_ = sliderView<Control<ColorControls::Sat>>(store, &ColorRangeFeature::State::sat, &ColorRangeFeature::sat::action,
                                                 SliderControlLabel::string("Sat"));
  sliderColorScheme(sat_, satSliderColorScheme(state.keyPath));
  lum_ = sliderView<Control<ColorControls::Lum>>(store, &ColorRangeFeature::State::lum, &ColorRangeFeature::lum::action,
                                                 SliderControlLabel::string("Lum"));
  sliderColorScheme(lum_, lumSliderColorScheme(state.keyPath));
  verticalStack(this, {header_, hue_, sat_, lum_});
  // The first call of `follow` sets which rows show and how wide the label column is; nothing
  // above does. The callback captures `this`, so the token is kept as a member to tie the
  // observation to the view.
  style_ = store.observe([](const ColorRangeFeature::State& s) { return s.style; }, [this](HueVsStyle style) { follow(style); });
}

// With style `sat`, the range "Red" hides its header and its hue and luminance rows, and the
// remaining row is labelled "Red". Going back to `hsl` shows everything and restores the label
// "Sat".
void ColorRangeView::follow(HueVsStyle style) {
  const bool all = style == HueVsStyle::hsl;
  header_->setVisible(all);
  hue_->setVisible(all || style == HueVsStyle::hue);
  sat_->setVisible(all || style == HueVsStyle::sat);
  lum_->setVisible(all || style == HueVsStyle::lum);
  // Hidden rows are relabelled too, so a row already has the right text when a later style shows
  // it.
  relabel(hue_, all ? QStringLiteral("Hue") : name_);
  relabel(sat_, all ? QStringLiteral("Sat") : name_);
  relabel(lum_, all ? QStringLiteral("Lum") : name_);
  // Set on the whole view and not row by row, so the three rows share one column width.
  sliderControlStyle(this, SliderControlStyle::inlineStyle(QString(all ? kShortPlaceholder : kNamePlaceholder)));
}

// The store's style is not observed here, so labels and visibility are settled once, in this
// constructor.
SkinRangesView::SkinRangesView(ColorRangeStore store, QWidget* parent) : QWidget(parent) {
  const ColorRangeKeyPath& range = store.state().keyPath;
  hue_ = sliderView<Control<ColorControls::Hue>>(store, &ColorRangeFeature::State::hue, &ColorRangeFeature::hue::action,
                                                 SliderControlLabel::text(localizedLabel("Hue")));
  sliderColorScheme(hue_, hueSliderColorScheme(range));
  sat_ = sliderView<Control<ColorControls::Sat>>(store, &ColorRangeFeature::State::sat, &ColorRangeFeature::sat::action,
                                                 SliderControlLabel::text(localizedLabel("Sat")));
  sliderColorScheme(sat_, satSliderColorScheme(range));
  lum_ = sliderView<Control<ColorControls::Lum>>(store, &ColorRangeFeature::State::lum, &ColorRangeFeature::lum::action,
                                                 SliderControlLabel::text(localizedLabel("Lum")));
  sliderColorScheme(lum_, lumSliderColorScheme(range));
  verticalStack(this, {hue_, sat_, lum_});
  sliderControlStyle(this, SliderControlStyle::inlineStyle(QString(kShortPlaceholder)));
  inlineSliderAlignment(this, Qt::AlignTrailing);
}

// ---------------------------------------------------------------------------

HueVsView::HueVsView(ColorControlsEditorStore store, QWidget* parent) : QWidget(parent) {
  using S = ColorControlsEditorFeature::State;
  header_ = makeHeaderLabel();
  // Each view gets a store narrowed to its own range. The order is both the order on screen and
  // the one `ranges()` promises; skin is left out because it has a view of its own.
  ranges_ = {new ColorRangeView(store.scope(&S::red, &ColorControlsEditorFeature::red::action)),
             new ColorRangeView(store.scope(&S::yellow, &ColorControlsEditorFeature::yellow::action)),
             new ColorRangeView(store.scope(&S::green, &ColorControlsEditorFeature::green::action)),
             new ColorRangeView(store.scope(&S::cyan, &ColorControlsEditorFeature::cyan::action)),
             new ColorRangeView(store.scope(&S::blue, &ColorControlsEditorFeature::blue::action)),
             new ColorRangeView(store.scope(&S::magenta, &ColorControlsEditorFeature::magenta::action))};
  // The ranges sit in a widget apart from the header, so the opacity effect fades them and leaves
  // the header steady.
  content_ = verticalStack(new QWidget, {ranges_.begin(), ranges_.end()});
  verticalStack(this, {header_, content_});
  inlineSliderAlignment(this, Qt::AlignTrailing);

  animation_ = new QVariantAnimation(this);
  const SpringEasing spring{0.2, 0.85};
  // The animation lasts until the spring has settled, so its linear progress from 0 to 1 can be
  // turned back into the spring's time.
  animation_->setDuration(int(spring.settlingSeconds() * 1000));
  animation_->setStartValue(0.0);
  animation_->setEndValue(1.0);
  connect(animation_, &QVariantAnimation::valueChanged, this, [this, spring](const QVariant& progress) {
    auto* effect = static_cast<QGraphicsOpacityEffect*>(content_->graphicsEffect());
    // Progress times the settling time gives seconds: if the spring settled in 0.5 s, progress 0.4
    // would be read at 0.2 s. A spring damped below 1 can overshoot its target, but the effect
    // limits opacity to the range 0 to 1. The check above covers a tick that arrives with no
    // effect installed.
    if (effect) effect->setOpacity(spring.value(progress.toReal() * spring.settlingSeconds()));
  });
  // The effect renders its widget off screen; it is there only while the
  // fade runs.
  connect(animation_, &QVariantAnimation::finished, this, [this] { content_->setGraphicsEffect(nullptr); });

  style_ = store.observe([](const S& s) { return s.style; }, [this](HueVsStyle style) { follow(style); });
}

// Switching the rows is the work of each `ColorRangeView`, through its own observation; only the
// header and the fade are handled here.
void HueVsView::follow(HueVsStyle style) {
  header_->setVisible(style != HueVsStyle::hsl);
  if (style != HueVsStyle::hsl) header_->setText(QLocale().toUpper(styleTitle(style)));
  // `std::exchange` returns the old value while setting the flag, so the first call, which brings
  // the initial style, ends here and the editor opens without a fade.
  if (!std::exchange(hasFollowed_, true)) return;
  // Stopping midway does not emit `finished`, so the effect of an interrupted fade has to be
  // removed by hand on the next line. Qt deletes the effect when it is taken off the widget.
  animation_->stop();
  content_->setGraphicsEffect(nullptr);
  // With the effect already gone, the ranges simply stand at full opacity.
  if (!animationsEnabled()) return;
  auto* effect = new QGraphicsOpacityEffect;
  // Set before the effect is installed, so the ranges are not painted at full opacity ahead of the
  // first tick.
  effect->setOpacity(0);
  content_->setGraphicsEffect(effect);
  animation_->start();
}

// ---------------------------------------------------------------------------

ColorRangesStyleMenu::ColorRangesStyleMenu(ColorControlsEditorStore store, QWidget* parent) : QWidget(parent) {
  button_ = new QToolButton(this);
  button_->setAutoRaise(true);
  button_->setPopupMode(QToolButton::InstantPopup);
  button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  button_->setFont(systemFont(11));
  button_->setAccessibleName(QString::fromStdString(localizedText("Color Ranges")));
  menu_ = new QMenu(button_);
  auto* group = new QActionGroup(menu_);
  group->setExclusive(true);
  auto add = [&](HueVsStyle style) {
    QAction* action = menu_->addAction(styleTitle(style));
    action->setCheckable(true);
    // The style travels with the action as an int, which `follow` compares to find the entry to
    // check.
    action->setData(int(style));
    group->addAction(action);
    // `triggered` fires when the user picks an entry but not on `setChecked`, so the check marks
    // set by `follow` do not send the style back to the store. The lambda holds its own copy of
    // the store and the style.
    connect(action, &QAction::triggered, this, [store, style] {
      using F = ColorControlsEditorFeature;
      store.send(F::binding{BindingAction<F::State>::set(&F::State::style, style)});
    });
  };
  add(HueVsStyle::hsl);
  menu_->addSeparator();
  add(HueVsStyle::hue);
  add(HueVsStyle::sat);
  add(HueVsStyle::lum);
  button_->setMenu(menu_);
  style_ = store.observe([](const ColorControlsEditorFeature::State& s) { return s.style; }, [this](HueVsStyle style) { follow(style); });
}

void ColorRangesStyleMenu::follow(HueVsStyle style) {
  button_->setText(styleTitle(style));
  // The separator is among the menu's actions but carries no data. Its empty value would read as
  // 0, which is also the value of `hsl`, so it is skipped.
  for (QAction* action : menu_->actions())
    if (!action->isSeparator()) action->setChecked(action->data().toInt() == int(style));
  // The size hint depends on the button's text, so the layout has to be told when a title of
  // another width is set.
  updateGeometry();
}

// The offset is room of the menu's own: a button moved past its box would
// lose its right edge (the menu arrow), as the menu sits at the row's end.
QSize ColorRangesStyleMenu::sizeHint() const { return button_->sizeHint() + QSize(xOffset, 0); }

void ColorRangesStyleMenu::resizeEvent(QResizeEvent*) {
  // At a width of 80 the button starts at 6 and is 74 wide, so it ends exactly at the right edge.
  // Since `sizeHint` adds the same 6, the button still gets its full preferred width.
  button_->setGeometry(xOffset, 0, width() - xOffset, height());
}

// ---------------------------------------------------------------------------

ColorControlsEditorView::ColorControlsEditorView(ColorControlsEditorStore store, QWidget* parent)
    : ToolEditorView(store, {}, parent) {
  using S = ColorControlsEditorFeature::State;
  // The base is given an empty list of tools, and the rows are made here so that the members can
  // keep pointers to them.
  baseSat_ = sliderView<Control<ColorControls::Sat>>(store, &S::baseSat, &ColorControlsEditorFeature::baseSat::action,
                                                     SliderControlLabel::string("Saturation"));
  skin_ = new SkinRangesView(store.scope(&S::skin, &ColorControlsEditorFeature::skin::action));
  hueVs_ = new HueVsView(store);
  styleMenu_ = new ColorRangesStyleMenu(store);
  // Into the tools stack, before its closing stretch.
  auto* layout = static_cast<QVBoxLayout*>(stack()->layout());
  // Inserting at 0, 1 and 2 keeps the boxes in the order listed and pushes the stretch behind
  // them; appending would put them after it.
  int at = 0;
  for (QWidget* group : {static_cast<QWidget*>(new ControlsGroupBox({baseSat_})),
                         static_cast<QWidget*>(new ControlsGroupBox(false, localizedLabel("Skin"), {skin_})),
                         static_cast<QWidget*>(
                             new ControlsGroupBox(false, localizedLabel("Color Ranges"), styleMenu_, {hueVs_}))})
    layout->insertWidget(at++, group);
}

// These match the `extern template` lines at the end of the header, which keep other units from
// instantiating the header pieces themselves.
template class EditorHeaderEnabledToggle<ColorControlsEditorFeature>;
template class EditorHeaderResetButton<ColorControlsEditorFeature>;
template class EditorHeaderAuditioningLabel<ColorControlsEditorFeature>;

}  // namespace pelora
