/*
 * Checks the layouts compiled from XKB data and the table of key positions they are indexed by. A
 * key code stands for a place on the keyboard, not a letter, so one code gives different glyphs in
 * different layouts. The codes run from 0 to 50, and the last test ties them to XKB names, native
 * scan codes and US characters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "XKBKeyboard/KeyPositions.h"
#include "XKBKeyboard/KeyboardLayout.h"

namespace pelora {
namespace {

struct LayoutCase {
  const char* layout;
  int keyCode;
  std::optional<std::string> glyph;
  std::optional<char32_t> keyEquivalent;
  bool dead;
};

TEST(KeyboardLayoutTest, CompiledKeymapsGiveGlyphsKeyEquivalentsAndDeadKeys) {
  // Code 6 is Y in German, where a US keyboard has Z. A dead key has a glyph to show but no key
  // equivalent, so the two are listed separately.
  const LayoutCase cases[] = {
      {"us", 0, "A", U'a', false},
      {"us", 37, "L", U'l', false},
      {"us", 36, std::nullopt, std::nullopt, false},  // return shows nothing printable
      {"us", 49, std::nullopt, std::nullopt, false},  // nor does space
      {"de", 6, "Y", U'y', false},
      {"de", 24, "\u00B4", std::nullopt, true},  // dead acute keeps its glyph
      {"de", 50, "^", std::nullopt, true},       // dead circumflex
      {"de", 27, "\u00DF", U'\u00DF', false},    // sharp s is shown unchanged
      {"fr", 12, "A", U'a', false},
      {"fr", 33, "^", std::nullopt, true},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.keyCode));
    const KeyboardLayout layout = KeyboardLayout::named(c.layout);
    // Stops here when the keymap data is not installed, since the checks below would then fail for
    // the wrong reason.
    ASSERT_FALSE(layout.glyphs.empty()) << "xkb-data lacks the layout";
    EXPECT_EQ(layout.glyph(c.keyCode), c.glyph);
    EXPECT_EQ(layout.keyEquivalent(c.keyCode), c.keyEquivalent);
    EXPECT_EQ(layout.deadKeys.count(std::uint16_t(c.keyCode)) == 1, c.dead);
  }
}

TEST(KeyboardLayoutTest, KeyCodesAboveTheTableNeverHaveEntries) {
  for (const char* name : {"us", "de", "fr"}) {
    const KeyboardLayout layout = KeyboardLayout::named(name);
    EXPECT_LE(layout.glyphs.rbegin()->first, 50);
    // Narrowed to 16 bits, -1 becomes 65535, so both are tried: neither may wrap round to a real
    // key.
    for (int code : {51, 52, 100, 65535, -1}) {
      EXPECT_FALSE(layout.glyph(code));
      EXPECT_FALSE(layout.keyEquivalent(code));
    }
  }
}

TEST(KeyboardLayoutTest, UnknownLayoutIsEmptyAndEqualLayoutsCompareEqual) {
  EXPECT_EQ(KeyboardLayout::named("no-such-layout-xyz"), KeyboardLayout::empty());
  EXPECT_EQ(KeyboardLayout::named("us"), KeyboardLayout::us());
  EXPECT_NE(KeyboardLayout::named("de"), KeyboardLayout::us());
}

TEST(KeyboardLayoutTest, UsCapTranslationIgnoresTheLayout) {
  const KeyboardLayout de = KeyboardLayout::named("de");
  EXPECT_EQ(de.keyEquivalent(6, KeyEquivalentTranslationMode::layoutCap), U'y');
  EXPECT_EQ(de.keyEquivalent(6, KeyEquivalentTranslationMode::usCap), U'z');
  // The key is dead in German and has no equivalent of its own there, but the US cap still
  // supplies one.
  EXPECT_EQ(de.keyEquivalent(24, KeyEquivalentTranslationMode::usCap), U'=');
}

TEST(KeyboardLayoutTest, GlyphWhoseUpperCaseChangesLengthIsShownAsStored) {
  KeyboardLayout layout;
  // Sharp s becomes the two letters "SS" in upper case, so it is shown as stored, while e-acute
  // becomes a single capital. The key equivalent keeps the lower-case form.
  layout.glyphs = {{3, "\u00DF"}, {4, "\u00E9"}};
  EXPECT_EQ(layout.glyph(3), "\u00DF");
  EXPECT_EQ(layout.glyph(4), "\u00C9");
  EXPECT_EQ(layout.keyEquivalent(4), U'\u00E9');
}

TEST(KeyboardLayoutTest, ConfiguredLayoutFollowsTheEnvironment) {
  ::setenv("XKB_DEFAULT_LAYOUT", "de,us", 1);
  ::setenv("XKB_DEFAULT_VARIANT", "", 1);
  // Only the first layout of the list is used.
  EXPECT_EQ(KeyboardLayout::configured(), KeyboardLayout::named("de"));
  ::setenv("XKB_DEFAULT_LAYOUT", "no-such-layout-xyz", 1);
  // An unknown configured layout gives the empty one and does not fall back to US.
  EXPECT_EQ(KeyboardLayout::configured(), KeyboardLayout::empty());
  ::unsetenv("XKB_DEFAULT_LAYOUT");
  ::unsetenv("XKB_DEFAULT_VARIANT");
}

TEST(KeyboardLayoutTest, DefaultKeyboardFileIsParsed) {
  // Either kind of quote is stripped, and comments and other keys are passed over.
  const ConfiguredKeyboard c = parseDefaultKeyboardFile(
      "# comment\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"fr\"\nXKBVARIANT='oss'\nBACKSPACE=\"guess\"\n");
  EXPECT_EQ(c.layout, "fr");
  EXPECT_EQ(c.variant, "oss");
}

TEST(KeyPositionsTest, MapsNamesScanCodesAndUSCharacters) {
  EXPECT_EQ(keyCodeForXKBName("TLDE"), 50);
  EXPECT_EQ(keyCodeForXKBName("LSGT"), 10);
  // These are X11 key codes, which lie eight above the evdev ones: escape is 1 there and 9 here.
  EXPECT_EQ(keyCodeForNativeScanCode(49), 50);  // TLDE
  EXPECT_EQ(keyCodeForNativeScanCode(38), 0);   // AC01
  EXPECT_FALSE(keyCodeForNativeScanCode(9));    // escape has no position
  EXPECT_EQ(keyCodeForUSCharacter(U'K'), 40);
  EXPECT_EQ(keyCodeForUSCharacter(U'k'), 40);
  EXPECT_FALSE(keyCodeForUSCharacter(U'\u00E9'));
  EXPECT_FALSE(keyPosition(51));
  // Every position is named once and its names map back to it.
  for (int code = 0; code < kKeyPositionCount; ++code) {
    const KeyPosition p = *keyPosition(code);
    EXPECT_EQ(p.keyCode, code);
    // If two positions shared a name, the lookup could return only one of them and this would fail
    // for the other.
    EXPECT_EQ(keyCodeForXKBName(p.xkbName), code);
    EXPECT_EQ(keyCodeForNativeScanCode(p.x11KeyCode), code);
  }
}

}  // namespace
}  // namespace pelora
