/*
 * Tests the tokens an export path may use and the sources that give them values. The token set
 * lists keys, labels, samples and groups; ExportTokenResolver answers keys from the batch, the
 * photo and a version number, and a preview answers from samples instead. A resolver returns
 * nullopt for a key it has no value for, which leaves the choice of a fallback to the caller. Path
 * templates are checked against the same set.
 */
#include "ExportSettingsModel/ExportTokens.h"

#include <gtest/gtest.h>

#include <memory>

#include "Dependencies/Dependencies.h"

namespace pelora {
namespace {

TEST(ExportTokens, TheSetHoldsSeventeenTokensInFourGroups) {
  const TokenSet& set = ExportTokens::tokenSet();
  // Equal addresses show that calls share one set and do not build a new one.
  EXPECT_EQ(&set, &ExportTokens::tokenSet());
  EXPECT_EQ(set.id, "exportPath");
  EXPECT_EQ(set.label, "Export Tokens");
  // Asserted, since front() and back() below need a set that is not empty.
  ASSERT_EQ(set.definitions.size(), 17u);
  EXPECT_EQ(set.definitions.front(),
            (TokenDefinition{"filename", "Filename", "Source filename without extension", "DSC01",
                             TokenDefinition::Kind::scalar}));
  EXPECT_EQ(set.definitions.back(), (TokenDefinition{"version", "Version", "File collision counter (2-digit)", "01",
                                                     TokenDefinition::Kind::sequence}));
  std::vector<std::string> labels, grouped;
  // Joins the groups' keys in order. The comparison below then demands that the groups list
  // exactly the defined keys in the same order, so a token added to the definitions but to no
  // group fails.
  for (const auto& group : set.groups) {
    labels.push_back(group.label);
    grouped.insert(grouped.end(), group.keys.begin(), group.keys.end());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Source File", "Export Run", "Capture", "Numbering"}));
  std::vector<std::string> keys;
  for (const auto& definition : set.definitions) keys.push_back(definition.key);
  EXPECT_EQ(grouped, keys);
  EXPECT_EQ(ExportTokens::sequenceKeys(), (std::set<std::string, std::less<>>{"version"}));
  // Index 1 is the "Export Run" group: its tokens have one value for the whole run, so moving the
  // groups about or adding a key there affects this check.
  EXPECT_EQ(ExportTokens::runWideKeys(),
            (std::set<std::string, std::less<>>(set.groups[1].keys.begin(), set.groups[1].keys.end())));
}

TEST(ExportTokens, APreviewLayersTheRealPresetNameOverTheSamples) {
  // The layers are asked in order and the first answer wins. The dictionary knows only the preset,
  // so the other tokens fall through to the samples of the token set; a key neither layer knows
  // stays nullopt.
  LayeredTokenResolver preview(
      {std::make_shared<DictionaryTokenResolver>(std::map<std::string, std::string, std::less<>>{{"preset", "Archive"}}),
       std::make_shared<SampleTokenResolver>(ExportTokens::tokenSet())});
  EXPECT_EQ(preview.resolve("preset"), "Archive");
  EXPECT_EQ(preview.resolve("filename"), "DSC01");
  EXPECT_EQ(preview.resolve("missing"), std::nullopt);
  EXPECT_EQ(TemplateParser::parse(ExportPathTemplate::defaultValue().rawValue)
                .templateValue.resolvePath(preview, TokenFallback::token()),
            "Archive/DSC01.jpg");
}

TEST(ExportTokens, TheResolverAnswersEveryTokenFromItsContexts) {
  // Second 0 is midnight on 1970-01-01 UTC; in the zone of -3600 used below it is still 23:00 on
  // 1969-12-31, which changes day, month and year at once.
  ExportBatchContext batch{.presetName = "Web: Large", .projectName = "/Trip", .date = Date::fromSecondsSince1970(0)};
  // The leading dot of the name is dropped and the extension becomes lower case. Padding sets a
  // minimum width and cuts nothing off: position 1234 stays "1234", version 7 becomes "07" and the
  // year 987 becomes "0987".
  ExportItemContext item{.filename = ".IMG 1", .ext = "JPG", .position = 1234,
                         .captureDateTime = CaptureDateTime{987, 1, 2, 3, 4, 5}};
  ExportTokenResolver resolver(batch, item, 7, Locale::enUS(), *TimeZone::fromSecondsFromGMT(-3600));
  // Keys are matched by exact case, so "Version" has no value although "version" does.
  struct Case {
    std::string key;
    std::optional<std::string> value;
  } cases[] = {
      {"filename", "IMG 1"},    {"ext", "jpg"},          {"preset", "Web- Large"},   {"project", "-Trip"},
      {"date", "1969-12-31"},   {"year", "1969"},        {"month", "12"},            {"day", "31"},
      {"exif:date", "0987-01-02"}, {"exif:year", "0987"}, {"exif:month", "01"},      {"exif:day", "02"},
      {"exif:hour", "03"},      {"exif:minute", "04"},   {"exif:second", "05"},      {"seq", "1234"},
      {"version", "07"},        {"Version", std::nullopt}, {"exif:week", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolver.resolve(c.key), c.value) << c.key;

  // Leaves out all that may be left out, the version too. The position is required, so "seq" still
  // has a value, "003".
  ExportTokenResolver bare({.presetName = std::nullopt, .projectName = std::nullopt, .date = batch.date},
                           {.filename = std::nullopt, .ext = "", .position = 3, .captureDateTime = std::nullopt},
                           std::nullopt);
  for (const char* key : {"filename", "preset", "project", "exif:date", "exif:second", "version"})
    EXPECT_EQ(bare.resolve(key), std::nullopt) << key;
  EXPECT_EQ(bare.resolve("seq"), "003");
  // A capture date that names no day gives no capture tokens.
  for (const CaptureDateTime& unset : {CaptureDateTime{0, 0, 0, 0, 0, 0}, CaptureDateTime{2021, 2, 30, 10, 0, 0}}) {
    ExportTokenResolver undated(batch, {.filename = "a", .ext = "jpg", .position = 1, .captureDateTime = unset},
                                std::nullopt);
    for (const char* key : {"exif:date", "exif:year", "exif:month", "exif:day", "exif:hour", "exif:second"})
      EXPECT_EQ(undated.resolve(key), std::nullopt) << unset.rawValue() << " " << key;
  }
  EXPECT_EQ(bare.resolve("ext"), "");
  // The registry's zone (GMT in tests).
  EXPECT_EQ(bare.resolve("date"), "1970-01-01");
}

TEST(ExportTokens, PathTemplatesAreValidAgainstTheExportTokens) {
  EXPECT_TRUE(ExportPathTemplate::defaultValue().isValid());
  // Reduces the issues to their messages, to compare them in one step.
  auto messages = [](const ExportPathTemplate& pathTemplate) {
    std::vector<std::string> texts;
    for (const auto& issue : pathTemplate.issues()) texts.push_back(issue.message());
    return texts;
  };
  EXPECT_EQ(messages({"{Preset}/{filename}.{ext}"}), std::vector<std::string>{"Unknown token 'Preset'"});
  EXPECT_EQ(messages({"{preset/{filename}"}), std::vector<std::string>{"Unmatched '{'"});
  // Blanks inside the braces are not trimmed away, so this is not the token preset.
  EXPECT_FALSE(ExportPathTemplate{"{ preset }"}.isValid());
  EXPECT_TRUE(ExportPathTemplate{"{exif:date}/{seq} {version}.{ext}"}.isValid());
  // A template of one token parses to one segment, with no text segments around it.
  EXPECT_EQ(ExportPathTemplate{"{seq}"}.parsed().templateValue.segments,
            std::vector<TemplateSegment>{TemplateSegment::token("seq")});
}

TEST(ExportTokens, CollisionStrategiesDecodeOnlyTheirNames) {
  EXPECT_EQ(decodeJSON<CollisionStrategy>("\"overwrite\""), CollisionStrategy::overwrite);
  // The order of the cases is part of the check.
  EXPECT_EQ(allCases<CollisionStrategy>(), (std::vector<CollisionStrategy>{CollisionStrategy::autoSuffix,
                                                                          CollisionStrategy::overwrite,
                                                                          CollisionStrategy::skip}));
  // Names must match in letter case, and a number is not taken as an index into the cases.
  for (const char* text : {"\"Overwrite\"", "\"rename\"", "\"\"", "0"})
    EXPECT_THROW(decodeJSON<CollisionStrategy>(text), DecodingError) << text;
}

}  // namespace
}  // namespace pelora
