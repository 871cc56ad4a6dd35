/*
 * Builds the state of the colour controls editor and reduces its actions. Every slider works on a
 * field reached from one shared settings record, so no slider keeps a separate copy of the tool's
 * values to be brought back in step. An action passes through a combined reducer, in which each
 * scope pairs a child's state with its action case. The style is the exception to sharing: the
 * ranges hold copies of it, which the editor's reducer rewrites when it changes.
 */
#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"

namespace pelora {

namespace {

constexpr ClosedRange kHueRange{-1.0, 1.0};
// Used for the base saturation as well as for that of each range. Its midpoint is 1, while the hue
// and luminance ranges are centred on 0.
constexpr ClosedRange kSatRange{0.0, 2.0};
constexpr ClosedRange kLumRange{-1.0, 1.0};

}  // namespace

// `control` has to stay declared before the sliders, since members are initialised in declaration
// order and each slider narrows it further: for `&ColorControls::red`, `control` is the red record
// and `hue` works on the hue inside it. `pelora::keyPath` is qualified because the member
// `keyPath` would hide the function here.
ColorRangeFeature::State::State(const Shared<ColorControls>& settings, const EnabledContext& context, std::string name_,
                                HueVsStyle style_, ColorControls::Dim ColorControls::*member)
    : control(settings.field(member)),
      name(std::move(name_)),
      style(style_),
      hue(control.field(&ColorControls::Dim::hue), context, pelora::keyPath(&ColorControls::Hue::amount), kHueRange, false),
      sat(control.field(&ColorControls::Dim::sat), context, pelora::keyPath(&ColorControls::Sat::amount), kSatRange, false),
      lum(control.field(&ColorControls::Dim::lum), context, pelora::keyPath(&ColorControls::Lum::amount), kLumRange, false),
      keyPath(member) {}

Effect<ColorRangeFeature::Action> ColorRangeFeature::reduce(State& state, const Action& action) const {
  using F = ColorRangeFeature;
  // Built on the first call and then shared by all ranges, so it must hold nothing that belongs to
  // one range; what differs comes in through `state`.
  static const auto body = combine(scope<F>(&State::hue, &F::hue::action, HueSlider{}),
                                   scope<F>(&State::sat, &F::sat::action, SatSlider{}),
                                   scope<F>(&State::lum, &F::lum::action, LumSlider{}));
  return body.reduce(state, action);
}

// The base is initialised first and takes over `control_` by move, so everything after it reads
// the inherited `control` and `context`, not the arguments. `style` must likewise stay declared
// ahead of the ranges, which copy it.
ColorControlsEditorFeature::State::State(HueVsStyle style_, Shared<Control<ColorControls>> control_,
                                         const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      style(style_),
      baseSat(slider(&ColorControls::baseSat, keyPath(&ColorControls::Sat::amount), kSatRange)),
      red(ToolControlModel<ColorControls>::settings(control), context, "Red", style, &ColorControls::red),
      skin(ToolControlModel<ColorControls>::settings(control), context, "Skin", style, &ColorControls::skin),
      yellow(ToolControlModel<ColorControls>::settings(control), context, "Yellow", style, &ColorControls::yellow),
      green(ToolControlModel<ColorControls>::settings(control), context, "Green", style, &ColorControls::green),
      cyan(ToolControlModel<ColorControls>::settings(control), context, "Cyan", style, &ColorControls::cyan),
      blue(ToolControlModel<ColorControls>::settings(control), context, "Blue", style, &ColorControls::blue),
      magenta(ToolControlModel<ColorControls>::settings(control), context, "Magenta", style, &ColorControls::magenta) {}

Effect<ColorControlsEditorFeature::Action> ColorControlsEditorFeature::reduce(State& state,
                                                                            const Action& action) const {
  using F = ColorControlsEditorFeature;
  // One static reducer serves every editor, so the lambdas capture nothing and work only on the
  // state passed in. The last entry hands the action to the tool-editor core for the header's
  // cases.
  static const auto body = combine(
      // The menu re-sends the style already chosen; only a real change
      // reaches the ranges.
      bindingReducer<F>(&F::binding::action)
          .onChange([](const State& s) { return s.style; },
                    [](HueVsStyle, State& s) {
                      // By now the binding has written the new style into `s`, so it is read from
                      // there. A range added to the state must join this list, or its copy would
                      // keep the old style.
                      for (ColorRangeFeature::State* range :
                           {&s.red, &s.skin, &s.yellow, &s.green, &s.cyan, &s.blue, &s.magenta})
                        range->style = s.style;
                      return Effect<Action>();
                    }),
      scope<F>(&State::baseSat, &F::baseSat::action, SatSlider{}),
      scope<F>(&State::red, &F::red::action, ColorRangeFeature{}),
      scope<F>(&State::skin, &F::skin::action, ColorRangeFeature{}),
      scope<F>(&State::yellow, &F::yellow::action, ColorRangeFeature{}),
      scope<F>(&State::green, &F::green::action, ColorRangeFeature{}),
      scope<F>(&State::cyan, &F::cyan::action, ColorRangeFeature{}),
      scope<F>(&State::blue, &F::blue::action, ColorRangeFeature{}),
      scope<F>(&State::magenta, &F::magenta::action, ColorRangeFeature{}),
      reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ColorRangeFeature)
PELORA_STATE_DEFINITION(ColorRangeFeature)
ColorRangeFeature::State::State(const State&) = default;
// The moves are `noexcept`, which lets containers such as std::vector move states instead of
// copying them when they grow.
ColorRangeFeature::State::State(State&&) noexcept = default;
ColorRangeFeature::State& ColorRangeFeature::State::operator=(const State&) = default;
ColorRangeFeature::State& ColorRangeFeature::State::operator=(State&&) noexcept = default;
ColorRangeFeature::State::~State() = default;
PELORA_ACTION_DEFINITION(ColorControlsEditorFeature)
PELORA_STATE_DEFINITION(ColorControlsEditorFeature)
ColorControlsEditorFeature::State::State(const State&) = default;
ColorControlsEditorFeature::State::State(State&&) noexcept = default;
ColorControlsEditorFeature::State& ColorControlsEditorFeature::State::operator=(const State&) = default;
ColorControlsEditorFeature::State& ColorControlsEditorFeature::State::operator=(State&&) noexcept = default;
ColorControlsEditorFeature::State::~State() = default;

}  // namespace pelora
