// The version steps of project edits that move balances: v1 (the balance
// derived from the photo) and v2 (LibRaw units into kelvin).
#include <cmath>

#include "Database/JSONColumn.h"
#include "DataMigrationTest.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "PhotoRenderingClient/ImageRenderingMetadata.h"
#include "ProjectModel/DataMigrations/LibRAWWhiteBalance.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v1.h"
#include "ProjectModel/DataMigrations/ProjectEdit_v2.h"

namespace pelora {
namespace {

// Takes edits through the two version steps that write white balance and reads the columns back. A
// test calls one step's upgradeAll to see where a row stops after it, or run() to take the row on
// to version 4. This helper supplies the LibRaw metadata that is stored as JSON on the import
// item. The conversion is also tested directly with the same metadata, which is why 6419.94 and
// 38.94 turn up both there and in the version 2 rows.
ImageRenderingMetadata libRAWMetadata(ColorMatrix matrix = ColorMatrix::identity()) {
  ImageRenderingMetadata metadata;
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = PixelSize(6000, 4000);
  libRAW.d65WhiteBalanceGains = {2.1f, 1.0f, 1.6f, 1.0f};
  libRAW.nativeToSRGBMatrix = std::move(matrix);
  metadata.libRAW = libRAW;
  return metadata;
}

using ProjectEditBalanceMigration = DataMigrationTest;

// --- v1

TEST_F(ProjectEditBalanceMigration, Version1DerivesTheBalance) {
  // Both edits sit on an image with LibRaw metadata, yet neither takes a balance from it: the
  // display input gives the context display with 0 and 0, and the edit without an input type only
  // has its version raised.
  auto photo = insertPhoto();
  execute("UPDATE importItems SET pipelineImageMetadata = ? WHERE id = ?", encodeColumnJSON(libRAWMetadata()),
          photo.item);
  auto display = insertEdit(photo.image, 1);
  execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?",
          encodeColumnJSON(PipelineInputType::displayDomainInput()), display);
  auto noInput = insertEdit(photo.image, 1, false);
  execute("UPDATE projectEdits SET balanceExposure = 0.7 WHERE id = ?", noInput);
  database.write([](Connection& c) { ProjectEdit_v1::upgradeAll(c, [](std::int64_t) {}); });
  EXPECT_EQ(dataVersion("projectEdits", display), 2);
  EXPECT_EQ(value<std::string>("SELECT balanceContextType FROM projectEdits WHERE id = ?", display), "display");
  EXPECT_EQ(value<double>("SELECT defaultTemperature FROM projectEdits WHERE id = ?", display), 0);
  EXPECT_EQ(value<double>("SELECT defaultTint FROM projectEdits WHERE id = ?", display), 0);
  EXPECT_EQ(dataVersion("projectEdits", noInput), 2);
  EXPECT_EQ(value<double>("SELECT balanceExposure FROM projectEdits WHERE id = ?", noInput), 0.7);
  EXPECT_EQ(text("projectEdits", "balanceContextType", noInput), std::nullopt);
}

TEST_F(ProjectEditBalanceMigration, Version1WithoutTheDecodersPartRaisesTheRowAndReportsIt) {
  auto photo = insertPhoto();
  ImageRenderingMetadata metadata;  // no LibRaw part
  metadata.ciImage = CIImageRenderingMetadata{};
  execute("UPDATE importItems SET pipelineImageMetadata = ? WHERE id = ?", encodeColumnJSON(metadata), photo.item);
  auto edit = insertEdit(photo.image, 1);
  auto other = insertEdit(photo.image, 1, false);
  execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?", encodeColumnJSON(PipelineInputType::usingLibRAW()),
          edit);
  ExpectedIssues issue("ProjectEdit_v1 migration error for id=" + std::to_string(edit) +
                       ": Missing image rendering config for input type");
  // The failing row is raised to 2 all the same, with its context left NULL, so this step would
  // not pick it up again. The other row shows that one failure does not stop the rest.
  database.write([](Connection& c) { ProjectEdit_v1::upgradeAll(c, [](std::int64_t) {}); });
  EXPECT_EQ(issue.matched(), 1);
  EXPECT_EQ(dataVersion("projectEdits", edit), 2);
  EXPECT_EQ(text("projectEdits", "balanceContextType", edit), std::nullopt);
  EXPECT_EQ(dataVersion("projectEdits", other), 2);
}

