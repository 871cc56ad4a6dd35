/*
 * Reads the settings' preference keys against absent, valid and undecodable stored text, and
 * through two holders of one key. Stored text goes straight into the UserPreferences dependency
 * and comes back through a key function, so these tests pin down the stored format as well as the
 * defaults. A test that plants text does so before it makes the key, after resetting the
 * dependencies.
 */
#include <gtest/gtest.h>

#include "Dependencies/Dependencies.h"
#include "SettingsFeature/SettingsPreferenceKeys.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

namespace Key = SettingsPreferenceKey;
using Pixels = FormatSettingsFeature::FormatPixels;

TEST(SettingsPreferenceKeys, NoStoredValuesGiveTheDefaults) {
  EXPECT_EQ(Key::exportFormatPixels().get(), Pixels::rgba8);
  EXPECT_EQ(Key::exportFormatQuality().get(), 1.0);
  EXPECT_EQ(Key::exportSizeEdgePixels().get(), 4096);
  EXPECT_EQ(Key::exportPNGCompressionFilter().get(), PNGCompressionFilter::adaptive);
  EXPECT_EQ(Key::exportTIFFCompressionMethod().get(), TIFFCompressionMethod::lzw);
}

TEST(SettingsPreferenceKeys, StoredTextsReadAsTheirCasesAndUnknownOnesAsTheDefault) {
  struct Case {
    const char* pixels;
    Pixels expected;
  };
  // The stored text is JSON, so the inner quotes are part of it. The string "10 Bit" gives rgba10,
  // while "12 Bit" names no case and a bare 12 is not a string, so both read as rgba8.
  for (const Case& c : {Case{"\"10 Bit\"", Pixels::rgba10}, Case{"\"16 Bit\"", Pixels::rgba16},
                        Case{"\"12 Bit\"", Pixels::rgba8}, Case{"12", Pixels::rgba8}}) {
    SCOPED_TRACE(c.pixels);
    resetDependencyDefaults();  // a fresh reference cache and preferences
    dependency<UserPreferencesKey>()->setText("exportFormatPixels", c.pixels);
    EXPECT_EQ(Key::exportFormatPixels().get(), c.expected);
  }
  resetDependencyDefaults();
  dependency<UserPreferencesKey>()->setText("exportPNGCompressionFilter", "\"up\"");
  dependency<UserPreferencesKey>()->setText("exportTIFFCompressionMethod", "\"packbits\"");
  // A string where a number belongs reads as the default, 1.0.
  dependency<UserPreferencesKey>()->setText("exportFormatQuality", "\"high\"");
  EXPECT_EQ(Key::exportPNGCompressionFilter().get(), PNGCompressionFilter::up);
  EXPECT_EQ(Key::exportTIFFCompressionMethod().get(), TIFFCompressionMethod::packbits);
  EXPECT_EQ(Key::exportFormatQuality().get(), 1.0);
}

TEST(SettingsPreferenceKeys, TwoHoldersOfOneKeyShowOneValue) {
  auto first = Key::exportSizeEdgePixels();
  auto second = Key::exportSizeEdgePixels();
  // The set through one holder shows in the other at once, and is stored as the bare number 2048,
  // without quotes.
  first.set(2048);
  EXPECT_EQ(second.get(), 2048);
  EXPECT_EQ(dependency<UserPreferencesKey>()->text("exportSizeEdgePixels"), "2048");
}

}  // namespace
}  // namespace pelora
