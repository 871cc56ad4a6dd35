// The crop mode of the geometry editor: the aspect ratio (the photo's own,
// nine presets, a custom relation, or free), the custom terms, swapping the
// ratio, quarter turns, resetting crop and orientation, and the overlay
// drawn over the crop. It edits only the shared working copy and the overlay
// preference; the editor commits. Ratios are stored in the frame of the photo
// before the quarter turn and shown turned.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "CropEditorFeature/GeometryEditorModel.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

// The grid over the crop, in the order the overlay button cycles through it;
// kept in the preference "cropOverlayType" ("thirds" when missing or unknown).
enum class CropOverlayType { none, thirds, quartered, fine };
PELORA_ENUM_TEXTS(CropOverlayType, {none, "none"}, {thirds, "thirds"}, {quartered, "quartered"}, {fine, "fine"})

Shared<CropOverlayType> cropOverlayTypePreference();

struct CropModeFeature {
  // One fixed aspect ratio; portrait when narrower than high.
  struct RatioOption {
    std::string name;
    std::int64_t width = 1;
    std::int64_t height = 1;

    CropRatio ratio() const { return CropRatio::relation(width, height); }
    bool isPortrait() const { return width < height; }
    bool isLandscape() const { return height < width; }
    // "Square", "3:2", "2:3", "4:3", "3:4", "4:5", "5:4", "9:16", "16:9".
    static const std::vector<RatioOption>& allCases();
    PELORA_RECORD(RatioOption, name, width, height)
  };

  // One entry of the ratio picker.
  struct ModeOption {
    enum class Kind { ratio, original, custom, free };
    Kind kind = Kind::original;
    RatioOption option;  // for `ratio`

    static ModeOption ratio(RatioOption option) { return {Kind::ratio, std::move(option)}; }
    static ModeOption original() { return {Kind::original, {}}; }
    static ModeOption custom() { return {Kind::custom, {}}; }
    static ModeOption free() { return {Kind::free, {}}; }
    // The option's name, "As Shot", "Custom" or "Free".
    std::string displayName() const;
    PELORA_RECORD(ModeOption, kind, option)
  };

  // The custom terms as shown (turned with the photo). Each term set alone is
  // clamped to 1...1000; a whole value is taken as it is.
  struct CustomRatio {
    std::int64_t width = 1;
    std::int64_t height = 1;

    static std::int64_t clampedTerm(std::int64_t value) { return value < 1 ? 1 : value > 1000 ? 1000 : value; }
    void setWidth(std::int64_t value) { width = clampedTerm(value); }
    void setHeight(std::int64_t value) { height = clampedTerm(value); }
    PELORA_RECORD(CustomRatio, width, height)
  };

  struct State {
    Shared<GeometryEditorModel> geometryModel;
    // The photo's size after its own stored orientation, before any crop;
    // never turned by the crop orientation.
    SharedReader<std::optional<Size>> originalOrientedNativeSize;
    CustomRatio customRatio;
    // "As Shot", "Custom", "Free", then the presets.
    std::vector<ModeOption> modeOptions;
    std::optional<ModeOption> modeSelection;
    Shared<CropOverlayType> cropOverlayType;

    // Refreshes the controls once.
    State(Shared<GeometryEditorModel> model, SharedReader<std::optional<Size>> originalOrientedNativeSize);

    // Brings the custom terms and the selection up to date with the model; a
    // custom or free selection stays. Changes nothing it need not change.
    void refreshRatioControls();

    PELORA_RECORD(State, geometryModel, originalOrientedNativeSize, customRatio, modeOptions, modeSelection,
                  cropOverlayType)
  };

  // The bindings the tool bar sends.
  static BindingAction<State> selectMode(std::optional<ModeOption> option);
  static BindingAction<State> setCustomWidth(std::int64_t width);    // clamped
  static BindingAction<State> setCustomHeight(std::int64_t height);  // clamped

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct orientationButtonTapped {
    bool isClockwise = true;
    PELORA_CASE(orientationButtonTapped, "orientationButtonTapped", isClockwise)
  };
  struct overlayButtonTapped {
    PELORA_EMPTY_CASE(overlayButtonTapped, "overlayButtonTapped")
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  struct swapRatioButtonTapped {
    PELORA_EMPTY_CASE(swapRatioButtonTapped, "swapRatioButtonTapped")
  };
  using Action =
      std::variant<binding, orientationButtonTapped, overlayButtonTapped, resetButtonTapped, swapRatioButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(CropModeFeature::ModeOption::Kind, {ratio, "ratio"}, {original, "original"}, {custom, "custom"},
                  {free, "free"})

}  // namespace pelora