TEST_F(ProjectEditBalanceMigration, AVersion1RowWithALibRAWBalancePassesThreeSteps) {
  auto photo = insertPhoto();
  execute("UPDATE importItems SET pipelineImageMetadata = ? WHERE id = ?", encodeColumnJSON(libRAWMetadata()),
          photo.item);
  auto edit = insertEdit(photo.image, 1);
  execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?", encodeColumnJSON(PipelineInputType::usingLibRAW()),
          edit);
  auto result = run();
  EXPECT_FALSE(result.error);
  // One row going from version 1 to 4 makes three updates, reported as 1, 2 and 3 of 3. The edit
  // in the last test starts at version 2 and makes two.
  EXPECT_EQ(result.updates, (std::vector<Update>{{3, 1}, {3, 2}, {3, 3}}));
  EXPECT_EQ(dataVersion("projectEdits", edit), 4);
  EXPECT_EQ(text("projectEdits", "balanceContextType", edit), "libRAW");
  // Derived in kelvin by this release, so not converted again.
  auto config = libRAWMetadata().renderingConfig(std::nullopt);
  EXPECT_EQ(real("projectEdits", "defaultTemperature", edit), config.libRAW->defaultTemperature);
  EXPECT_EQ(real("projectEdits", "defaultTint", edit), config.libRAW->defaultTint);
  EXPECT_TRUE(value<std::int64_t>("SELECT lookId FROM projectEdits WHERE id = ?", edit));
}

// --- v2

