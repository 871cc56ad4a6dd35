/*
 * Checks the token template library from text to finished name: parsing into literal and token
 * segments, rendering them through resolvers, building and sanitising paths, formatting dates and
 * probing for free numbers. Most tests run a table of cases through one call and print the input
 * when a case fails. Templates are parsed first, and the parsed value is then rendered or split
 * with a resolver that supplies values and a fallback for keys without one. The tests share no
 * state, so they can run in any order.
 */
#include "TokenTemplating/TokenTemplating.h"

#include <gtest/gtest.h>

namespace pelora {
namespace {

using Segments = std::vector<TemplateSegment>;
using Values = std::map<std::string, std::string, std::less<>>;
TemplateSegment lit(std::string text) { return TemplateSegment::literal(std::move(text)); }
TemplateSegment tok(std::string key) { return TemplateSegment::token(std::move(key)); }

// The two numbers of an error are a start and an exclusive end in the raw text: the stray brace of
// "a}b" is at {1, 2}, and the unclosed "{preset" spans {0, 7}. Text that fails to parse stays in
// the output as a literal and merges with its neighbours. In "{a{b}" the second brace ends the
// first attempt, so "{a" becomes literal and b is still a token.
TEST(TokenTemplating, ParsingFoldsEscapesAndSyntaxErrorsIntoLiterals) {
  struct Case {
    std::string text;
    Segments segments;
    std::vector<TemplateParseError> errors;
  } cases[] = {
      {"", {}, {}},
      {"{preset}/{filename}.{ext}", {tok("preset"), lit("/"), tok("filename"), lit("."), tok("ext")}, {}},
      {"{{preset}}", {lit("{preset}")}, {}},
      {"{preset", {lit("{preset")}, {{0, 7, "Unmatched '{'"}}},
      {"a}b", {lit("a}b")}, {{1, 2, "Unmatched '}'"}}},
      {"a}}b", {lit("a}b")}, {}},
      {"{}", {lit("{}")}, {{0, 2, "Empty token"}}},
      {"{a{b}", {lit("{a"), tok("b")}, {{0, 2, "Unmatched '{'"}}},
      {"x{", {lit("x{")}, {{1, 2, "Unmatched '{'"}}},
      {"{ preset }{exif:date}", {tok(" preset "), tok("exif:date")}, {}},
  };
  for (const auto& c : cases) {
    auto result = TemplateParser::parse(c.text);
    EXPECT_EQ(result.templateValue.raw, c.text);
    EXPECT_EQ(result.templateValue.segments, c.segments) << c.text;
    EXPECT_EQ(result.errors, c.errors) << c.text;
  }
}

// Parse errors come first, although the last of them stands at the end of the text; unknown keys
// follow in template order, repeats included. Keys are compared with their spaces, so " preset "
// does not match the definition "preset". Of two definitions with one key, the first is found,
// hence the empty label.
TEST(TokenTemplating, IssuesListParseErrorsThenEveryUnknownKey) {
  TokenSet set{.id = "t", .label = "T", .definitions = {{.key = "preset"}, {.key = "preset", .label = "second"}}};
  EXPECT_EQ(set.definition("preset")->label, "");
  auto result = TemplateParser::parse("{a}}{ preset }{a}{preset");
  auto issues = result.issues(set);
  std::vector<std::string> messages;
  for (const auto& issue : issues) messages.push_back(issue.message());
  EXPECT_EQ(messages, (std::vector<std::string>{"Unmatched '}'", "Unmatched '{'", "Unknown token 'a'",
                                                 "Unknown token ' preset '", "Unknown token 'a'"}));
}

TEST(TokenTemplating, RenderingAndEvaluationUseTheFallbackForUnansweredTokens) {
  DictionaryTokenResolver resolver({{"a", "A"}, {"empty", ""}});
  auto parsed = TemplateParser::parse("{a}/{empty}-{exif:date}").templateValue;
  // A key whose value is empty counts as answered: {empty} renders as nothing, and just exif:date
  // takes the fallback.
  EXPECT_EQ(parsed.render(resolver, TokenFallback::token()), "A/-{exif:date}");
  EXPECT_EQ(parsed.render(resolver, TokenFallback::literal("Unknown")), "A/-Unknown");
  // Evaluation reports the unresolved key even when the fallback hides it from the text.
  auto [text, errors] = parsed.evaluate(resolver, TokenFallback::empty());
  EXPECT_EQ(text, "A/-");
  EXPECT_EQ(errors, (std::vector<Template::EvaluationError>{{"exif:date", "Unresolved token 'exif:date'"}}));
}

// With b empty, "{a}-{b}_{c}" gives "A-C": the separators on both sides of the empty value shrink
// to the first one. A separator beside a value that is not empty stays, as in "-A" and "A-". The
// fallback text is cleaned as well, so the colon of {exif:date} becomes a dash.
TEST(TokenTemplating, PathComponentsCollapseSeparatorsAroundEmptyValues) {
  DictionaryTokenResolver resolver({{"a", "A"}, {"b", ""}, {"c", "C"}, {"s", " A "}});
  DictionaryTokenResolver none(Values{{"a", ""}});
  struct Case {
    std::string text;
    const TokenResolver& resolver;
    std::string path;
  } cases[] = {
      {"{a}-{b}", resolver, "A"},        {"{b}-{c}", resolver, "C"},
      {"{a}-{b}_{c}", resolver, "A-C"},  {"{a} ({b})", resolver, "A ()"},
      {"-{a}", resolver, "-A"},          {"-{a}", none, ""},
      {"{a}-", resolver, "A-"},          {"{s}", resolver, "A"},
      {"a//b/", resolver, "a/b"},        {"", resolver, ""},
      {"{exif:date}", resolver, "{exif-date}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TemplateParser::parse(c.text).templateValue.resolvePath(c.resolver, TokenFallback::token()), c.path)
        << c.text;
  // Control characters of literals and of the resolver's own values are
  // replaced too, so no component is read as ".." by the system.
  DictionaryTokenResolver controls({{"t", "x\ty"}, {"n", std::string("..\0", 3)}});
  // The literal is split after \x01 because a hex escape would otherwise take in the following d.
  // Strings holding a NUL are given their length, since a plain C string would end there.
  const std::pair<std::string, std::string> controlCases[] = {
      {"a\tb\nc\x01" "d/{t}.jpg", "a-b-c-d/x-y.jpg"},
      {std::string("..\0/{t}", 7), "..-/x-y"},
      {"{n}/x\x7F", "..-/x-"},
      {"\t{t}\t", "x-y"},
  };
  for (const auto& [text, path] : controlCases)
    EXPECT_EQ(TemplateParser::parse(text).templateValue.resolvePath(controls, TokenFallback::token()), path) << text;
  // Splitting keeps empty components: "a//b/" gives a, nothing, b, nothing. resolvePath above
  // drops the empty ones and returns "a/b".
  auto components = TemplateParser::parse("a//b/").templateValue.pathComponents();
  ASSERT_EQ(components.size(), 4u);
  EXPECT_TRUE(components[1].segments.empty());
  EXPECT_EQ(TemplateParser::parse("").templateValue.pathComponents().size(), 1u);
  auto twoParts = TemplateParser::parse("{preset}/{filename}.{ext}").templateValue.pathComponents();
  ASSERT_EQ(twoParts.size(), 2u);
  EXPECT_EQ(twoParts[1].tokenKeys, (std::set<std::string>{"filename", "ext"}));
}

// The results fit one order of steps: trim spaces and tabs, drop leading dots, then replace
// separators and control characters. "  .hidden/file:1 " becomes ".hidden/file:1", then
// "hidden/file:1", then "hidden-file-1". Nothing is trimmed again after the dots go, so ". a"
// keeps its space. A name left empty becomes "Untitled".
TEST(TokenTemplating, SanitisingMakesOneSafeNameComponent) {
  struct Case {
    std::string in, out;
  } cases[] = {{"  .hidden/file:1 ", "hidden-file-1"}, {"...", "Untitled"}, {"   ", "Untitled"},
               {". a", " a"},  {"..//x", "--x"}, {"a\n", "a-"}, {"", "Untitled"},
               // Control characters inside become "-" like "/" and ":"; tabs at the
               // ends are still trimmed.
               {"a\tb\nc\x01" "d\x7F" "e", "a-b-c-d-e"}, {"\tname\t", "name"},
               {std::string("..\0", 3), "-"}, {"\r\n", "--"}, {"Café\x1F", "Café-"}};
  for (const auto& c : cases) EXPECT_EQ(TokenTemplating::sanitizeFileName(c.in), c.out) << c.in;
}

TEST(TokenTemplating, DatesFormatInTheGivenZoneAndLocale) {
  // Midnight UTC makes a zone mistake visible as another day: New York is four hours behind in
  // June, which gives 20 hours on the 14th.
  Date date = Date::fromSecondsSince1970(1749945600);  // 2025-06-15 00:00:00 UTC
  EXPECT_EQ(TokenTemplating::formatDate(date, "yyyy-MM-dd", Locale::enUS(), TimeZone::gmt()), "2025-06-15");
  EXPECT_EQ(TokenTemplating::formatDate(date, "yyyy-MM-dd HH", Locale::enUS(), *TimeZone::named("America/New_York")),
            "2025-06-14 20");
  EXPECT_EQ(TokenTemplating::formatDate(date, "dd MM", Locale::enUS(), *TimeZone::fromSecondsFromGMT(-3600)), "14 06");
  EXPECT_EQ(TokenTemplating::formatDate(date, "MMMM", Locale{"de_DE"}, TimeZone::gmt()), "Juni");
}

TEST(TokenTemplating, LayeredResolversAnswerWithTheFirstLayerThatKnowsTheKey) {
  TokenSet samples{.id = "t",
                   .label = "T",
                   .definitions = {{.key = "preset", .sampleValue = "Archival"},
                                   {.key = "filename", .sampleValue = "DSC01"},
                                   {.key = "filename", .sampleValue = "second"}}};
  // The empty string in the first layer is an answer and ends the search; just a missing key
  // passes on to the samples, where the first of two equal keys wins.
  LayeredTokenResolver layered({std::make_shared<DictionaryTokenResolver>(Values{{"preset", "Archive"}, {"empty", ""}}),
                                std::make_shared<SampleTokenResolver>(samples)});
  EXPECT_EQ(layered.resolve("preset"), "Archive");
  EXPECT_EQ(layered.resolve("filename"), "DSC01");
  EXPECT_EQ(layered.resolve("empty"), "");
  EXPECT_EQ(layered.resolve("missing"), std::nullopt);
  EXPECT_EQ(LayeredTokenResolver({}).resolve("preset"), std::nullopt);
}

TEST(TokenTemplating, TokenKindsAreCodedAsTheirNames) {
  EXPECT_EQ(decodeJSON<TokenDefinition::Kind>("\"sequence\""), TokenDefinition::Kind::sequence);
  EXPECT_EQ(decodeJSON<TokenDefinition::Kind>("\"scalar\""), TokenDefinition::Kind::scalar);
  EXPECT_EQ(encodeJSON(TokenDefinition::Kind::sequence), "\"sequence\"");
  for (const char* text : {"\"Sequence\"", "\"counter\"", "\"\"", "1"})
    EXPECT_THROW(decodeJSON<TokenDefinition::Kind>(text), DecodingError) << text;
}

TEST(TokenTemplating, ProbingFindsTheFirstCounterWithoutTakenCandidates) {
  using TokenProbing::ProbeExhausted;
  auto always = [](const std::string&) { return true; };
  // With a limit of 1, number 1 is the one number tried; its candidate is taken, so the result
  // carries the limit reached.
  EXPECT_EQ(TokenProbing::probe(1, [](std::int64_t) { return std::vector<std::string>{"a"}; }, always),
            TokenProbing::ProbeResult(ProbeExhausted(1)));
  // Without candidates nothing can be taken, so number 1 is free even though the predicate says
  // yes to everything.
  EXPECT_EQ(TokenProbing::probe(1, [](std::int64_t) { return std::vector<std::string>{}; }, always),
            TokenProbing::ProbeResult(std::int64_t{1}));

  std::vector<std::int64_t> asked;
  std::vector<std::string> tested;
  auto result = TokenProbing::probe(
      10,
      [&](std::int64_t n) {
        asked.push_back(n);
        return std::vector<std::string>{"x" + std::to_string(n), "y" + std::to_string(n)};
      },
      [&](const std::string& candidate) {
        tested.push_back(candidate);
        // Compares the digit after the letter, so numbers 1 to 3 are taken and 4 is the first free
        // one. This works for one-digit numbers, and the probe stops before 10.
        return candidate[1] <= '3';
      });
  EXPECT_EQ(result, TokenProbing::ProbeResult(std::int64_t{4}));
  EXPECT_EQ(asked, (std::vector<std::int64_t>{1, 2, 3, 4}));
  // A taken candidate ends the test of its number.
  EXPECT_EQ(tested, (std::vector<std::string>{"x1", "x2", "x3", "x4", "y4"}));
  EXPECT_STREQ(ProbeExhausted(10000).what(), "No free name was found up to number 10000.");
}

// GoogleTest runs suites whose names end in DeathTest before the others. The statement runs in a
// child process, whose error output must match "below 1".
TEST(TokenTemplatingDeathTest, ProbingBelowALimitOfOneStopsTheProgram) {
  EXPECT_DEATH(TokenProbing::probe(
                   0, [](std::int64_t) { return std::vector<std::string>{}; },
                   [](const std::string&) { return false; }),
               "below 1");
}

}  // namespace
}  // namespace pelora
