/*
 * Keeps the crop mode controls and the shared geometry model in agreement, in two directions. A
 * binding that changes the mode or the custom ratio is written into the model by a change handler.
 * The turn, reset and swap buttons edit the model first, and refreshRatioControls then derives the
 * controls from it. The model holds ratios in the terms of the unturned photo while the controls
 * show them as displayed, so each crossing between the two accounts for the orientation.
 */
#include "CropEditorFeature/Modes/CropModeFeature.h"

#include <utility>

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using Kind = CropModeFeature::ModeOption::Kind;

CropRatio::Relation turnedRelation(std::int64_t width, std::int64_t height, CropOrientation orientation) {
  // Swapping is its own inverse. On a photo turned a quarter, a displayed 3:2 is stored as 2:3,
  // and turning the stored terms again gives back 3:2.
  return orientation.isQuarterTurn() ? CropRatio::Relation{height, width} : CropRatio::Relation{width, height};
}

// The selection the crop settings call for, for a selection that is neither
// custom nor free. Presets and custom terms are matched against the same
// displayed size (turned with the photo), so an `original` ratio of a photo
// turned a quarter reads as its turned aspect.
CropModeFeature::ModeOption derivedModeSelection(const CropModeFeature::State& state, const CropSettings& settings, CropOrientation orientation,
                                   const std::optional<Size>& displayedSize) {
  // Only the ratio is turned; the constraint flag is compared as stored. The order of the tests
  // below matters, since the first that holds decides the selection.
  CropSettings oriented = settings;
  oriented.ratio = settings.ratio.oriented(orientation);
  // Tested ahead of the size, so that default settings read as "As Shot" even while no size is
  // known.
  if (oriented == CropSettings::defaultValue()) return CropModeFeature::ModeOption::original();
  // Without a size the ratios below cannot be estimated, so settings other than the default read
  // as custom.
  if (!displayedSize) return CropModeFeature::ModeOption::custom();
  // Only choosing "Free" clears the constraint, so a free crop reads as free.
  if (!oriented.isRatioConstrained) return CropModeFeature::ModeOption::free();
  const RatioWithOriginalSizeEstimate stored{oriented.ratio, *displayedSize};
  for (const CropModeFeature::ModeOption& option : state.modeOptions) {
    // The fixed options carry no preset ratio to compare. Among the presets, the first match in
    // list order wins.
    if (option.kind != Kind::ratio) continue;
    if (RatioWithOriginalSizeEstimate{option.option.ratio(), *displayedSize} == stored) return option;
  }
  return CropModeFeature::ModeOption::custom();
}

void applyModeSelection(CropModeFeature::State& state) {
  // A cleared selection counts as choosing "As Shot": the state gets that option and the model
  // gets the default crop settings.
  if (!state.modeSelection) {
    state.modeSelection = CropModeFeature::ModeOption::original();
    state.geometryModel.withLock([](GeometryEditorModel& model) {
      model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value = CropSettings::defaultValue(); });
    });
    return;
  }
  const CropModeFeature::ModeOption option = *state.modeSelection;
  state.geometryModel.withLock([&](GeometryEditorModel& model) {
    switch (option.kind) {
      case Kind::original:
        model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value = CropSettings::defaultValue(); });
        break;
      case Kind::ratio: {
        // The preset is named as the user sees it, so its terms are turned back before being
        // stored. The orientation comes from the model under the same lock as the write.
        const CropRatio::Relation r = turnedRelation(option.option.width, option.option.height, model.orientation());
        model.modifyComponent(
            [&](GeometryComponent& c) { c.crop.settings.value.ratio = CropRatio::relation(r.width, r.height); });
        model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.isRatioConstrained = true; });
        break;
      }
      // Custom and free change only the constraint flag and keep the stored ratio, so choosing
      // "Custom" after a preset starts from that preset's ratio.
      case Kind::custom:
        model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.isRatioConstrained = true; });
        break;
      case Kind::free:
        model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.isRatioConstrained = false; });
        break;
    }
  });
}

