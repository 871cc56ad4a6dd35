/*
 * Checks which colours, underline and background the TokenTextHighlighter gives to each character
 * of a template. A table of templates is compared unit by unit with strings of letters, one for
 * the look and one for the background. Two further tests change the token set or the text
 * afterwards and expect new formats, and the last one checks the helpers that find token spans and
 * map UTF-8 bytes to UTF-16 positions.
 */
#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include "TokenTemplateField/TokenTextHighlighter.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// A syntax highlighter stores its formats in the block's layout and not in the document's own
// character formats, so they are read there. Only the first block is searched, which suits texts
// of one line; a position outside every range gives a default format.
QTextCharFormat formatAt(QTextDocument& document, int position) {
  for (const auto& range : document.firstBlock().layout()->formats())
    if (position >= range.start && position < range.start + range.length) return range.format;
  return {};
}

enum class Look { label, delimiter, token, unknown };

struct Case {
  const char* name;
  QString text;
  // One letter per UTF-16 unit: l label, d delimiter, t token, u unknown.
  const char* looks;
  // One letter per unit: b on the error background, . not.
  const char* backgrounds;
};

class TokenTextHighlighterTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { testing::application(); }
};

TEST_P(TokenTextHighlighterTest, ColoursEveryCharacter) {
  const Case& c = GetParam();
  QTextDocument document;
  TokenTextHighlighter highlighter(&document);
  TokenSet set;
  // date is the only known key, so any other well-formed token, such as {foo}, counts as unknown.
  set.definitions = {testing::definition("date", "Date")};
  highlighter.setTokenSet(set);
  highlighter.setLabelColor(Qt::black);
  const auto& style = highlighter.style();
  document.setPlainText(c.text);

  // looks has to cover the text exactly, in UTF-16 units and not in bytes: "{date}" after an emoji
  // is 8 units long.
  ASSERT_EQ(int(std::strlen(c.looks)), c.text.size());
  for (int i = 0; i < c.text.size(); ++i) {
    SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(i));
    const QTextCharFormat format = formatAt(document, i);
    const QColor foreground = format.foreground().color();
    switch (c.looks[i]) {
      case 'l': EXPECT_EQ(foreground, QColor(Qt::black)); break;
      case 'd': EXPECT_EQ(foreground, style.delimiterColor); break;
      case 't': EXPECT_EQ(foreground, style.tokenColor); break;
      case 'u': EXPECT_EQ(foreground, style.errorColor); break;
    }
    EXPECT_EQ(format.fontUnderline(), c.looks[i] == 'u');
    if (c.backgrounds[i] == 'b')
      EXPECT_EQ(format.background().color(), style.errorBackgroundColor);
    else
      EXPECT_EQ(format.background().style(), Qt::NoBrush);
    // The fixed-pitch font applies to every character, plain text included.
    EXPECT_TRUE(format.font().fixedPitch());
  }
}

// In "{da{date}" the second brace leaves the first unclosed: "{da" gets the error background and
// {date} is still a token. The accented letter is 2 bytes but 1 unit, the emoji 4 bytes but 2
// units, so both would expose byte offsets used as text positions.
INSTANTIATE_TEST_SUITE_P(
    Templates, TokenTextHighlighterTest,
    ::testing::Values(Case{"known", "{date}", "dttttd", "......"},
                      Case{"unknown", "{foo}", "duuud", "....."},
                      Case{"unclosed", "{date", "lllll", "bbbbb"},
                      Case{"unclosed before another", "{da{date}", "llldttttd", "bbb......"},
                      Case{"lone closing brace", "a}b", "lll", ".b."},
                      Case{"empty token", "{}", "ll", "bb"},
                      Case{"escaped braces", "{{x}}{date}", "llllldttttd", "..........."},
                      Case{"key with spaces", "{ date }", "duuuuuud", "........"},
                      Case{"wide character first", QString::fromUtf8("\xC3\xA9{date}"), "ldttttd", "......."},
                      Case{"emoji first", QString::fromUtf8("\xF0\x9F\x93\xB7{date}"), "lldttttd", "........"}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      // GoogleTest allows only letters, digits and underscores here, so "empty token" becomes
      // "empty_token".
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

TEST(TokenTextHighlighter, ANewSetRecoloursWithoutAnEdit) {
  testing::application();
  QTextDocument document;
  TokenTextHighlighter highlighter(&document);
  document.setPlainText("{foo}");
  EXPECT_EQ(formatAt(document, 1).foreground().color(), highlighter.style().errorColor);
  TokenSet set;
  set.definitions = {testing::definition("foo", "Foo")};
  // The text is not touched, so the new colour can only come from setTokenSet highlighting again.
  highlighter.setTokenSet(set);
  EXPECT_EQ(formatAt(document, 1).foreground().color(), highlighter.style().tokenColor);
  EXPECT_FALSE(formatAt(document, 1).fontUnderline());
}

TEST(TokenTextHighlighter, DeletingTheClosingBraceTurnsTheTokenIntoAnError) {
  testing::application();
  QTextDocument document;
  TokenTextHighlighter highlighter(&document);
  TokenSet set;
  set.definitions = {testing::definition("date", "Date")};
  highlighter.setTokenSet(set);
  document.setPlainText("{date}x");
  QTextCursor cursor(&document);
  // Position 5 is the closing brace. Deleting it leaves "{datex", where the x, now at 5, belongs
  // to the unclosed part.
  cursor.setPosition(5);
  cursor.deleteChar();
  EXPECT_EQ(highlighter.parseResult().errors.size(), 1u);
  EXPECT_EQ(formatAt(document, 1).foreground().color(), highlighter.labelColor());
  EXPECT_EQ(formatAt(document, 5).background().color(), highlighter.style().errorBackgroundColor);
}

TEST(TokenSpans, FollowTheParsersRules) {
  // A span holds the positions of its two braces, here 0 and 2. Escaped braces, an empty pair and
  // an unclosed brace give none.
  EXPECT_EQ(tokenSpans("{a}{{b}}{}{c"), (std::vector<TokenSpan>{{0, 2}}));
  // The brace at 1 is never closed, since another opens at 3; only {b} from 3 to 5 counts.
  EXPECT_EQ(tokenSpans("x{a{b}"), (std::vector<TokenSpan>{{3, 5}}));
  EXPECT_TRUE(tokenSpans("").empty());
  // One entry per UTF-8 byte and one for the end: both bytes of the accented letter map to 0, the
  // brace to 1 and the end to 2.
  EXPECT_EQ(utf16Positions(QString::fromUtf8("\xC3\xA9{")), (std::vector<int>{0, 0, 1, 2}));
}

}  // namespace
}  // namespace pelora
