#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/KeyboardSettingsFeature.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

using F = KeyboardSettingsFeature;

TEST(KeyboardSettingsFeature, NoStoredValuesReadAsTheDefaults) {
  TestStore<F> store(withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::test); },
                                      [] { return F::State(); }));
  EXPECT_EQ(store.state().numberRowMode.get(), NumberRowMode::preferRatings);
  EXPECT_FALSE(store.state().toggleRatingOnRepeat.get());
  EXPECT_FALSE(store.state().toggleLookOnRepeat.get());
}

TEST(KeyboardSettingsFeature, EachChoiceWritesItsSharedValue) {
  TestStore<F> store(withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::test); },
                                      [] { return F::State(); }));
  store.send(F::numberRowModeChanged{NumberRowMode::split},
             [](F::State& s) { s.numberRowMode.set(NumberRowMode::split); });
  store.send(F::toggleRatingOnRepeatChanged{true}, [](F::State& s) { s.toggleRatingOnRepeat.set(true); });
  store.send(F::toggleLookOnRepeatChanged{true}, [](F::State& s) { s.toggleLookOnRepeat.set(true); });
  // The value already stored changes nothing.
  store.send(F::toggleLookOnRepeatChanged{true});
  // Every holder of the key sees the write.
  EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::split);
}

}  // namespace
}  // namespace pelora