// Writes the ratio alone and leaves the constraint flag to the mode selection. With the photo
// turned a quarter, custom terms 5:4 are stored as 4:5.
void applyCustomRatio(CropModeFeature::State& state) {
  const CropModeFeature::CustomRatio custom = state.customRatio;
  state.geometryModel.withLock([&](GeometryEditorModel& model) {
    const CropRatio::Relation r = turnedRelation(custom.width, custom.height, model.orientation());
    model.modifyComponent(
        [&](GeometryComponent& c) { c.crop.settings.value.ratio = CropRatio::relation(r.width, r.height); });
  });
}

CropOverlayType nextOverlay(CropOverlayType type) {
  switch (type) {
    case CropOverlayType::none: return CropOverlayType::thirds;
    case CropOverlayType::thirds: return CropOverlayType::quartered;
    case CropOverlayType::quartered: return CropOverlayType::fine;
    case CropOverlayType::fine: return CropOverlayType::none;
  }
  // Reached only by a value outside the enumerators; the cycle then restarts at thirds.
  return CropOverlayType::thirds;
}

// Every branch works directly on the shared values and returns no effect. An action that matches
// no branch, such as a binding, passes through unchanged.
Effect<CropModeFeature::Action> reduceButtons(CropModeFeature::State& state, const CropModeFeature::Action& action) {
  if (const auto* turn = std::get_if<CropModeFeature::orientationButtonTapped>(&action)) {
    state.geometryModel.withLock([&](GeometryEditorModel& model) {
      model.modifyComponent([&](GeometryComponent& c) {
        c.orientation.settings.value = c.orientation.settings.value.stepped(turn->isClockwise);
      });
    });
    // The turn leaves the stored ratio as it is, but its displayed terms can change: a stored 3:2
    // shows as 2:3 after a quarter turn. The refresh reads the model itself, so it runs once the
    // lock above has been left.
    state.refreshRatioControls();
  } else if (std::holds_alternative<CropModeFeature::overlayButtonTapped>(action)) {
    state.cropOverlayType.withLock([](CropOverlayType& type) { type = nextOverlay(type); });
  } else if (std::holds_alternative<CropModeFeature::resetButtonTapped>(action)) {
    state.geometryModel.withLock([](GeometryEditorModel& model) {
      model.modifyComponent([](GeometryComponent& c) { c.crop = Crop::defaultValue(); });
      model.modifyComponent([](GeometryComponent& c) { c.orientation = Orientation::defaultValue(); });
    });
    state.refreshRatioControls();
  } else if (std::holds_alternative<CropModeFeature::swapRatioButtonTapped>(action)) {
    // Inverting needs the photo's size, so without one the button does nothing. The size is passed
    // unturned because the stored ratio is in unturned terms too.
    const std::optional<Size> size = state.originalOrientedNativeSize.get();
    if (!size) return Effect<CropModeFeature::Action>::none();
    state.geometryModel.withLock([&](GeometryEditorModel& model) {
      model.modifyComponent(
          [&](GeometryComponent& c) { c.crop.settings.value.ratio = c.crop.settings.value.ratio.inverted(*size); });
    });
    state.refreshRatioControls();
  }
  return Effect<CropModeFeature::Action>::none();
}

}  // namespace

Shared<CropOverlayType> cropOverlayTypePreference() {
  return Shared<CropOverlayType>(SharedKey::preference("cropOverlayType"), CropOverlayType::thirds);
}

const std::vector<CropModeFeature::RatioOption>& CropModeFeature::RatioOption::allCases() {
  // Each preset other than the square also has its inverse in the list, so a preset ratio seen
  // after a quarter turn can still match a preset: 16:9 becomes 9:16. The order here is also the
  // order of the mode options and of the matching.
  static const std::vector<RatioOption> presets{{"Square", 1, 1}, {"3:2", 3, 2},  {"2:3", 2, 3},
                                                {"4:3", 4, 3},    {"3:4", 3, 4},  {"4:5", 4, 5},
                                                {"5:4", 5, 4},    {"9:16", 9, 16}, {"16:9", 16, 9}};
  return presets;
}

