/*
 * Checks the keyboard settings feature through a test store: first the values a fresh state reads,
 * then that each change action writes its value. Each state is built inside withDependencies with
 * the test context set, so its shared values are created under that context. The closure passed to
 * send states the expected change.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/KeyboardSettingsFeature.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

using KeysF = KeyboardSettingsFeature;

TEST(KeyboardSettingsFeature, NoStoredValuesReadAsTheDefaults) {
  TestStore<KeysF> store(withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::test); },
                                      [] { return KeysF::State(); }));
  EXPECT_EQ(store.state().numberRowMode.get(), NumberRowMode::preferRatings);
  EXPECT_FALSE(store.state().toggleRatingOnRepeat.get());
  EXPECT_FALSE(store.state().toggleLookOnRepeat.get());
}

TEST(KeyboardSettingsFeature, EachChoiceWritesItsSharedValue) {
  TestStore<KeysF> store(withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::test); },
                                      [] { return KeysF::State(); }));
  store.send(KeysF::numberRowModeChanged{NumberRowMode::split},
             [](KeysF::State& s) { s.numberRowMode.set(NumberRowMode::split); });
  // Both flags read false by default, so true is a real change here, while sending true again
  // below is not.
  store.send(KeysF::toggleRatingOnRepeatChanged{true}, [](KeysF::State& s) { s.toggleRatingOnRepeat.set(true); });
  store.send(KeysF::toggleLookOnRepeatChanged{true}, [](KeysF::State& s) { s.toggleLookOnRepeat.set(true); });
  // The value already stored changes nothing.
  store.send(KeysF::toggleLookOnRepeatChanged{true});
  // Every holder of the key sees the write.
  EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::split);
}

}  // namespace
}  // namespace pelora
