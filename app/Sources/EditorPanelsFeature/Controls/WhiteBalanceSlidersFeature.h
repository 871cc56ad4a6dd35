// A stored white balance preference (as shot or custom, separately for
// temperature and tint) presented as two sliders. The sliders never see the
// preference: they edit the balance resolved against a provider of the
// photo's as-shot values, and every write stores it back, custom only where
// a number differs from the as-shot one. So a slider moved back onto the
// as-shot number returns that component to "as shot", and each action also
// tidies a stored preference (a custom number equal to the as-shot value,
// a stored range other than the family's).
//
// One design over two families, named by family:
//   KWhiteBalanceSlidersFeature<LibRAWBalanceContext>   kelvin 2000…20000 (mapped), tint -150…150
//   FWhiteBalanceSlidersFeature<DisplayBalanceContext>  amounts -2.5…2.0 and -2…2, linear
// The pair has no view of its own; whoever shows it picks labels and where
// the two resets to "as shot" are offered.
#pragma once

#include <cmath>
#include <concepts>
#include <optional>
#include <utility>
#include <variant>

#include "EditorControls/RangeMappedConfiguration.h"
#include "EditorPanelsFeature/Controls/SliderControlFeature.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace detail {
// What a family's temperature slider maps: kelvin moves on KTemperature's own
// scale, shown and typed as kelvin; display amounts move linearly.
template <class Temperature>
std::optional<RangeMappedConfiguration> whiteBalanceTemperatureMapping() {
  if constexpr (requires(double x) {
                  { Temperature::realToView(x) } -> std::convertible_to<double>;
                }) {
    return RangeMappedConfiguration{false, &Temperature::realToView, &Temperature::viewToReal};
  } else {
    return std::nullopt;
  }
}
}  // namespace detail

template <class Family, class Provider>
  requires std::same_as<typename Provider::WhiteBalanceFamily, Family> && std::equality_comparable<Provider>
struct WhiteBalanceSlidersFeature {
  using Pair = typename Family::Pair;
  using Temperature = decltype(Pair::temperature);
  using Tint = decltype(Pair::tint);
  using Resolved = ControlWithDefault<Pair>;
  using Slider = SliderControlFeature<Resolved>;

  // `family` as a resolved control against `provider`. A number that is not
  // finite is refused (the stored form could no longer be saved): the
  // balance stays as it was and the refusal is reported.
  static Shared<Resolved> resolvedView(const Shared<Family>& family, const Provider& provider) {
    return family.computed([provider](const Family& wb) { return wb.resolvedTemperatureAndTint(provider); },
                           [provider](Family& wb, const Resolved& resolved) {
                             if (!std::isfinite(componentValue(resolved.value.temperature)) ||
                                 !std::isfinite(componentValue(resolved.value.tint))) {
                               reportIssue("A white balance slider wrote a number that is not finite; the white "
                                           "balance was left as it was.");
                               return;
                             }
                             wb.setResolvedTemperatureAndTint(provider, resolved);
                           });
  }

  struct State {
    Shared<Family> control;
    typename Slider::State temp;
    typename Slider::State tint;
    // The provider given at creation; the sliders' resolved view holds a copy.
    Provider defaultValues;

    // `context` is the creator's chain; each slider appends the white
    // balance's own switch (not the switches of its two records).
    State(Shared<Family> control_, Provider defaultValues_, const EnabledContext& context)
        : control(std::move(control_)),
          temp(makeTemp(resolvedView(control, defaultValues_), context)),
          tint(resolvedView(control, defaultValues_), context, keyPath(&Pair::tint, Tint::valueMember()),
               Tint::typeRange, false),
          defaultValues(std::move(defaultValues_)) {}

    PELORA_RECORD(State, control, temp, tint, defaultValues)

   private:
    static typename Slider::State makeTemp(Shared<Resolved> resolved, const EnabledContext& context) {
      auto path = keyPath(&Pair::temperature, Temperature::valueMember());
      if (auto mapping = detail::whiteBalanceTemperatureMapping<Temperature>())
        return {std::move(resolved), context, std::move(path), Temperature::typeRange, std::move(*mapping), false};
      return {std::move(resolved), context, std::move(path), Temperature::typeRange, false};
    }
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct temp {
    typename Slider::Action action;
    PELORA_CASE(temp, "temp", action)
  };
  struct tint {
    typename Slider::Action action;
    PELORA_CASE(tint, "tint", action)
  };
  struct copyButtonTapped {
    PELORA_EMPTY_CASE(copyButtonTapped, "copyButtonTapped")
  };
  struct resetTempButtonTapped {
    PELORA_EMPTY_CASE(resetTempButtonTapped, "resetTempButtonTapped")
  };
  struct resetTintButtonTapped {
    PELORA_EMPTY_CASE(resetTintButtonTapped, "resetTintButtonTapped")
  };
  using Action = std::variant<binding, temp, tint, copyButtonTapped, resetTempButtonTapped, resetTintButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const {
    using F = WhiteBalanceSlidersFeature;
    static const auto body = combine(bindingReducer<F>(&F::binding::action),
                                     scope<F>(&State::temp, &F::temp::action, Slider{}),
                                     scope<F>(&State::tint, &F::tint::action, Slider{}),
                                     reducer<F>([](State& s, const Action& a) { return reduceOwn(s, a); }));
    return body.reduce(state, action);
  }

 private:
  // After either slider ran, its component is written back as the slider now
  // reads it, which also normalises what is stored. The two resets put one
  // component back to as shot, switched on.
  static Effect<Action> reduceOwn(State& state, const Action& action) {
    const Provider& provider = state.defaultValues;
    if (std::holds_alternative<temp>(action)) {
      // Read before taking the lock: the slider's control is a view of the
      // same white balance.
      const Temperature written = state.temp.control.get().value.temperature;
      state.control.withLock([&](Family& wb) {
        wb.modifyResolvedTemperatureAndTint(provider, [&](Resolved& r) { r.value.temperature = written; });
      });
    } else if (std::holds_alternative<tint>(action)) {
      const Tint written = state.tint.control.get().value.tint;
      state.control.withLock([&](Family& wb) {
        wb.modifyResolvedTemperatureAndTint(provider, [&](Resolved& r) { r.value.tint = written; });
      });
    } else if (std::holds_alternative<resetTempButtonTapped>(action)) {
      state.control.withLock([&](Family& wb) {
        wb.modifyResolvedTemperatureAndTint(provider, [](Resolved& r) { r.value.temperature = r.defaultValue.temperature; });
      });
    } else if (std::holds_alternative<resetTintButtonTapped>(action)) {
      state.control.withLock([&](Family& wb) {
        wb.modifyResolvedTemperatureAndTint(provider, [](Resolved& r) { r.value.tint = r.defaultValue.tint; });
      });
    }
    return {};
  }
};

template <KWhiteBalanceDefaultValues Provider>
using KWhiteBalanceSlidersFeature = WhiteBalanceSlidersFeature<KWhiteBalance, Provider>;
template <FWhiteBalanceDefaultValues Provider>
using FWhiteBalanceSlidersFeature = WhiteBalanceSlidersFeature<FWhiteBalance, Provider>;

}  // namespace pelora