std::string CropModeFeature::ModeOption::displayName() const {
  switch (kind) {
    case Kind::ratio: return option.name;
    case Kind::original: return "As Shot";
    case Kind::custom: return "Custom";
    case Kind::free: return "Free";
  }
  return {};
}

CropModeFeature::State::State(Shared<GeometryEditorModel> model, SharedReader<std::optional<Size>> size)
    : geometryModel(std::move(model)),
      originalOrientedNativeSize(std::move(size)),
      cropOverlayType(cropOverlayTypePreference()) {
  // The options must be in place before the refresh below, which searches them for a preset that
  // matches the model.
  modeOptions = {ModeOption::original(), ModeOption::custom(), ModeOption::free()};
  for (const RatioOption& preset : RatioOption::allCases()) modeOptions.push_back(ModeOption::ratio(preset));
  refreshRatioControls();
}

void CropModeFeature::State::refreshRatioControls() {
  // Settings and orientation are taken in one read, so the ratio is turned by the orientation that
  // belongs to it.
  const auto [settings, orientation] = geometryModel.read([](const GeometryEditorModel& model) {
    return std::pair(model.cropSettings(), model.orientation());
  });
  const std::optional<Size> size = originalOrientedNativeSize.get();
  std::optional<Size> displayed;
  if (size) displayed = orientation.orientedSize(*size);

  CustomRatio custom;  // 1:1 without a size
  if (displayed) {
    // The stored ratio is turned first and then estimated against the turned size, so both
    // describe the photo as displayed. A stored 4:5 under a quarter turn gives the fields 5:4.
    const auto [w, h] = settings.ratio.oriented(orientation).relationEstimate(*displayed);
    custom = CustomRatio{w, h};
  }
  if (!(customRatio == custom)) customRatio = custom;

  // Custom and free selections survive a refresh; an empty, "As Shot" or preset selection is
  // derived again. Once the derivation itself yields custom or free, later refreshes leave that in
  // place as well. The custom terms above are updated in either case.
  if (modeSelection && (modeSelection->kind == Kind::custom || modeSelection->kind == Kind::free)) return;
  const ModeOption derived = derivedModeSelection(*this, settings, orientation, displayed);
  if (!(modeSelection == derived)) modeSelection = derived;
}

BindingAction<CropModeFeature::State> CropModeFeature::selectMode(std::optional<ModeOption> option) {
  return BindingAction<State>::set(&State::modeSelection, std::move(option));
}

BindingAction<CropModeFeature::State> CropModeFeature::setCustomWidth(std::int64_t width) {
  // The term is clamped before the action is built, so the binding carries the clamped number and
  // the change handler writes that one to the model.
  return BindingAction<State>::set(&State::customRatio, &CustomRatio::width, CustomRatio::clampedTerm(width));
}

BindingAction<CropModeFeature::State> CropModeFeature::setCustomHeight(std::int64_t height) {
  return BindingAction<State>::set(&State::customRatio, &CustomRatio::height, CustomRatio::clampedTerm(height));
}

Effect<CropModeFeature::Action> CropModeFeature::reduce(State& state, const Action& action) const {
  // The change handlers wrap the bindings alone, so what the buttons and the
  // refresh change never writes back into the model.
  static const auto body = combine(
      bindingReducer<CropModeFeature>(&binding::action)
          .onChange([](const State& s) { return s.modeSelection; },
                    [](const std::optional<ModeOption>&, State& s) {
                      // The handler ignores the value it is given because the state already holds
                      // the new selection.
                      applyModeSelection(s);
                      return Effect<Action>::none();
                    })
          .onChange([](const State& s) { return s.customRatio; },
                    [](const CustomRatio&, State& s) {
                      // Runs for a change of either term and writes both, as the model stores them
                      // as one relation.
                      applyCustomRatio(s);
                      return Effect<Action>::none();
                    }),
      reducer<CropModeFeature>(&reduceButtons));
  return body.reduce(state, action);
}

}  // namespace pelora
