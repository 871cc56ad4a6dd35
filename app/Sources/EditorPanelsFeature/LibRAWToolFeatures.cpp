/*
 * Builds the states and reducers for two LibRaw input tools, highlight reconstruction and the
 * choice of colour matrix. Both states take the same kind of shared settings and give each picker
 * or slider one field of them. Reducers send an action to the control its case names, or to the
 * binding reducer when it is aimed at the tool's state as a whole. The matrix options are computed
 * once, while the state is being constructed.
 */
#include "EditorPanelsFeature/LibRAWColorMatrixToolFeature.h"
#include "EditorPanelsFeature/LibRAWHighlightsToolFeature.h"

namespace pelora {

namespace {
// Shared by the temperature and tint sliders, so a change here moves the limits of both; 0 lies in
// the middle.
constexpr ClosedRange kHighlightsShiftRange{-1.0, 1.0};
}

// control is declared first in the class, and the three fields are taken from it, so it has to
// stay ahead of them. The closing false on both sliders turns debouncing off.
LibRAWHighlightsToolFeature::State::State(Shared<InputUsingLibRAW> control_, const EnabledContext& parent)
    : control(std::move(control_)),
      highlightsMode(control.field(&InputUsingLibRAW::highlightsMode), parent,
                     keyPath(&InputUsingLibRAW::HighlightsMode::selection)),
      highlightsTemperature(control.field(&InputUsingLibRAW::highlightsTemperature), parent,
                            keyPath(&InputUsingLibRAW::HighlightsTemperature::amount), kHighlightsShiftRange, false),
      highlightsTint(control.field(&InputUsingLibRAW::highlightsTint), parent,
                     keyPath(&InputUsingLibRAW::HighlightsTint::amount), kHighlightsShiftRange, false) {}

bool LibRAWHighlightsToolFeature::State::showsColorSliders() const {
  // Reads the selection through value and ignores isOn. With the mode switched off but a selection
  // other than nothing stored, the result is still true.
  return control.read([](const InputUsingLibRAW& settings) {
    return settings.highlightsMode.value.selection != InputUsingLibRAW::HighlightsModeOption::nothing;
  });
}

Effect<LibRAWHighlightsToolFeature::Action> LibRAWHighlightsToolFeature::reduce(State& state,
                                                                              const Action& action) const {
  using F = LibRAWHighlightsToolFeature;
  // The binding case carries a change to this State itself, so it gets its own reducer instead of
  // a scope into a child.
  static const auto body =
      combine(bindingReducer<F>(&F::binding::action),
              scope<F>(&State::highlightsMode, &F::highlightsMode::action, ModePicker{}),
              scope<F>(&State::highlightsTemperature, &F::highlightsTemperature::action, TemperatureSlider{}),
              scope<F>(&State::highlightsTint, &F::highlightsTint::action, TintSlider{}));
  return body.reduce(state, action);
}

// The options are made from the member, because availableMatrices_ has already been moved from.
// That needs availableMatrices declared before colorMatrix, as it is in the class.
LibRAWColorMatrixToolFeature::State::State(Shared<InputUsingLibRAW> control_,
                                           std::optional<AvailableColorMatrices> availableMatrices_,
                                           const EnabledContext& parent)
    : control(std::move(control_)),
      availableMatrices(std::move(availableMatrices_)),
      colorMatrix(control.field(&InputUsingLibRAW::colorMatrix),
                  parent.appending(control.field(&InputUsingLibRAW::colorMatrix)),
                  keyPath(&InputUsingLibRAW::ColorMatrix::selection), colorMatrixOptions(availableMatrices)) {}

std::vector<LibRAWColorMatrixToolFeature::MatrixPicker::Option> LibRAWColorMatrixToolFeature::colorMatrixOptions(
    const std::optional<AvailableColorMatrices>& availableMatrices) {
  // The empty key stands for no explicit choice and matches an unset selection. This entry is
  // added before any check, so the list is never empty.
  std::vector<MatrixPicker::Option> options{{std::nullopt, localizedText("Best Available")}};
  // No value and a value with no options both give the single "Best Available" entry.
  if (!availableMatrices) return options;
  for (const AvailableColorMatrices::Option& option : availableMatrices->options) {
    const char* label = "";
    // There is no default case, which lets compilers warn when a new ColorMatrixType is not
    // handled here.
    switch (option.key.type) {
      case ColorMatrixType::adobe: label = "Adobe"; break;
      case ColorMatrixType::pelora: label = "Pelora"; break;
      case ColorMatrixType::librawBuiltin: label = "LibRAW"; break;
      case ColorMatrixType::librawLegacyAlt: label = "Legacy Pelora"; break;
    }
    // Every matrix adds one entry, with no merging by label. Two adobe matrices and one
    // librawBuiltin give four entries: Best Available, Adobe, Adobe, LibRAW. The key is what tells
    // the two Adobe entries apart.
    options.push_back({option.key, localizedText(label)});
  }
  return options;
}

Effect<LibRAWColorMatrixToolFeature::Action> LibRAWColorMatrixToolFeature::reduce(State& state,
                                                                                const Action& action) const {
  using F = LibRAWColorMatrixToolFeature;
  static const auto body = combine(bindingReducer<F>(&F::binding::action),
                                   scope<F>(&State::colorMatrix, &F::colorMatrix::action, MatrixPicker{}));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(LibRAWColorMatrixToolFeature)
PELORA_STATE_DEFINITION(LibRAWColorMatrixToolFeature)
LibRAWColorMatrixToolFeature::State::State(const State&) = default;
// Defaulted outside the class, these members count as user-provided, so the state is not trivially
// copyable. The same holds for the highlights state below.
LibRAWColorMatrixToolFeature::State::State(State&&) noexcept = default;
LibRAWColorMatrixToolFeature::State& LibRAWColorMatrixToolFeature::State::operator=(const State&) = default;
LibRAWColorMatrixToolFeature::State& LibRAWColorMatrixToolFeature::State::operator=(State&&) noexcept = default;
LibRAWColorMatrixToolFeature::State::~State() = default;
PELORA_ACTION_DEFINITION(LibRAWHighlightsToolFeature)
PELORA_STATE_DEFINITION(LibRAWHighlightsToolFeature)
LibRAWHighlightsToolFeature::State::State(const State&) = default;
LibRAWHighlightsToolFeature::State::State(State&&) noexcept = default;
LibRAWHighlightsToolFeature::State& LibRAWHighlightsToolFeature::State::operator=(const State&) = default;
LibRAWHighlightsToolFeature::State& LibRAWHighlightsToolFeature::State::operator=(State&&) noexcept = default;
LibRAWHighlightsToolFeature::State::~State() = default;

}  // namespace pelora
