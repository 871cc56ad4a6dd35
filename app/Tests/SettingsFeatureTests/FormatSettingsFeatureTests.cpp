/*
 * Checks how FormatSettingsFeature turns the options of its pickers and slider into an
 * ExportFormat, and what it remembers in the user preferences. Each section edits its own shared
 * format; actions change the option fields, and the format is rebuilt from them. A change also
 * stores the value as a preference, which another section takes up when its own preset has none.
 * Building a section stores nothing.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/Export/FormatSettingsFeature.h"
#include "SettingsFeature/SettingsPreferenceKeys.h"
#include "SharedState/UserPreferences.h"

namespace pelora {
namespace {

using FormatF = FormatSettingsFeature;
namespace Key = SettingsPreferenceKey;

class FormatSettingsFeatureTest : public ::testing::Test {
 protected:
  // Without the reset, an edge length or quality remembered by one test would be the starting
  // value in the next.
  FormatSettingsFeatureTest() { resetDependencyDefaults(); }  // fresh preferences

  // A section over its own box holding `format`.
  std::unique_ptr<TestStore<FormatF>> section(ExportFormat format) {
    auto store = std::make_unique<TestStore<FormatF>>(FormatF::State(Shared<ExportFormat>(format)));
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }
  // The other fields, colour space among them, keep their defaults.
  static ExportFormat format(ExportFormat::DataFormat data, ExportFormat::Size size = ExportFormat::FullSize{}) {
    ExportFormat f;
    f.dataFormat = std::move(data);
    f.size = std::move(size);
    return f;
  }
  // Sends a choice as a picker's binding would, by naming the state field and its new value. The
  // overloads pick the field by the option's type.
  static FormatF::binding pick(FormatF::DataFormatOption option) {
    return FormatF::binding{BindingAction<FormatF::State>::set(&FormatF::State::dataFormat, option)};
  }
  static FormatF::binding pick(FormatF::SizeOption option) { return FormatF::binding{BindingAction<FormatF::State>::set(&FormatF::State::size, option)}; }
  static FormatF::binding pick(FormatF::ColorSpaceOption option) {
    return FormatF::binding{BindingAction<FormatF::State>::set(&FormatF::State::colorSpace, option)};
  }
};

// The options are read back from the format: HEIF10Format gives both the heif option and the
// rgba10 depth, and ShortEdge{2000} gives the size option and its length.
TEST_F(FormatSettingsFeatureTest, ASectionStartsFromItsPresetsFormat) {
  auto heic = section(format(ExportFormat::HEIF10Format{0.9}));
  EXPECT_EQ(heic->state().dataFormat, FormatF::DataFormatOption::heif);
  EXPECT_EQ(heic->state().formatPixels, FormatF::FormatPixels::rgba10);
  EXPECT_EQ(heic->state().formatQualityNumber(), 90);

  auto resized = section(format(ExportFormat::JPGFormat{0.851}, ExportFormat::ShortEdge{2000}));
  // 0.851 is 85.1 percent and is shown as 86, so a part of a percent counts upwards.
  EXPECT_EQ(resized->state().formatQualityNumber(), 86);
  EXPECT_EQ(resized->state().size, FormatF::SizeOption::shortEdge);
  EXPECT_EQ(resized->state().sizeEdgePixels, 2000);
  // Building a section remembers nothing.
  EXPECT_FALSE(dependency<UserPreferencesKey>()->text("exportFormatPixels"));
  EXPECT_FALSE(dependency<UserPreferencesKey>()->text("exportSizeEdgePixels"));
  // Still the default, although the sections above were built with 0.9 and 0.851.
  EXPECT_EQ(Key::exportFormatQuality().get(), 1.0);
}

// Changing the size rebuilds the whole format, and the rebuild has to carry over the paeth filter
// even though the pickers have no option for it. The length 4096 is used because none has been
// stored or remembered.
TEST_F(FormatSettingsFeatureTest, AStoredFilterTheViewDoesNotOfferSurvivesARebuild) {
  auto png = section(format(ExportFormat::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::paeth}));
  png->send(pick(FormatF::SizeOption::longEdge));
  EXPECT_EQ(png->state().format.get().dataFormat,
            ExportFormat::DataFormat(ExportFormat::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::paeth}));
  EXPECT_EQ(png->state().format.get().size, ExportFormat::Size(ExportFormat::LongEdge{4096}));
}

// HEIF offers 8 and 10 bits, so 16 drops to 10; TIFF offers 8 and 16, so 10 rises to 16. PNG has
// no quality to pass on, which is why the HEIF starts with the default 1.0.
TEST_F(FormatSettingsFeatureTest, TheBitDepthFollowsWhatTheFileFormatCanStore) {
  auto png = section(format(ExportFormat::PNGFormat{ExportPixelFormat::rgba16, PNGCompressionFilter::adaptive}));
  png->send(pick(FormatF::DataFormatOption::heif));
  EXPECT_EQ(png->state().format.get().dataFormat, ExportFormat::DataFormat(ExportFormat::HEIF10Format{1.0}));
  EXPECT_EQ(png->state().formatPixels, FormatF::FormatPixels::rgba10);
  png->send(pick(FormatF::DataFormatOption::tiff));
  EXPECT_EQ(png->state().format.get().dataFormat,
            ExportFormat::DataFormat(ExportFormat::TIFFFormat{ExportPixelFormat::rgba16, TIFFCompressionMethod::lzw}));
  EXPECT_EQ(png->state().formatPixels, FormatF::FormatPixels::rgba16);
  png->send(pick(FormatF::DataFormatOption::jpg));
  EXPECT_EQ(png->state().formatPixels, FormatF::FormatPixels::rgba16);  // JPG has none, keeps it
  // The depth is remembered even while the format is JPG, which cannot use it, so that a later
  // switch can.
  png->send(FormatF::formatPixelsChanged{FormatF::FormatPixels::rgba8});
  EXPECT_EQ(Key::exportFormatPixels().get(), FormatF::FormatPixels::rgba8);
}

// 60 is stored as 0.6 and 86 as 0.86. The preference is compared exactly, so the conversion has to
// give the same double as the literal; dividing by 100 does, while multiplying by 0.01 may end on
// a neighbouring value.
TEST_F(FormatSettingsFeatureTest, TheSlidersNumberIsStoredAsAFraction) {
  auto jpg = section(format(ExportFormat::JPGFormat{0.85}));
  for (const auto& [number, quality] : {std::pair(60.0, 0.6), std::pair(100.0, 1.0), std::pair(86.0, 0.86)}) {
    jpg->send(FormatF::formatQualityNumberChanged{number});
    EXPECT_EQ(jpg->state().format.get().dataFormat, ExportFormat::DataFormat(ExportFormat::JPGFormat{quality}));
    EXPECT_EQ(Key::exportFormatQuality().get(), quality);
  }
  EXPECT_EQ(jpg->state().formatQualityNumber(), 86);
}

// Lengths from 1 to 65535 make sense here. 0, -5 and 65536 are refused and leave 4096 in place,
// while 65535, the upper limit, is taken and remembered.
TEST_F(FormatSettingsFeatureTest, ResizingUsesTheRememberedLengthAndRefusesImpossibleOnes) {
  auto full = section(format(ExportFormat::JPGFormat{1.0}));
  full->send(pick(FormatF::SizeOption::longEdge));
  EXPECT_EQ(full->state().format.get().size, ExportFormat::Size(ExportFormat::LongEdge{4096}));
  for (int refused : {0, -5, 65536}) {
    full->send(FormatF::sizeEdgePixelsChanged{refused});
    EXPECT_EQ(full->state().sizeEdgePixels, 4096) << refused;
  }
  full->send(FormatF::sizeEdgePixelsChanged{65535});
  EXPECT_EQ(full->state().format.get().size, ExportFormat::Size(ExportFormat::LongEdge{65535}));
  EXPECT_EQ(Key::exportSizeEdgePixels().get(), 65535);

  // The new section's own format is full size and has no length, so it takes the remembered 65535,
  // even though that was set for the long edge.
  auto later = section(format(ExportFormat::JPGFormat{1.0}));
  later->send(pick(FormatF::SizeOption::shortEdge));
  EXPECT_EQ(later->state().format.get().size, ExportFormat::Size(ExportFormat::ShortEdge{65535}));
}

// The mend: a section never rebuilds its preset from another preset's values.
TEST_F(FormatSettingsFeatureTest, OpeningAnotherPresetLeavesThisOnesValuesAlone) {
  // Both presets are JPG with different qualities, so a value leaking from one section to the
  // other would show.
  auto a = section(format(ExportFormat::JPGFormat{0.9}));
  auto b = section(format(ExportFormat::JPGFormat{0.6}));
  a->send(pick(FormatF::ColorSpaceOption::displayP3));
  EXPECT_EQ(a->state().format.get().dataFormat, ExportFormat::DataFormat(ExportFormat::JPGFormat{0.9}));
  EXPECT_EQ(a->state().format.get().colorSpace, ExportColorSpace::displayP3);

  b->send(FormatF::formatQualityNumberChanged{70});
  EXPECT_EQ(Key::exportFormatQuality().get(), 0.7);
  // PNG has no quality of its own, so switching to JPG takes the remembered 0.7 that b left
  // behind.
  auto png = section(format(ExportFormat::PNGFormat{}));
  png->send(pick(FormatF::DataFormatOption::jpg));
  EXPECT_EQ(png->state().format.get().dataFormat, ExportFormat::DataFormat(ExportFormat::JPGFormat{0.7}));
  // A is still its own.
  a->send(pick(FormatF::SizeOption::longEdge));
  EXPECT_EQ(a->state().format.get().dataFormat, ExportFormat::DataFormat(ExportFormat::JPGFormat{0.9}));
}

TEST_F(FormatSettingsFeatureTest, TheOptionsTitlesAndBitDepths) {
  EXPECT_EQ(enumText(FormatF::ColorSpaceOption::itur2020), "ITU-R BT.2020");
  EXPECT_EQ(enumText(FormatF::SizeOption::fullSize), "Original Size");
  EXPECT_EQ(enumText(FormatF::DataFormatOption::heif), "HEIC");
  EXPECT_EQ(FormatF::availablePixels(FormatF::DataFormatOption::heif),
            (std::vector<FormatF::FormatPixels>{FormatF::FormatPixels::rgba8, FormatF::FormatPixels::rgba10}));
  // JPG has no choice of depth, and the empty list says so.
  EXPECT_TRUE(FormatF::availablePixels(FormatF::DataFormatOption::jpg).empty());
  EXPECT_EQ(FormatF::availablePixels(FormatF::DataFormatOption::tiff),
            (std::vector<FormatF::FormatPixels>{FormatF::FormatPixels::rgba8, FormatF::FormatPixels::rgba16}));
}

}  // namespace
}  // namespace pelora
