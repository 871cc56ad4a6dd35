/*
 * Pins down the canvas colours and their stored form. One table fixes the order, raw text, title,
 * gray level and colour scheme of each case; the other tests send the raw text through JSON and
 * through database columns. Both ways accept only the exact raw text and report anything else as
 * an error instead of choosing a default.
 */
#include "CanvasColor/CanvasColor.h"

#include <gtest/gtest.h>

#include <optional>

#include "Database/Connection.h"

namespace pelora {
namespace {

TEST(CanvasColorTest, CasesInOrderWithTitlesLevelsAndSchemes) {
  struct Case {
    CanvasColor color;
    std::string_view raw, title;
    double level;
    ColorScheme scheme;
  };
  const Case cases[] = {
      {CanvasColor::black, "black", "Black", 0.0, ColorScheme::dark},
      {CanvasColor::darkGray, "darkGray", "Dark Gray", 0.18, ColorScheme::dark},
      {CanvasColor::middleGray, "middleGray", "Middle Gray", 0.46, ColorScheme::dark},
      {CanvasColor::white, "white", "White", 1.0, ColorScheme::light},
  };
  // Both lists are checked against the table first and fatally, so a colour added without a row
  // fails here and the loop cannot index past the end.
  ASSERT_EQ(kAllCanvasColors.size(), std::size(cases));
  ASSERT_EQ(allCases<CanvasColor>().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(kAllCanvasColors[i], c.color);
    EXPECT_EQ(allCases<CanvasColor>()[i], c.color);
    EXPECT_EQ(enumText(c.color), c.raw);
    EXPECT_EQ(title(c.color), c.title);
    EXPECT_EQ(grayLevel(c.color), c.level);
    // The scheme does not simply follow the title: middle gray at 0.46 still counts as dark, and
    // only white is light.
    EXPECT_EQ(colorScheme(c.color), c.scheme) << c.raw;
  }
}

TEST(CanvasColorTest, JSONIsTheRawTextAndOtherTextsAreCorrupted) {
  EXPECT_EQ(encodeJSON(CanvasColor::darkGray), "\"darkGray\"");
  EXPECT_EQ(decodeJSON<CanvasColor>("\"middleGray\""), CanvasColor::middleGray);
  // The match is case-sensitive, and neither a partial name nor an empty text is accepted.
  for (const char* bad : {"\"Black\"", "\"gray\"", "\"\""}) {
    // Caught by hand instead of with EXPECT_THROW, because the kind of the error is checked too.
    // The failure line is reached only if decoding returned.
    try {
      decodeJSON<CanvasColor>(bad);
      ADD_FAILURE() << bad << " decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted) << bad;
    }
  }
}

TEST(CanvasColorTest, RowsHoldTheRawTextAndFailOnOtherTexts) {
  auto connection = Connection::open(":memory:");
  connection->execute("CREATE TABLE projects (canvasColor TEXT)");
  connection->execute("INSERT INTO projects VALUES (?)", CanvasColor::white);
  // An empty optional is stored as NULL. SQLite numbers the rows 1 and 2 in order of insertion,
  // which the queries below use.
  connection->execute("INSERT INTO projects VALUES (?)", std::optional<CanvasColor>());
  EXPECT_EQ(*connection->fetchOne<std::string>("SELECT canvasColor FROM projects WHERE rowid = 1"), "white");
  // The star unwraps the result of the fetch, meaning a row was found; the optional inside it is
  // empty because the column is NULL.
  EXPECT_EQ(*connection->fetchOne<std::optional<CanvasColor>>("SELECT canvasColor FROM projects WHERE rowid = 2"),
            std::nullopt);
  EXPECT_EQ(*connection->fetchOne<CanvasColor>("SELECT 'middleGray'"), CanvasColor::middleGray);
  for (const char* bad : {"'Black'", "'gray'"}) {
    EXPECT_THROW(connection->fetchOne<CanvasColor>(std::string("SELECT ") + bad), ColumnDecodingError) << bad;
    // Reading as optional must fail too: only NULL becomes an empty value, and an unknown text is
    // not passed off as one.
    EXPECT_THROW(connection->fetchOne<std::optional<CanvasColor>>(std::string("SELECT ") + bad),
                 ColumnDecodingError)
        << bad;
  }
}

}  // namespace
}  // namespace pelora