TEST(LibRAWWhiteBalance, ConvertsToKelvinThroughTheCameraMatrix) {
  auto metadata = *libRAWMetadata().libRAW;
  struct Case {
    double temperature, tint, kelvin, kelvinTint;
  };
  // Equal steps either side of 0 are unequal in kelvin: 0.5 adds about 4722 and -0.5 takes away
  // about 2046. In mired, a million divided by the kelvin value, they are closer, about 65 against
  // 71. A tint of 0.25 mainly moves the tint, from 9.77 to 38.94.
  for (const auto& c : std::vector<Case>{{0, 0, 6502.08, 9.77},
                                         {0.5, 0, 11224.44, 21.02},
                                         {-0.5, 0, 4455.74, -4.42},
                                         {0, 0.25, 6419.94, 38.94}}) {
    auto result = kelvinFromLibRAW(c.temperature, c.tint, metadata);
    ASSERT_TRUE(result);
    EXPECT_NEAR(result->temperature, c.kelvin, 0.01) << c.temperature << " " << c.tint;
    EXPECT_NEAR(result->tint, c.kelvinTint, 0.01) << c.temperature << " " << c.tint;
  }
  // (0, 0) gives the same for any matrix whose rows each sum to 1.
  auto mixing = metadata;
  // The values are three rows of four, the fourth being 0. The first row adds up as 0.8 + 0.3 -
  // 0.1 = 1. Such a matrix and its inverse leave three equal channels equal, so the neutral point
  // stays where it was.
  mixing.nativeToSRGBMatrix = ColorMatrix::fromStorage({0.8, 0.3, -0.1, 0, 0.1, 0.7, 0.2, 0, -0.2, 0.1, 1.1, 0});
  EXPECT_NEAR(kelvinFromLibRAW(0, 0, mixing)->temperature, 6502.08, 0.01);
  // A singular matrix or a zero gain has no answer.
  auto singular = metadata;
  // The last row is zero, so the determinant is 0 and there is no inverse. The function answers
  // with an empty optional, which callers have to test before use.
  singular.nativeToSRGBMatrix = ColorMatrix::fromStorage({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(kelvinFromLibRAW(0, 0, singular));
  auto zeroGain = metadata;
  zeroGain.d65WhiteBalanceGains.blue = 0;
  EXPECT_FALSE(kelvinFromLibRAW(0, 0, zeroGain));
}

TEST(LibRAWWhiteBalance, RobertsonsEnds) {
  const auto& lines = robertsonIsotemperatureLines();
  auto xy = [](double u, double v) {
    // Turns CIE 1960 u and v into the x and y that the function takes. For 0.17 and 0.25, d is
    // 2.34, which gives x = 0.218 and y = 0.214.
    double d = 2 * u - 8 * v + 4;
    return std::pair{3 * u / d, 2 * v / d};
  };
  auto [bx, by] = xy(0.17, 0.25);  // bluer than line 1
  // Past either end the result is clamped, not extrapolated: 100000 K is 10 mired, and the other
  // end, 600 mired, is about 1667 K.
  EXPECT_EQ(kelvinTemperatureAndTint(bx, by).temperature, 100000);
  auto [rx, ry] = xy(0.36, 0.37);  // redder than line 30
  EXPECT_DOUBLE_EQ(kelvinTemperatureAndTint(rx, ry).temperature, 1e6 / 600);
  // A point on an isotemperature line must come back as that line's own temperature, to within a
  // millionth of it.
  for (std::size_t i : {2u, 11u, 20u, 29u}) {
    auto [x, y] = xy(lines[i].u, lines[i].v);
    EXPECT_NEAR(kelvinTemperatureAndTint(x, y).temperature, 1e6 / lines[i].mired, 1e-6 * 1e6 / lines[i].mired) << i;
  }
}

class Version2 : public ProjectEditBalanceMigration {
 protected:
  // Puts the edit on a photo of its own, so the metadata given for one edit cannot affect another.
  // An empty temperature or tint is stored as NULL.
  std::int64_t libRAWEdit(std::optional<double> temperature, std::optional<double> tint, double defaultTemperature,
                          double defaultTint, const ImageRenderingMetadata& metadata = libRAWMetadata()) {
    auto photo = insertPhoto();
    execute("UPDATE importItems SET pipelineImageMetadata = ? WHERE id = ?", encodeColumnJSON(metadata), photo.item);
    auto edit = insertEdit(photo.image, 2);
    execute("UPDATE projectEdits SET balanceContextType = 'libRAW', balanceTemperature = ?, balanceTint = ?,"
            " defaultTemperature = ?, defaultTint = ? WHERE id = ?",
            temperature, tint, defaultTemperature, defaultTint, edit);
    return edit;
  }
  // Hides the three-argument real used by the tests above within this class. The dereference needs
  // the row to exist; a NULL column comes back as an empty optional.
  std::optional<double> real(const std::string& column, std::int64_t edit) {
    return *value<std::optional<double>>("SELECT \"" + column + "\" FROM projectEdits WHERE id = ?", edit);
  }
  void upgrade() {
    database.write([](Connection& c) { ProjectEdit_v2::upgradeAll(c, [](std::int64_t) {}); });
  }
};

TEST_F(Version2, ConvertsBothPairsAndLogsThem) {
  // The current pair is NULL and 0.25. The NULL takes the default's 0, which makes both pairs (0,
  // 0.25), so they share one expected result.
  auto edit = libRAWEdit(std::nullopt, 0.25, 0, 0.25);
  LogCapture capture;
  upgrade();
  EXPECT_EQ(dataVersion("projectEdits", edit), 3);
  EXPECT_NEAR(*real("defaultTemperature", edit), 6419.94, 0.01);
  EXPECT_NEAR(*real("defaultTint", edit), 38.94, 0.01);
  EXPECT_NEAR(*real("balanceTemperature", edit), 6419.94, 0.01) << "the default stands in for a NULL";
  EXPECT_NEAR(*real("balanceTint", edit), 38.94, 0.01);
  auto lines = capture.messages("PhotoEditor", "ProjectEdit_v2");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("ProjectEdit(" + std::to_string(edit) + ") convert LibRAW to kelvin default:\n  Old 0.000000 0.250000", 0), 0u);
  EXPECT_NE(lines[1].find("current:\n  Old 0.000000 0.250000\n  New 6419.9"), std::string::npos);
}

TEST_F(Version2, LeavesWhatItCannotConvert) {
  auto singular = libRAWEdit(0.5, 0, 0, 0, libRAWMetadata(ColorMatrix::fromStorage({1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0})));
  auto noDefault = libRAWEdit(0.5, 0, 0, 0);
  execute("UPDATE projectEdits SET defaultTint = NULL WHERE id = ?", noDefault);
  auto withMatrices = libRAWEdit(0.5, 0, 0, 0);
  // Even an empty JSON object in this column is enough to leave the row's 0.5 unconverted. The
  // nested query walks from the edit over its image to the import item.
  execute("UPDATE importItems SET availableColorMatrices = '{}' WHERE id = "
          "(SELECT importItemId FROM projectImages WHERE id = (SELECT projectImageId FROM projectEdits WHERE id = ?))",
          withMatrices);
  auto ciRAW = libRAWEdit(5000, 3, 5000, 3);
  execute("UPDATE projectEdits SET balanceContextType = 'ciRAW' WHERE id = ?", ciRAW);
  auto noContext = libRAWEdit(0.5, 0, 0, 0);
  execute("UPDATE projectEdits SET balanceContextType = NULL WHERE id = ?", noContext);
  ExpectedIssues issue("ProjectEdit_v2 migration error for id=" + std::to_string(singular) + ": the LibRaw balance");
  upgrade();
  EXPECT_EQ(issue.matched(), 1);
  // The five rows rise to version 3 alike although nothing was converted, and the stored
  // temperature must still be a finite number, neither NULL nor NaN.
  for (auto edit : {singular, noDefault, withMatrices, ciRAW, noContext}) {
    SCOPED_TRACE(edit);
    EXPECT_EQ(dataVersion("projectEdits", edit), 3);
    auto temperature = real("balanceTemperature", edit);
    EXPECT_TRUE(temperature && std::isfinite(*temperature));
  }
  EXPECT_EQ(real("balanceTemperature", singular), 0.5);
  EXPECT_EQ(real("balanceTemperature", withMatrices), 0.5);
  EXPECT_EQ(real("balanceTemperature", noDefault), 0.5);
  EXPECT_EQ(real("defaultTemperature", ciRAW), 5000);
}

TEST_F(ProjectEditBalanceMigration, AVersion2CIRAWEditReachesTheCurrentVersion) {
  auto photo = insertPhoto();
  auto edit = insertEdit(photo.image, 2);
  execute("UPDATE projectEdits SET balanceContextType = 'ciRAW', editsInputType = ? WHERE id = ?",
          encodeColumnJSON(PipelineInputType::usingCIRAW()), edit);
  auto result = run();
  EXPECT_FALSE(result.error);
  EXPECT_EQ(result.updates, (std::vector<Update>{{2, 1}, {2, 2}}));
  EXPECT_EQ(dataVersion("projectEdits", edit), 4);
}

}  // namespace
}  // namespace pelora
