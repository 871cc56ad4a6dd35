/*
 * Builds the slider controls of the manual perspective mode and ties them to the store. Values
 * travel in a circle: a control reads its warp field through a binding, a change is sent as an
 * action, and the reducer writes the model that the binding reads. The preset menu and the reset
 * button only send actions. The reset button is also enabled or disabled by an observer of the
 * model.
 */
#include "CropEditorFeature/Modes/SlidersModeViews.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

#include "CropEditorFeature/Modes/PerspectiveModesFeature.h"
#include "EditorControls/ControlBinding.h"
#include "EditorControls/LabelInput.h"
#include "EditorControls/RangedSliderControl.h"
#include "EditorControls/SliderControl.h"
#include "PeloraStyles/ChicletButtons.h"
#include "PeloraStyles/Drawing.h"

namespace pelora {

namespace {


template <class Action>
ControlBinding<double> warpBinding(const SlidersModeStore& store, double PerspectiveWarpSettings::*field) {
  // Joins one warp field to the action that changes it. The template parameter is the action's
  // case, so Action{value} builds for example warpShearChanged{0.1}, which is then wrapped in the
  // feature's variant. Field and case must belong together, or a control would show one setting
  // and change another.
  return ControlBinding<double>::store(
      store,
      [field](const SlidersModeFeature::State& s) {
        return s.geometryModel.read([&](const GeometryEditorModel& m) { return m.perspective().*field; });
      },
      [](double value) { return SlidersModeFeature::Action{Action{value}}; });
}

RangedSliderControl* slider(const QString& label, ControlBinding<double> value, double defaultValue, ClosedRange range,
                            QWidget* parent) {
  auto* control = new RangedSliderControl(SliderControlLabel::string(label), std::move(value), defaultValue, range,
                                          SliderLabelInputFormat::floatFormat(2), true, parent);
  control->setFixedWidth(200);
  return control;
}

}  // namespace

// With 'f' and 2, the preset 1.5 becomes "1.50", or "1,50" where the locale has a decimal comma.
QString desqueezePresetTitle(double preset) { return QLocale().toString(preset, 'f', 2); }

SlidersModeToolView::SlidersModeToolView(SlidersModeStore store, QWidget* parent)
    : QWidget(parent), store_(std::move(store)) {
  // The outer row holds the inner row with the two columns, then the reset button. The columns are
  // 10 apart, the button 5 from them.
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(5, 5, 0, 5);
  outer->setSpacing(5);
  auto* inner = new QHBoxLayout();
  inner->setSpacing(10);
  outer->addLayout(inner);

  auto* leading = new QWidget(this);
  auto* leadingColumn = new QVBoxLayout(leading);
  leadingColumn->setContentsMargins(0, 0, 0, 0);
  leadingColumn->setSpacing(10);
  inlineCompactSliderControlStyle(leading, Qt::AlignLeading);
  vertical_ = slider("Vertical", warpBinding<SlidersModeFeature::warpLensShiftVChanged>(store_, &PerspectiveWarpSettings::lensShiftV),
                     0, {-40, 40}, leading);
  horizontal_ = slider("Horizontal",
                       warpBinding<SlidersModeFeature::warpLensShiftHChanged>(store_, &PerspectiveWarpSettings::lensShiftH), 0,
                       {-40, 40}, leading);
  leadingColumn->addWidget(vertical_, 0, Qt::AlignHCenter);
  leadingColumn->addWidget(horizontal_, 0, Qt::AlignHCenter);
  inner->addWidget(leading, 0, Qt::AlignVCenter);

  auto* trailing = new QWidget(this);
  auto* trailingColumn = new QVBoxLayout(trailing);
  trailingColumn->setContentsMargins(0, 0, 0, 0);
  trailingColumn->setSpacing(10);
  inlineCompactSliderControlStyle(trailing, Qt::AlignLeading);
  shear_ = slider("Shear", warpBinding<SlidersModeFeature::warpShearChanged>(store_, &PerspectiveWarpSettings::shear), 0,
                  {-0.3, 0.3}, trailing);
  trailingColumn->addWidget(shear_, 0, Qt::AlignLeading);
  auto* aspectRow = new QHBoxLayout();
  aspectRow->setSpacing(0);
  // One binding serves both the slider and the input, so they show the same number and send the
  // same action. The default of 1 and the range 1 to 2 are given to each separately and have to be
  // changed together.
  const auto desqueeze = warpBinding<SlidersModeFeature::warpDesqueezeChanged>(store_, &PerspectiveWarpSettings::desqueeze);
  aspect_ = slider("Aspect", desqueeze, 1, {1, 2}, trailing);
  aspectRow->addWidget(aspect_, 0, Qt::AlignVCenter);
  auto* inputRow = new QHBoxLayout();
  inputRow->setSpacing(3);
  desqueezeInput_ = new FloatLabelInput(desqueeze, 2, Qt::AlignTrailing, 1, {1, 2}, "Desqueeze", trailing);
  QFont small = desqueezeInput_->font();
  small.setPixelSize(11);
  desqueezeInput_->setFont(small);
  desqueezeInput_->setMaximumWidth(32);
  inputRow->addWidget(desqueezeInput_, 0, Qt::AlignVCenter);
  auto* menuButton = new QToolButton(trailing);
  menuButton->setAutoRaise(true);
  // A click on the arrow leaves the keyboard focus where it was.
  menuButton->setFocusPolicy(Qt::NoFocus);
  menuButton->setPopupMode(QToolButton::InstantPopup);
  menuButton->setArrowType(Qt::DownArrow);
  // The button already draws a down arrow, so the style sheet hides Qt's own menu indicator.
  menuButton->setStyleSheet("QToolButton::menu-indicator { image: none; }");
  // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
  menu_ = new QMenu(menuButton);
  menu_->addSection("Desqueeze");
  for (double preset : SlidersModeFeature::desqueezePresets()) {
    // The preset is captured by value because the loop variable is gone when the entry is chosen.
    // The presets run from 1.25 to 2.0, inside the controls' range.
    menu_->addAction(desqueezePresetTitle(preset), this, [this, preset] { store_.send(SlidersModeFeature::warpDesqueezeChanged{preset}); });
  }
  menuButton->setMenu(menu_);
  inputRow->addWidget(menuButton, 0, Qt::AlignVCenter);
  aspectRow->addLayout(inputRow);
  trailingColumn->addLayout(aspectRow);
  inner->addWidget(trailing, 0, Qt::AlignVCenter);

  reset_ = new ChicletToolsBareButton([this] { store_.send(SlidersModeFeature::resetButtonTapped{}); },
                                      ChicletLabel(*symbolNamed("arrow.counterclockwise")), this);
  reset_->setToolTip("Reset Perspective");
  reset_->setFocusPolicy(Qt::NoFocus);
  outer->addWidget(reset_, 0, Qt::AlignBottom);

  tokens_.push_back(store_.observe(
      [](const SlidersModeFeature::State& s) { return s.geometryModel.read([](const GeometryEditorModel& m) {
                                return hasPerspectiveChanges(m);
                              }); },
      [this](bool changes) { reset_->setEnabled(changes); }));
}

}  // namespace pelora
