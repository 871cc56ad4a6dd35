/*
 * Tests the one-line summary of an export format: format name, size and colour space, joined by
 * bullets, with numbers written the way the current locale writes them.
 */
#include "ExportSettingsModel/ExportSettings.h"

#include <gtest/gtest.h>

#include "Calendar/Locale.h"
#include "Calendar/TimeZone.h"
#include "Dependencies/Dependencies.h"

namespace pelora {
namespace {

using F = ExportFormat;

TEST(ExportSettings, SummariesNameFormatSizeAndColourSpaceInTheLocale) {
  // sRGB is left out of the summary, while other colour spaces are named. Quality shows for JPG
  // and HEIC but not for HEIC 10, and 16-bit TIFF gets a "16".
  struct Case {
    ExportFormat format;
    std::string summary;
  } cases[] = {
      {F::defaultValue(), "JPG 100% \u2022 Original size"},
      {{F::ColorSpace::displayP3, F::HEIFFormat{0.8}, F::FullSize{}}, "HEIC 80% \u2022 Original size \u2022 P3"},
      {{F::ColorSpace::sRGB, F::HEIF10Format{0.3}, F::ShortEdge{1080}}, "HEIC 10 \u2022 1,080px short"},
      {{F::ColorSpace::proPhotoRGB, F::TIFFFormat{ExportPixelFormat::rgba16}, F::FullSize{}},
       "TIFF 16 \u2022 Original size \u2022 ProPhotoRGB / ROMM"},
      {{F::ColorSpace::itur2020, F::PNGFormat{}, F::LongEdge{3000}}, "PNG \u2022 3,000px long \u2022 Rec.2020"},
      {{F::ColorSpace::adobeRGB, F::JPGFormat{0.9}, F::LongEdge{2048}}, "JPG 90% \u2022 2,048px long \u2022 AdobeRGB"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.format.summary(), c.summary);
  // German puts a no-break space before the percent sign and groups digits with a dot. The word
  // "long" is not translated.
  withDependencies([](DependencyValues& values) { values.set<LocaleKey>(Locale{"de_DE"}); },
                   [] {
                     ExportFormat web{F::ColorSpace::sRGB, F::JPGFormat{0.95}, F::LongEdge{3000}};
                     EXPECT_EQ(web.summary(), "JPG 95\u00a0% \u2022 3.000px long");
                   });
}

}  // namespace
}  // namespace pelora
