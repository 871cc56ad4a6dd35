/*
 * Checks the defaults of the preferences, the text they are stored as, and the start-up steps that
 * may act once per store. Values are read and set through SharedReaderKey, while preferences()
 * looks at the raw text beneath to see what was stored. The start-up steps leave marker texts
 * there, which stop them from acting again.
 */
#include "SettingsModel/PreferenceKeys.h"

#include <gtest/gtest.h>

#include "Dependencies/Dependencies.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

// Looked up on every call, so that inside withDependencies it gives the store installed there.
std::shared_ptr<UserPreferences> preferences() { return dependency<UserPreferencesKey>(); }

TEST(PreferenceKeys, FreshPreferencesReadTheDefaults) {
  EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::preferRatings);
  EXPECT_FALSE(SharedReaderKey::toggleRatingOnRepeat().get());
  EXPECT_FALSE(SharedReaderKey::toggleLookOnRepeat().get());
  EXPECT_TRUE(SharedReaderKey::openTransferWhenCameraCardDetected().get());
  EXPECT_TRUE(SharedReaderKey::watchedArrivalAutoAdvance().get());
  EXPECT_TRUE(SharedReaderKey::watchedArrivalApplyAdjustments().get());
  EXPECT_FALSE(SharedReaderKey::isCameraCardMounted().get());
  EXPECT_FALSE(SharedReaderKey::isCameraConnected().get());
  SharedReaderKey::isCameraConnected().set(true);
  EXPECT_TRUE(SharedReaderKey::isCameraConnected().get());
  EXPECT_EQ(preferences()->text("isCameraConnected"), std::nullopt) << "in memory only";

  SharedReaderKey::numberRowMode().set(NumberRowMode::preferLooks);
  // The stored text includes the quotes around the case name, so raw text set by a test needs them
  // too.
  EXPECT_EQ(preferences()->text("numberRowMode"), "\"preferLooks\"");
  EXPECT_EQ(label(NumberRowMode::split), "Both");
}

TEST(PreferenceKeys, AStoredModeThatNamesNoCaseReadsAsTheDefault) {
  // Only the first letter differs from a real case, so names are matched exactly and an unknown
  // one is not an error.
  preferences()->setText("numberRowMode", "\"PreferLooks\"");
  EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::preferRatings);
}

TEST(PreferenceKeys, TheOneTimeStepsDecideOncePerStore) {
  // Without markers, true gives split and turns the look toggle on, while false keeps the
  // defaults. In the third row both markers exist, so the values set beforehand stay: preferLooks
  // and the rating toggle. In the fourth only the number marker exists, so the mode stays but the
  // look toggle is still turned on.
  struct Case {
    bool databaseExists;
    std::optional<std::string> numberMarker, toggleMarker;
    NumberRowMode mode;
    bool lookToggle, ratingToggle;
  } cases[] = {
      {false, std::nullopt, std::nullopt, NumberRowMode::preferRatings, false, false},
      {true, std::nullopt, std::nullopt, NumberRowMode::split, true, false},
      {true, "\"yes\"", "false", NumberRowMode::preferLooks, false, true},  // any stored value blocks
      {true, "true", std::nullopt, NumberRowMode::preferLooks, true, false},
  };
  for (const auto& c : cases) {
    withDependencies(
        [](DependencyValues& values) {
          // Each case gets its own store and shared references, so that no marker or value carries
          // over from the case before.
          values.set<UserPreferencesKey>(UserPreferences::inMemory());
          values.set<SharedReferencesKey>(SharedReferencesKey::testValue());
        },
        [&] {
          if (c.numberMarker) preferences()->setText("numberRowModeSet", *c.numberMarker);
          if (c.toggleMarker) preferences()->setText("toggleLookOnRepeatSet", *c.toggleMarker);
          if (c.numberMarker) SharedReaderKey::numberRowMode().set(NumberRowMode::preferLooks);
          if (c.toggleMarker) SharedReaderKey::toggleRatingOnRepeat().set(true);
          setNumberRowModeOnce(c.databaseExists);
          setToggleOnRepeatOnce(c.databaseExists);
          // The markers are expected even when databaseExists is false: deciding to change nothing
          // counts as a decision too.
          EXPECT_TRUE(preferences()->text("numberRowModeSet"));
          EXPECT_TRUE(preferences()->text("toggleLookOnRepeatSet"));
          EXPECT_EQ(SharedReaderKey::numberRowMode().get(), c.mode);
          EXPECT_EQ(SharedReaderKey::toggleLookOnRepeat().get(), c.lookToggle);
          EXPECT_EQ(SharedReaderKey::toggleRatingOnRepeat().get(), c.ratingToggle);

          // A later start-up changes nothing, whatever it is told.
          SharedReaderKey::numberRowMode().set(NumberRowMode::preferLooks);
          // After the first row, which was told false, this true would set split if the marker
          // were not there by now.
          setNumberRowModeOnce(true);
          EXPECT_EQ(SharedReaderKey::numberRowMode().get(), NumberRowMode::preferLooks);
        });
  }
}

}  // namespace
}  // namespace pelora
