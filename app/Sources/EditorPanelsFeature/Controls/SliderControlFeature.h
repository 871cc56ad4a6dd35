// The slider of the editor panels: edits one number inside a shared edit
// control, at a key path of the control's value, and switches and resets
// the control from its row's context menu. A debounced slider holds each
// change back until the slider has rested for half a second, showing the
// held number meanwhile (`debouncingValue`), so a drag writes the control
// once per rest instead of once per step.
//
// A held-back write lands only over the control as it read when the run
// began: when another holder wrote the control meanwhile (a header reset,
// the header audition, an undo), that write wins and the drag is dropped.
// Reset cancels a pending write at once.
#pragma once

#include <any>
#include <chrono>
#include <optional>
#include <string>
#include <typeinfo>
#include <utility>
#include <variant>

#include "EditorControls/RangeMappedConfiguration.h"
#include "EditorPanelsFeature/Controls/ControlActionCases.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditorPanelsFeature/KeyPath.h"
#include "EditsModel/SettingInterfaces.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

// How long a debounced slider rests before its number is written.
inline constexpr std::chrono::milliseconds sliderDebounceInterval{500};

// The slider's actions name no control type: every slider shares one action
// type, which a unit holding many sliders (an editor has a dozen, the panel
// host all of theirs) then instantiates once instead of once per setting.
struct SliderActionCases {
  struct currentValueChanged {
    double value = 0;
    PELORA_CASE(currentValueChanged, "currentValueChanged", value)
  };
  // Sent only by the feature's own held-back write.
  struct currentValueChangedDebounced {
    double value = 0;
    PELORA_CASE(currentValueChangedDebounced, "currentValueChangedDebounced", value)
  };
  using Action = std::variant<currentValueChanged, currentValueChangedDebounced, ControlActionCases::isEnabledChanged,
                              ControlActionCases::copyButtonTapped, ControlActionCases::resetButtonTapped>;
};

// What a slider holds and does besides its control and key path, the same
// for every control type and compiled once (SliderControlFeature.cpp): the
// enabled chain, the range and mapping, the pending number and the run it
// started from, the reducer of the five actions, and the equality, dump and
// diff of those fields. A unit holding an editor's dozen sliders then
// compiles, per control type, only the few steps that touch the control.
class SliderControlCore {
 public:
  // The parent's chain followed by the control's own `isEnabled`.
  EnabledContext context;
  ClosedRange range;
  // Present: the slider moves a mapped view value.
  std::optional<RangeMappedConfiguration> rangeMappedConfiguration;
  bool isDebounced = false;
  // The number shown while a held-back change is pending.
  std::optional<double> debouncingValue;

  // The whole chain, the control's own flag included.
  bool isEnabled() const { return context.isEnabled(); }

  // Effect ids are qualified by the slider's place in the feature tree, so
  // each slider debounces on its own.
  enum class CancelID { debounce };

 protected:
  SliderControlCore(EnabledContext context, ClosedRange range, bool isDebounced);
  SliderControlCore(const SliderControlCore&);
  SliderControlCore(SliderControlCore&&) noexcept;
  SliderControlCore& operator=(const SliderControlCore&);
  SliderControlCore& operator=(SliderControlCore&&) noexcept;
  ~SliderControlCore();

  // One locked write of the control, by the type's own step.
  struct Edit {
    enum class Kind {
      // The number at the key path.
      write,
      // The number, only over the control as it read at `start`.
      writeAtStart,
      // The control's own switch, carried into the run's start when the
      // control still reads as it.
      setEnabled,
      // The whole control to its default.
      reset,
    };
    Kind kind;
    double number = 0;
    bool flag = false;
    const std::any* start = nullptr;
  };
  // What the reducer asks of the control's type.
  struct Steps {
    void (*apply)(SliderControlCore&, const Edit&);
    // The control as it reads now, copied.
    std::any (*capture)(const SliderControlCore&);
  };
  static Effect<SliderActionCases::Action> reduce(SliderControlCore& state, const Steps& steps,
                                                  const SliderActionCases::Action& action);

  // The fields besides the control and the key path; of the mapping only
  // its presence counts.
  bool sameSettings(const SliderControlCore& other) const;
  // The state's dump, "State(control: …, context: …, keyPath: …, range: …,
  // isDebounced: …, debouncingValue: …)", given the control's dump.
  void dumpState(std::string& out, const std::type_info& state, void (*dumpControl)(std::string&, const void*),
                 const void* control, const std::string& keyPath) const;
  // The field differences, in the order of the dump; the key paths'
  // descriptions are read only when they differ.
  using ControlDiff = void (*)(DiffLines&, const std::string&, std::string_view, const void*, const void*);
  static void diffStates(DiffLines& lines, const std::string& path, ControlDiff diffControl,
                         const void* expectedControl, const void* actualControl, const std::string* expectedKeyPath,
                         const std::string* actualKeyPath, const SliderControlCore& expected,
                         const SliderControlCore& actual);

