/*
 * Reduces slider actions and compares, dumps and diffs slider state without knowing the control's
 * type. The reducer reaches the control only through the two function pointers in `Steps`:
 * `capture` copies it and `apply` edits it. A debounced change travels through the reducer twice,
 * first to be held in `debouncingValue` with the control's start in `runStart_`, then as a
 * debounced action that clears both and tries the write.
 */
#include "EditorPanelsFeature/Controls/SliderControlFeature.h"

namespace pelora {

namespace {
// A key path dumps as its description, which the caller has already made.
void appendSliderKeyPath(std::string& out, const void* description) {
  // The pointer must be to a std::string, as dumpState passes for the key path.
  out += *static_cast<const std::string*>(description);
}
}  // namespace

SliderControlCore::SliderControlCore(EnabledContext context, ClosedRange range, bool isDebounced)
    : context(std::move(context)), range(range), isDebounced(isDebounced) {}
// Copies and moves take the pending number and the run's start along, so a copied state can still
// finish its run.
SliderControlCore::SliderControlCore(const SliderControlCore&) = default;
SliderControlCore::SliderControlCore(SliderControlCore&&) noexcept = default;
SliderControlCore& SliderControlCore::operator=(const SliderControlCore&) = default;
SliderControlCore& SliderControlCore::operator=(SliderControlCore&&) noexcept = default;
SliderControlCore::~SliderControlCore() = default;

Effect<SliderActionCases::Action> SliderControlCore::reduce(SliderControlCore& state, const Steps& steps,
                                                            const SliderActionCases::Action& action) {
  using Action = SliderActionCases::Action;
  if (const auto* changed = std::get_if<SliderActionCases::currentValueChanged>(&action)) {
    if (!state.isDebounced) {
      steps.apply(state, Edit{.kind = Edit::Kind::write, .number = changed->value});
      return {};
    }
    // Captured at the first change of a run only. With changes 0.2, 0.3 and 0.4 inside the
    // interval, the start is taken at 0.2, `debouncingValue` ends at 0.4, and only 0.4 is sent on,
    // because each new effect replaces the waiting one under the same id.
    if (!state.debouncingValue || !state.runStart_.has_value()) state.runStart_ = steps.capture(state);
    state.debouncingValue = changed->value;
    return Effect<Action>::send(SliderActionCases::currentValueChangedDebounced{changed->value})
        .debounce(CancelID::debounce, sliderDebounceInterval);
  }
  if (const auto* debounced = std::get_if<SliderActionCases::currentValueChangedDebounced>(&action)) {
    // Cleared whether or not the write lands, so currentValue() reads the stored number again;
    // after a refused write the slider falls back to what the control holds.
    state.debouncingValue.reset();
    // Moving the start into a local ends the run in the state, so the next change captures anew,
    // and keeps the copy alive while `Edit::start` points at it.
    const std::any run = std::exchange(state.runStart_, std::any());
    // Without a run of this state the number was dragged on a control that
    // a parent has since replaced (the panel moved on to another photo, say):
    // it must not land on the control shown now.
    if (!run.has_value()) return {};
    steps.apply(state, Edit{.kind = Edit::Kind::writeAtStart, .number = debounced->value, .start = &run});
    return {};
  }
  if (const auto* enabled = std::get_if<ControlActionCases::isEnabledChanged>(&action)) {
    steps.apply(state, Edit{.kind = Edit::Kind::setEnabled, .flag = enabled->isEnabled});
    return {};
  }
  if (std::holds_alternative<ControlActionCases::resetButtonTapped>(action)) {
    // Dropping the held number lets currentValue() show the default straight away. With
    // `runStart_` empty, even a debounced action that still arrived would return above without
    // writing.
    steps.apply(state, Edit{.kind = Edit::Kind::reset});
    state.debouncingValue.reset();
    state.runStart_.reset();
    return Effect<Action>::cancel(CancelID::debounce);
  }
  // copyButtonTapped
  return {};
}

bool SliderControlCore::sameSettings(const SliderControlCore& other) const {
  return context == other.context && range == other.range &&
         rangeMappedConfiguration.has_value() == other.rangeMappedConfiguration.has_value() &&
         isDebounced == other.isDebounced && debouncingValue == other.debouncingValue;
}

void SliderControlCore::dumpState(std::string& out, const std::type_info& state,
                                  void (*dumpControl)(std::string&, const void*), const void* control,
                                  const std::string& keyPath) const {
  // The name comes from the caller's typeid, as this class knows only the part of the state that
  // is common to all control types.
  out += shortTypeName(state);
  detail::FieldDumper fields(out);
  fields.field("control", dumpControl, control);
  fields.field("context", &detail::dumpErased<EnabledContext>, &context);
  fields.field("keyPath", &appendSliderKeyPath, &keyPath);
  fields.field("range", &detail::dumpErased<ClosedRange>, &range);
  fields.field("isDebounced", &detail::dumpErased<bool>, &isDebounced);
  fields.field("debouncingValue", &detail::dumpErased<std::optional<double>>, &debouncingValue);
  fields.close();
}

void SliderControlCore::diffStates(DiffLines& lines, const std::string& path, ControlDiff diffControl,
                                   const void* expectedControl, const void* actualControl,
                                   const std::string* expectedKeyPath, const std::string* actualKeyPath,
                                   const SliderControlCore& expected, const SliderControlCore& actual) {
  diffControl(lines, path, "control", expectedControl, actualControl);
  detail::diffErased<EnabledContext>(lines, path, "context", &expected.context, &actual.context);
  // Both descriptions are null when the key paths are equal, and then no line is added for them.
  if (expectedKeyPath && actualKeyPath)
    detail::appendDiffLine(lines, detail::joinPath(path, "keyPath"), *expectedKeyPath, *actualKeyPath);
  detail::diffErased<ClosedRange>(lines, path, "range", &expected.range, &actual.range);
  detail::diffErased<bool>(lines, path, "isDebounced", &expected.isDebounced, &actual.isDebounced);
  detail::diffErased<std::optional<double>>(lines, path, "debouncingValue", &expected.debouncingValue,
                                            &actual.debouncingValue);
}

}  // namespace pelora
