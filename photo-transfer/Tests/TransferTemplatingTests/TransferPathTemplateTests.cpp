// Transfer path templates: the token table, validation against it and the
// transfer's tags, the fixed leading folders, and each token's value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TransferTemplating/TransferPathTemplate.h"
#include "TransferTemplating/TransferTemplateProblem.h"
#include "TransferTemplating/TransferTokens.h"

namespace pelora {
namespace {

using Problem = TransferTemplateProblem;
// Compared as a whole value in the lone "{tags}" check, while the table of cases compares only
// message texts.
const Problem kTagsMissing = Problem::fieldIssue(Problem::Field::tagsMissing);

// Keeps the order of the problems, so an expected list in the cases also fixes the order in which
// they are reported.
std::vector<std::string> messages(const std::vector<Problem>& problems) {
  std::vector<std::string> texts;
  for (const auto& problem : problems) texts.push_back(problem.message());
  return texts;
}

TEST(TransferPathTemplate, TheTokenTableHasFourteenScalarTokensInOrder) {
  const TokenSet& tokens = TransferPathTemplate::tokenSet();
  EXPECT_EQ(tokens.id, "transferPath");
  EXPECT_EQ(tokens.label, "Transfer Tokens");
  // An assertion that stops the test, because indexing and back() on a shorter table would be
  // undefined.
  ASSERT_EQ(tokens.definitions.size(), 14u);
  EXPECT_EQ(tokens.definitions.front().key, "original");
  EXPECT_EQ(tokens.definitions[5].sampleValue, "001");
  EXPECT_EQ(tokens.definitions.back().key, "exif:model");
  EXPECT_FALSE(tokens.definition("exif:serial"));
  // Compares addresses: repeated calls hand out one shared table, not equal copies.
  EXPECT_EQ(&tokens, &TransferPathTemplate::tokenSet());
}

TEST(TransferPathTemplate, ProblemsComeFromTheParseTheTableAndTheTags) {
  struct Case {
    std::string text;
    std::optional<std::string> tags;
    std::vector<std::string> expected;
  };
  // Absent and empty tags both count as missing, but a single space does not. A parse problem
  // comes before an unknown token, as "{nope}/{original" shows. Folder names are judged after
  // trimming, so " . " is refused like ".", while ".x" and "..{path}" pass because they are more
  // than dots.
  const Case cases[] = {
      {"{path}/{original}", std::nullopt, {}},
      {"{path}/{original}", "Beach", {}},
      {"{tags}/{original}", std::nullopt, {"Tags are missing."}},
      {"{tags}/{original}", "", {"Tags are missing."}},
      {"{tags}/{original}", " ", {}},
      {"{exif:serial}/{original}", std::nullopt, {"Unknown token 'exif:serial'"}},
      {"{tgas}/{original}", "x", {"Unknown token 'tgas'"}},
      {"{nope}/{original", std::nullopt, {"Unmatched '{'", "Unknown token 'nope'"}},
      // A literal "." or ".." folder would write at or above the root.
      {"../{original}", std::nullopt, {"The path template names a folder \u201c..\u201d, which can\u2019t be used."}},
      {"{path}/ . /{original}", std::nullopt,
       {"The path template names a folder \u201c.\u201d, which can\u2019t be used."}},
      {"a/../../{original}", std::nullopt,
       {"The path template names a folder \u201c..\u201d, which can\u2019t be used."}},
      {"..{path}/.x/{original}", std::nullopt, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messages(TransferPathTemplate{c.text}.problems(c.tags)), c.expected) << c.text;
  // A template without {original} draws no problem of its own; the missing tags are all that is
  // reported.
  EXPECT_EQ(TransferPathTemplate{"{tags}"}.problems(std::nullopt), (std::vector<Problem>{kTagsMissing}));
}

TEST(TransferPathTemplate, TellsWhichTokensItUses) {
  EXPECT_TRUE(TransferPathTemplate{"{exif:year}/{original}"}.usesCaptureMetadata());
  EXPECT_FALSE(TransferPathTemplate::defaultValue().usesCaptureMetadata());
  // Token keys are case-sensitive, so {Tags} does not count as {tags}.
  EXPECT_FALSE(TransferPathTemplate{"{Tags}/{original}"}.usesTags());
  EXPECT_TRUE(TransferPathTemplate{"x {tags}"}.usesTags());
  EXPECT_EQ(TransferPathTemplate::defaultValue().tokenKeys(), (std::set<std::string>{"original", "path"}));
}

TEST(TransferPathTemplate, TheFixedFoldersEndAtTheFirstTokenThatVariesPerFile) {
  TransferPathTemplate imports{"Imports/{tags}/{exif:year}/{original}"};
  // {tags} is the same for the whole transfer and so still counts as fixed, with its colon turned
  // into "-". {exif:year} differs per file and ends the path there.
  EXPECT_EQ(imports.fixedFolderPath("Beach: Day"), "Imports/Beach- Day");
  // Without a value for {tags} the path stops before that folder; an empty string does the same on
  // the next line.
  EXPECT_EQ(imports.fixedFolderPath(std::nullopt), "Imports");
  EXPECT_EQ(imports.fixedFolderPath(""), "Imports");
  EXPECT_EQ(TransferPathTemplate::defaultValue().fixedFolderPath("x"), "");
  // The empty part between the two slashes is dropped instead of giving a nameless folder.
  EXPECT_EQ(TransferPathTemplate{"A//B/{original}"}.fixedFolderPath(std::nullopt), "A/B");
  // The last part is the file's name even when it is plain text, so "x.jpg" is left out and only
  // "Card 7" remains.
  EXPECT_EQ(TransferPathTemplate{"Card {tags}/x.jpg"}.fixedFolderPath("7"), "Card 7");
}

TEST(TransferTokenResolver, AnswersEachTokenForOneFile) {
  TransferItemContext item{"DSCF1283.RAF", "DSCF1283", "RAF", FileKind::raw, "DCIM/975_FUJI", 7};
  TemplatePlacementInputs inputs;
  inputs.captureDate = DateTimeOriginalValue{2026, 8, 21, 14, 5, 9};
  // The offset must not shift the clock fields: {exif:hour} stays 14 as recorded, where a
  // conversion to GMT would give 22.
  inputs.captureOffset = TimeZone::fromSecondsFromGMT(-8 * 3600);
  // Present but empty, which resolves to "Untitled"; a value that is absent resolves to nothing
  // instead.
  inputs.make = "";
  inputs.model = "X/Y:Z";
  // The tags are trimmed and then "/" and ":" become "-", so "  a/b:c  " gives "a-b-c" and cannot
  // add a folder level.
  TransferTokenResolver resolver({"  a/b:c  "}, item, inputs);
  struct Case {
    std::string key;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"original", "DSCF1283.RAF"}, {"filename", "DSCF1283"},   {"ext", "RAF"},
      {"path", "DCIM/975_FUJI"},    {"tags", "a-b-c"},          {"seq", "007"},
      {"exif:date", "2026-08-21"},  {"exif:year", "2026"},      {"exif:month", "08"},
      {"exif:day", "21"},           {"exif:hour", "14"},        {"exif:minute", "05"},
      {"exif:make", "Untitled"},    {"exif:model", "X-Y-Z"},    {"exif:serial", std::nullopt},
      {"EXIF:DATE", std::nullopt},  {"exif:second", std::nullopt}, {"Original", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolver.resolve(c.key), c.value) << c.key;

  item.position = 1234;
  // Three digits are a minimum width: 7 is padded to "007", and 1234 is not cut.
  EXPECT_EQ(TransferTokenResolver({"..."}, item, {}).resolve("seq"), "1234");
  // Nothing usable is left of a name made only of dots, so the placeholder stands in, whereas
  // absent tags below give no value at all.
  EXPECT_EQ(TransferTokenResolver({"..."}, item, {}).resolve("tags"), "Untitled");
  EXPECT_EQ(TransferTokenResolver({std::nullopt}, item, {}).resolve("tags"), std::nullopt);
  EXPECT_EQ(TransferTokenResolver({std::nullopt}, item, {}).resolve("exif:year"), std::nullopt);
}

TEST(TemplatePlacementInputs, TheCaptureInstantIsTakenInItsOwnOffsetElseTheFallback) {
  TemplatePlacementInputs inputs;
  EXPECT_FALSE(inputs.captureDateIn(TimeZone::gmt()));
  inputs.captureDate = DateTimeOriginalValue{2026, 1, 1, 12, 0, 0};
  Date atNoonUTC = *inputs.captureDateIn(TimeZone::gmt());
  inputs.captureOffset = TimeZone::fromSecondsFromGMT(3600);
  // Noon at one hour east of GMT is 11:00 UTC, 3600 seconds before the first result. The GMT
  // argument is only a fallback and is ignored once the capture has its own offset.
  EXPECT_EQ(inputs.captureDateIn(TimeZone::gmt())->secondsSince1970(), atNoonUTC.secondsSince1970() - 3600);
}

}  // namespace
}  // namespace pelora
