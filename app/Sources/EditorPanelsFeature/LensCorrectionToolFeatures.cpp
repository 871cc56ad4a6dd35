/*
 * Builds the states and reducers behind the switches for DNG, maker-embedded and Lensfun lens
 * corrections, and for the group that holds all three. Each constructor takes a shared control,
 * appends it to the parent's enabled chain and gives every toggle one field of that control, so
 * the toggles work on the settings the parent holds. Actions run the other way: the group's
 * reducer hands a case to the matching source's reducer, which hands it on to a toggle. The
 * constructors depend on the member order in the headers, since context is built from control and
 * the children from both.
 */
#include "EditorPanelsFeature/DNGCorrectionsToolFeature.h"
#include "EditorPanelsFeature/EmbeddedCorrectionsToolFeature.h"
#include "EditorPanelsFeature/LensCorrectionsToolFeature.h"

namespace pelora {

// The parameter is spent after the move, so context and stage2 must read the member, not control_.
// The field path has two steps, through the Control's value to stage2; the control's own switch
// reaches the toggle only by way of context.
DNGCorrectionsToolFeature::State::State(Shared<Control<DNGCorrections>> control_, const EnabledContext& parent)
    : control(std::move(control_)),
      context(parent.appending(control)),
      stage2(control.field(&Control<DNGCorrections>::value, &DNGCorrections::stage2), context,
             keyPath(&DNGCorrections::Stage2::isOn)) {}

Effect<DNGCorrectionsToolFeature::Action> DNGCorrectionsToolFeature::reduce(State& state, const Action& action) const {
  using F = DNGCorrectionsToolFeature;
  // Built on the first call and reused for every later one, whatever the state; nothing from state
  // or action may be captured here.
  static const auto body = scope<F>(&State::stage2, &F::stage2::action, Stage2Toggle{});
  return body.reduce(state, action);
}

// Both toggles get the same context, so the container's switch counts for them alike, while each
// has its own isOn path.
EmbeddedCorrectionsToolFeature::State::State(Shared<Control<EmbeddedCorrections>> control_,
                                             const EnabledContext& parent)
    : control(std::move(control_)),
      context(parent.appending(control)),
      distortion(control.field(&Control<EmbeddedCorrections>::value, &EmbeddedCorrections::distortion), context,
                 keyPath(&EmbeddedCorrections::Distortion::isOn)),
      vignette(control.field(&Control<EmbeddedCorrections>::value, &EmbeddedCorrections::vignette), context,
               keyPath(&EmbeddedCorrections::Vignette::isOn)) {}

Effect<EmbeddedCorrectionsToolFeature::Action> EmbeddedCorrectionsToolFeature::reduce(State& state,
                                                                                      const Action& action) const {
  using F = EmbeddedCorrectionsToolFeature;
  // An action holds one case at a time, so a distortion action concerns the first scope and a
  // vignette action the second. A new switch needs its state, its case and a scope here.
  static const auto body = combine(scope<F>(&State::distortion, &F::distortion::action, DistortionToggle{}),
                                   scope<F>(&State::vignette, &F::vignette::action, VignetteToggle{}));
  return body.reduce(state, action);
}

}  // namespace pelora