  // The control (a C) as it read at the first report of the pending run.
  // A std::any, compiled once, rather than a std::optional<C>: a unit that
  // holds an editor's sliders would instantiate the optional for each.
  std::any runStart_;
};

template <Controllable C>
  requires std::equality_comparable<C>
struct SliderControlFeature {
  using Value = typename C::Value;

  class State : public SliderControlCore {
   public:
    Shared<C> control;
    KeyPath<Value, double> keyPath;

    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, ClosedRange range,
          bool isDebounced)
        : SliderControlCore(context.appending(control), range, isDebounced),
          control(std::move(control)),
          keyPath(std::move(keyPath)) {}
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, ClosedRange range,
          RangeMappedConfiguration rangeMappedConfiguration, bool isDebounced)
        : State(std::move(control), context, std::move(keyPath), range, isDebounced) {
      this->rangeMappedConfiguration = std::move(rangeMappedConfiguration);
    }
    // Over the range of a Ranged value type.
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, bool isDebounced)
      requires Ranged<Value>
        : State(std::move(control), context, std::move(keyPath), settingRange<Value>(), isDebounced) {}
    // Over the range and the view mapping of a RangeMapped value type.
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, double> keyPath, bool isDisplayViewValue,
          bool isDebounced)
      requires RangeMapped<Value>
        : State(std::move(control), context, std::move(keyPath), settingRange<Value>(),
                RangeMappedConfiguration{isDisplayViewValue, &Value::realToView, &Value::viewToReal}, isDebounced) {}

    // The control's whole value differs from its default; the switch does not count.
    bool isModified() const {
      return control.read([](const C& c) { return c.isModified(); });
    }
    // The held number while one is pending, else the stored one, whatever
    // the switches say.
    double currentValue() const {
      if (debouncingValue) return *debouncingValue;
      return control.read([&](const C& c) { return keyPath.get(controlledValue(c)); });
    }
    double defaultValue() const {
      return control.read([&](const C& c) { return keyPath.get(c.controlDefault()); });
    }

    // The held-back start of a run is bookkeeping, not state.
    friend bool operator==(const State& a, const State& b) {
      return a.control == b.control && a.keyPath == b.keyPath && a.sameSettings(b);
    }
    PELORA_FIELDS(State, control, context, keyPath, range, isDebounced, debouncingValue)
    static void peloraDump(std::string& out, const State& state) {
      state.dumpState(out, typeid(State), &detail::dumpErased<Shared<C>>, &state.control, state.keyPath.description());
    }
    static void peloraDiff(DiffLines& lines, const std::string& path, const State& expected, const State& actual) {
      const auto before = lines.size();
      const bool samePath = expected.keyPath == actual.keyPath;
      const std::string expectedPath = samePath ? std::string() : expected.keyPath.description();
      const std::string actualPath = samePath ? std::string() : actual.keyPath.description();
      diffStates(lines, path, &detail::diffErased<Shared<C>>, &expected.control, &actual.control,
                 samePath ? nullptr : &expectedPath, samePath ? nullptr : &actualPath, expected, actual);
      if (lines.size() == before && !(expected == actual))
        detail::appendDumpedDiffLine(lines, path, &detail::dumpErased<State>, &expected, &actual);
    }

   private:
    friend struct SliderControlFeature;
    static void apply(SliderControlCore& core, const Edit& edit) {
      State& state = static_cast<State&>(core);
      state.control.withLock([&](C& c) {
        switch (edit.kind) {
          case Edit::Kind::write:
            state.keyPath.set(controlledValue(c), edit.number);
            break;
          case Edit::Kind::writeAtStart:
            if (const C* start = std::any_cast<C>(edit.start))
              if (c == *start) state.keyPath.set(controlledValue(c), edit.number);
            break;
          case Edit::Kind::setEnabled: {
            // The row's own switch is no other holder's write: a pending run
            // still lands.
            C* start = std::any_cast<C>(&state.runStart_);
            const bool atRunStart = start && c == *start;
            c.isEnabled = edit.flag;
            if (atRunStart) start->isEnabled = edit.flag;
            break;
          }
          case Edit::Kind::reset:
            c.reset();
            break;
        }
      });
    }
    static std::any capture(const SliderControlCore& core) {
      return std::any(C(static_cast<const State&>(core).control.get()));
    }
    static constexpr Steps steps{&apply, &capture};
    static Effect<SliderActionCases::Action> run(State& state, const SliderActionCases::Action& action) {
      return SliderControlCore::reduce(state, steps, action);
    }
  };

  using currentValueChanged = SliderActionCases::currentValueChanged;
  using currentValueChangedDebounced = SliderActionCases::currentValueChangedDebounced;
  using isEnabledChanged = ControlActionCases::isEnabledChanged;
  using copyButtonTapped = ControlActionCases::copyButtonTapped;
  using resetButtonTapped = ControlActionCases::resetButtonTapped;
  using Action = SliderActionCases::Action;
  using CancelID = SliderControlCore::CancelID;

  Effect<Action> reduce(State& state, const Action& action) const {
    return State::run(state, action);
  }
};

}  // namespace pelora
