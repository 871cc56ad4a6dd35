/*
 * Drives the crop mode's picker, typed ratio terms, turns, reset and overlay button through a test
 * store and checks both what is stored and what is shown. The two differ once the photo is turned:
 * the stored ratio belongs to the unturned photo, while the picker and the terms read it as the
 * photo now stands. Choices are therefore turned on their way into the geometry model, and turned
 * again when the controls are refreshed from it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CropEditorFeature/Modes/CropModeFeature.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

using F = CropModeFeature;
using Option = F::ModeOption;

// An unknown name fails the test without stopping it, and the caller carries on with a
// default-built option.
F::RatioOption preset(const std::string& name) {
  for (const auto& option : F::RatioOption::allCases())
    if (option.name == name) return option;
  ADD_FAILURE() << "no preset " << name;
  return {};
}

// The default size is 3:2, so an untouched component starts with the terms {3, 2}, or {2, 3} after
// one turn. Pass std::nullopt for a photo whose size isn't known.
F::State stateFor(const GeometryComponent& component, std::optional<Size> size = Size{6000, 4000}) {
  return F::State(Shared<GeometryEditorModel>(GeometryEditorModel(component)),
                  SharedReader<std::optional<Size>>::constant(size));
}

GeometryComponent turned(CropOrientation orientation) {
  GeometryComponent c;
  c.orientation.settings.value = orientation;
  return c;
}

GeometryComponent withRatio(CropRatio ratio, CropOrientation orientation = CropOrientation::up) {
  GeometryComponent c = turned(orientation);
  c.crop.settings.value.ratio = std::move(ratio);
  return c;
}

TEST(CropModeFeature, RatioChoicesAndRefreshes) {
  struct Case {
    const char* name;
    GeometryComponent component;
    std::vector<F::Action> actions;
    CropRatio storedRatio;
    Option selection;
    F::CustomRatio custom;
  };
  GeometryComponent moved = turned(CropOrientation::right);
  moved.crop.settings.value.center = {0.4, 0.5};
  // A stored relation is matched by its terms, so 6:4 reads as custom although it equals 3:2. A
  // plain number is matched by nearness: 1.51 is close enough to 1.5, 1.52 is not, and its terms
  // are reduced from 152:100 to 38:25. Typed terms are held to 1 to 1000.
  const Case cases[] = {
      {"3:2 picked while turned right", turned(CropOrientation::right),
       {F::binding{F::selectMode(Option::ratio(preset("3:2")))}}, CropRatio::relation(2, 3),
       Option::ratio(preset("3:2")), {3, 2}},
      {"stored relation 6:4", withRatio(CropRatio::relation(6, 4)), {}, CropRatio::relation(6, 4), Option::custom(),
       {6, 4}},
      {"stored ratio 1.51", withRatio(1.51), {}, CropRatio(1.51), Option::ratio(preset("3:2")), {151, 100}},
      {"stored ratio 1.52", withRatio(1.52), {}, CropRatio(1.52), Option::custom(), {38, 25}},
      {"swap of the photo's own ratio", withRatio(CropRatio::original()), {F::swapRatioButtonTapped{}},
       CropRatio(4000.0 / 6000.0), Option::ratio(preset("2:3")), {2, 3}},
      {"the photo's own ratio turned right, crop moved", moved, {}, CropRatio::original(),
       Option::ratio(preset("2:3")), {2, 3}},
      {"typing 0", {}, {F::binding{F::setCustomWidth(0)}}, CropRatio::relation(1, 2), Option::custom(), {1, 2}},
      {"typing 5000", {}, {F::binding{F::setCustomHeight(5000)}}, CropRatio::relation(3, 1000), Option::custom(),
       {3, 1000}},
      {"free", withRatio(CropRatio::relation(6, 4)), {F::binding{F::selectMode(Option::free())}},
       CropRatio::relation(6, 4), Option::free(), {6, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestStore<F> store(stateFor(c.component));
    store.setExhaustivity(Exhaustivity::off);
    for (const auto& action : c.actions) store.send(action);
    // The editor refreshes after every change of the crop settings.
    F::State state = store.state();
    // The refresh derives the picker from the stored ratio, except that free stays free: the same
    // stored 6:4 without that choice reads as custom.
    state.refreshRatioControls();
    EXPECT_EQ(state.geometryModel.get().cropSettings().ratio, c.storedRatio);
    EXPECT_EQ(state.modeSelection, c.selection);
    EXPECT_EQ(state.customRatio, c.custom);
  }
}

TEST(CropModeFeature, TypedTermsAreClampedAndStoredTurnedWithThePhoto) {
  TestStore<F> store(stateFor(turned(CropOrientation::left)));
  // Turned left, the 3:2 photo reads as {2, 3}. Typing 0 makes that {1, 3}, which is stored turned
  // back as 3:1. The picker isn't listed as changed, because the send alone doesn't refresh it.
  store.send(F::binding{F::setCustomWidth(0)}, [](F::State& s) {
    s.customRatio.width = 1;
    s.geometryModel.withLock([](GeometryEditorModel& m) {
      m.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.ratio = CropRatio::relation(3, 1); });
    });
  });
  store.send(F::binding{F::setCustomHeight(5000)}, [](F::State& s) {
    s.customRatio.height = 1000;
    s.geometryModel.withLock([](GeometryEditorModel& m) {
      m.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.ratio = CropRatio::relation(1000, 1); });
    });
  });
}

TEST(CropModeFeature, TurnsResetAndTheOverlayButtonNeverRunTheChangeHandlers) {
  GeometryComponent component = withRatio(CropRatio::relation(3, 2));
  TestStore<F> store(stateFor(component));
  EXPECT_EQ(store.state().modeSelection, Option::ratio(preset("3:2")));
  // One turn: the stored ratio stays, the picker and terms read it turned.
  store.send(F::orientationButtonTapped{true}, [](F::State& s) {
    s.geometryModel.withLock([](GeometryEditorModel& m) {
      m.modifyComponent([](GeometryComponent& c) { c.orientation.settings.value = CropOrientation::right; });
    });
    s.modeSelection = Option::ratio(preset("2:3"));
    s.customRatio = {2, 3};
  });
  // Three more turns complete the circle, so the whole component must equal the first one; a ratio
  // rewritten on the way would show here.
  for (int i = 0; i < 3; ++i) {
    store.setExhaustivity(Exhaustivity::off);
    store.send(F::orientationButtonTapped{true});
  }
  EXPECT_EQ(store.state().geometryModel.get().component(), component);
  store.setExhaustivity(Exhaustivity::on);

  // The terms are already {3, 2} after the full circle, which is also what the untouched photo
  // gives, so only the component and the picker change.
  store.send(F::resetButtonTapped{}, [](F::State& s) {
    s.geometryModel.withLock([](GeometryEditorModel& m) { m.setComponent(GeometryComponent{}); });
    s.modeSelection = Option::original();
  });
  store.send(F::overlayButtonTapped{}, [](F::State& s) { s.cropOverlayType.set(CropOverlayType::quartered); });
}

TEST(CropModeFeature, AnUnknownStoredOverlayReadsAsThirds) {
  // Written before the state is built, so that its first read meets a value no overlay type has.
  dependency<UserPreferencesKey>()->setText("cropOverlayType", "\"diagonal\"");
  TestStore<F> store(stateFor({}));
  EXPECT_EQ(store.state().cropOverlayType.get(), CropOverlayType::thirds);
  store.setExhaustivity(Exhaustivity::off);
  store.send(F::overlayButtonTapped{});
  EXPECT_EQ(store.state().cropOverlayType.get(), CropOverlayType::quartered);
  for (int i = 0; i < 3; ++i) store.send(F::overlayButtonTapped{});
  EXPECT_EQ(store.state().cropOverlayType.get(), CropOverlayType::thirds);
}

TEST(CropModeFeature, WithoutAPhotoSizeTheTermsAreOneAndTheSwapDoesNothing) {
  TestStore<F> store(stateFor(withRatio(CropRatio::relation(16, 9)), std::nullopt));
  EXPECT_EQ(store.state().customRatio, (F::CustomRatio{1, 1}));
  EXPECT_EQ(store.state().modeSelection, Option::custom());
  // With no closure, the exhaustive store fails if the swap changes anything.
  store.send(F::swapRatioButtonTapped{});
}

TEST(CropModeFeature, AsShotResetsCentreRotationAndScale) {
  GeometryComponent component = withRatio(CropRatio::relation(4, 5));
  component.crop.settings.value.center = {0.3, 0.3};
  component.crop.settings.value.rotation = CropRotation(0.2);
  component.crop.settings.value.scaleAfterFit = 0.6;
  TestStore<F> store(stateFor(component));
  store.send(F::binding{F::selectMode(Option::original())}, [](F::State& s) {
    s.modeSelection = Option::original();
    // The crop settings are replaced whole, so the 4:5 ratio goes too, not just the centre,
    // rotation and scale.
    s.geometryModel.withLock([](GeometryEditorModel& m) {
      m.modifyComponent([](GeometryComponent& c) { c.crop.settings.value = CropSettings::defaultValue(); });
    });
  });
}

}  // namespace
}  // namespace pelora
