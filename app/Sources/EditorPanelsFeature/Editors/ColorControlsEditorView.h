// The colour controls editor's views: its body (base saturation, the skin
// range, and the six hue ranges under the style menu), the views of the
// colour ranges, the track colours of every range slider, and its header
// pieces (switch, reset button, audition of the title).
#pragma once

#include <QWidget>
#include <array>

#include "Concurrency/ObservationToken.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"
#include "EditorPanelsFeature/Editors/ToolEditorViews.h"

class QLabel;
class QMenu;
class QToolButton;
class QVariantAnimation;

namespace pelora {

// The track of a range's hue, saturation or luminance slider: a faded
// gradient through that range's colours. A key path that names none of the
// seven ranges gets the plain default scheme.
SliderColorScheme hueSliderColorScheme(const ColorRangeKeyPath& range);
SliderColorScheme satSliderColorScheme(const ColorRangeKeyPath& range);
SliderColorScheme lumSliderColorScheme(const ColorRangeKeyPath& range);

using ColorRangeStore = StoreView<ColorRangeFeature::State, ColorRangeFeature::Action>;
using ColorControlsEditorStore = StoreView<ColorControlsEditorFeature::State, ColorControlsEditorFeature::Action>;

// One of the six hue ranges, following the style: in `hsl` its upper-cased
// name over three rows "Hue", "Sat", "Lum"; otherwise the one row of the
// style's dimension, labelled with the range's name. The label column is as
// wide as "Magen" in `hsl` and as "Magenta", the longest name, otherwise, so
// the columns of all six ranges line up.
class ColorRangeView final : public QWidget {
 public:
  explicit ColorRangeView(ColorRangeStore store, QWidget* parent = nullptr);

  QLabel* header() const { return header_; }
  SliderControlView<Control<ColorControls::Hue>>* hueRow() const { return hue_; }
  SliderControlView<Control<ColorControls::Sat>>* satRow() const { return sat_; }
  SliderControlView<Control<ColorControls::Lum>>* lumRow() const { return lum_; }

 private:
  void follow(HueVsStyle style);

  QString name_;
  QLabel* header_;
  SliderControlView<Control<ColorControls::Hue>>* hue_;
  SliderControlView<Control<ColorControls::Sat>>* sat_;
  SliderControlView<Control<ColorControls::Lum>>* lum_;
  ObservationToken style_;
};

// The skin range: always its three rows, labelled in the user's language,
// in a label column as wide as "Magen", labels at its trailing edge.
class SkinRangesView final : public QWidget {
 public:
  explicit SkinRangesView(ColorRangeStore store, QWidget* parent = nullptr);

  SliderControlView<Control<ColorControls::Hue>>* hueRow() const { return hue_; }
  SliderControlView<Control<ColorControls::Sat>>* satRow() const { return sat_; }
  SliderControlView<Control<ColorControls::Lum>>* lumRow() const { return lum_; }

 private:
  SliderControlView<Control<ColorControls::Hue>>* hue_;
  SliderControlView<Control<ColorControls::Sat>>* sat_;
  SliderControlView<Control<ColorControls::Lum>>* lum_;
};

// The six hue ranges, red to magenta, under a header naming the dimension
// shown (none in `hsl`), labels at the trailing edge of their column. A
// change of style after the first fades the ranges in on a spring
// (response 0.2 s, damping 0.85), at once when UI effects are off.
class HueVsView final : public QWidget {
 public:
  explicit HueVsView(ColorControlsEditorStore store, QWidget* parent = nullptr);

  QLabel* header() const { return header_; }
  // Red, yellow, green, cyan, blue, magenta.
  const std::array<ColorRangeView*, 6>& ranges() const { return ranges_; }
  QVariantAnimation* styleAnimation() const { return animation_; }

 private:
  void follow(HueVsStyle style);

  QLabel* header_;
  QWidget* content_;
  std::array<ColorRangeView*, 6> ranges_{};
  QVariantAnimation* animation_;
  bool hasFollowed_ = false;
  ObservationToken style_;
};

// The style menu of the "Color Ranges" group: a small borderless button
// showing the chosen style, 6 px right of its place, whose menu offers
// "HSL", a separator, "Hue", "Saturation", "Luminance" as one exclusive
// choice. Choosing sends the style as a binding.
class ColorRangesStyleMenu final : public QWidget {
 public:
  static constexpr int xOffset = 6;
  explicit ColorRangesStyleMenu(ColorControlsEditorStore store, QWidget* parent = nullptr);

  QToolButton* button() const { return button_; }
  QMenu* menu() const { return menu_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void follow(HueVsStyle style);

  QToolButton* button_;
  QMenu* menu_;
  ObservationToken style_;
};

// The editor's body: a box with the base saturation, a box "Skin" with the
// skin range, and a box "Color Ranges" with the style menu and the six hue
// ranges; all of it disabled while the editor's chain is off.
class ColorControlsEditorView final : public ToolEditorView<ColorControlsEditorFeature> {
 public:
  explicit ColorControlsEditorView(ColorControlsEditorStore store, QWidget* parent = nullptr);

  SliderControlView<Control<ColorControls::Sat>>* baseSatRow() const { return baseSat_; }
  SkinRangesView* skinRanges() const { return skin_; }
  HueVsView* hueVs() const { return hueVs_; }
  ColorRangesStyleMenu* styleMenu() const { return styleMenu_; }

 private:
  SliderControlView<Control<ColorControls::Sat>>* baseSat_ = nullptr;
  SkinRangesView* skin_ = nullptr;
  HueVsView* hueVs_ = nullptr;
  ColorRangesStyleMenu* styleMenu_ = nullptr;
};

using ColorControlsEnabledToggle = EditorHeaderEnabledToggle<ColorControlsEditorFeature>;
using ColorControlsResetButton = EditorHeaderResetButton<ColorControlsEditorFeature>;
using ColorControlsAuditioningLabelViewModifier = EditorHeaderAuditioningLabel<ColorControlsEditorFeature>;

extern template class EditorHeaderEnabledToggle<ColorControlsEditorFeature>;
extern template class EditorHeaderResetButton<ColorControlsEditorFeature>;
extern template class EditorHeaderAuditioningLabel<ColorControlsEditorFeature>;

}  // namespace pelora