namespace pelora {

// The type and the metadata play no part in building the toggles; they are kept for
// lensfunRecord().
LensfunCorrectionsToolFeature::State::State(
    Shared<Control<LensfunCorrections>> control_, Shared<std::optional<LensCorrectionType>> lensCorrectionType_,
    SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata_, const EnabledContext& parent)
    : control(std::move(control_)),
      lensCorrectionType(std::move(lensCorrectionType_)),
      lensCorrectionsMetadata(std::move(lensCorrectionsMetadata_)),
      context(parent.appending(control)),
      distortion(control.field(&Control<LensfunCorrections>::value, &LensfunCorrections::distortion), context,
                 keyPath(&LensfunCorrections::Distortion::isOn)),
      vignette(control.field(&Control<LensfunCorrections>::value, &LensfunCorrections::vignette), context,
               keyPath(&LensfunCorrections::Vignette::isOn)) {}

// Looks the record up in two steps, first the profile id from the type, then the record from the
// metadata. Nothing is cached, so the result follows a change in either.
std::optional<LensfunRecord> LensfunCorrectionsToolFeature::State::lensfunRecord() const {
  const std::optional<UUID> profile = lensCorrectionType.read(
      [](const std::optional<LensCorrectionType>& type) { return type ? type->lensfunProfile() : std::nullopt; });
  if (!profile) return std::nullopt;
  // The return type is spelled out because the lambda returns both std::nullopt and an optional,
  // which deduction would reject.
  return lensCorrectionsMetadata.read(
      [&](const std::optional<LensCorrectionsMetadata>& metadata) -> std::optional<LensfunRecord> {
        if (!metadata) return std::nullopt;
        // The lookup gives a pointer, null when no record matches. The record is copied out before
        // the read ends, so no caller holds a pointer into the shared metadata.
        const LensfunRecord* record = metadata->lensfunRecord(*profile);
        return record ? std::optional(*record) : std::nullopt;
      });
}

Effect<LensfunCorrectionsToolFeature::Action> LensfunCorrectionsToolFeature::reduce(State& state,
                                                                                    const Action& action) const {
  using F = LensfunCorrectionsToolFeature;
  static const auto body = combine(scope<F>(&State::distortion, &F::distortion::action, DistortionToggle{}),
                                   scope<F>(&State::vignette, &F::vignette::action, VignetteToggle{}));
  return body.reduce(state, action);
}

// Each child gets this context as its parent, so the chains nest: the Lensfun vignette toggle sees
// the editor's chain, then this container's switch, then the Lensfun control's switch. The
// metadata is moved straight into the Lensfun child because this state keeps no copy, while the
// type is passed on and also kept.
LensCorrectionsToolFeature::State::State(Shared<EditLensCorrections> control_,
                                         Shared<std::optional<LensCorrectionType>> lensCorrectionType_,
                                         SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata,
                                         const EnabledContext& parent)
    : control(std::move(control_)),
      lensCorrectionType(std::move(lensCorrectionType_)),
      context(parent.appending(control)),
      dng(control.field(&EditLensCorrections::dngCorrections), context),
      embedded(control.field(&EditLensCorrections::embeddedCorrections), context),
      lensfun(control.field(&EditLensCorrections::lensfunCorrections), lensCorrectionType,
              std::move(lensCorrectionsMetadata), context) {}

Effect<LensCorrectionsToolFeature::Action> LensCorrectionsToolFeature::reduce(State& state,
                                                                              const Action& action) const {
  using F = LensCorrectionsToolFeature;
  // The applied type is not consulted here: an action reaches the child its case names, even if
  // another source is the one shown.
  static const auto body =
      combine(scope<F>(&State::dng, &F::dng::action, DNGCorrectionsToolFeature{}),
              scope<F>(&State::embedded, &F::embedded::action, EmbeddedCorrectionsToolFeature{}),
              scope<F>(&State::lensfun, &F::lensfun::action, LensfunCorrectionsToolFeature{}));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(DNGCorrectionsToolFeature)
PELORA_STATE_DEFINITION(DNGCorrectionsToolFeature)
DNGCorrectionsToolFeature::State::State(const State&) = default;
// The move is declared noexcept in the class, so this default must keep that promise; std::vector,
// for one, moves its elements on growth only if that cannot throw, or if they cannot be copied.
DNGCorrectionsToolFeature::State::State(State&&) noexcept = default;
DNGCorrectionsToolFeature::State& DNGCorrectionsToolFeature::State::operator=(const State&) = default;
DNGCorrectionsToolFeature::State& DNGCorrectionsToolFeature::State::operator=(State&&) noexcept = default;
DNGCorrectionsToolFeature::State::~State() = default;
PELORA_ACTION_DEFINITION(EmbeddedCorrectionsToolFeature)
PELORA_STATE_DEFINITION(EmbeddedCorrectionsToolFeature)
EmbeddedCorrectionsToolFeature::State::State(const State&) = default;
EmbeddedCorrectionsToolFeature::State::State(State&&) noexcept = default;
EmbeddedCorrectionsToolFeature::State& EmbeddedCorrectionsToolFeature::State::operator=(const State&) = default;
EmbeddedCorrectionsToolFeature::State& EmbeddedCorrectionsToolFeature::State::operator=(State&&) noexcept = default;
EmbeddedCorrectionsToolFeature::State::~State() = default;
// The Lensfun child's struct lists no copy or move members of its own, so the defaults below also
// bring its memberwise copies into this unit.
PELORA_ACTION_DEFINITION(LensCorrectionsToolFeature)
PELORA_STATE_DEFINITION(LensCorrectionsToolFeature)
LensCorrectionsToolFeature::State::State(const State&) = default;
LensCorrectionsToolFeature::State::State(State&&) noexcept = default;
LensCorrectionsToolFeature::State& LensCorrectionsToolFeature::State::operator=(const State&) = default;
LensCorrectionsToolFeature::State& LensCorrectionsToolFeature::State::operator=(State&&) noexcept = default;
LensCorrectionsToolFeature::State::~State() = default;

}  // namespace pelora
