/*
 * Covers the parts the pickers have in common: the sort order, the remembered position, the grid
 * options, the file manager client and the date tree. Much of it pins down the JSON that
 * preferences hold, so that stored text keeps its form, missing optional parts get defaults and
 * malformed parts are refused. The grid options are tested through shared preferences, where a
 * change in one state shows in another and survives a new preferences store. The date tree tests
 * turn counts per day into nested year, month and day rows and check the calendar arithmetic
 * behind them.
 */
#include <gtest/gtest.h>

#include "CatalogPicker/CatalogPickerPreferences.h"
#include "CatalogPicker/PhotoSort.h"
#include "CatalogPicker/PickerPosition.h"
#include "CatalogPicker/Shared/DateTree.h"
#include "CatalogPicker/Shared/FileManagerClient.h"
#include "CatalogPicker/Shared/PhotoGridOptionsFeature.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Passes only if decoding throws a DecodingError of the typeMismatch kind with this message; a
// missing or misshapen payload is tested with EXPECT_THROW instead. The label what is only there
// to identify the failing input.
void expectInvalidKeys(const std::function<void()>& decode, const char* what) {
  try {
    decode();
    ADD_FAILURE() << what << " decoded";
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch) << what;
    EXPECT_NE(std::string(error.what()).find("Invalid number of keys found, expected one."), std::string::npos)
        << what << ": " << error.what();
  }
}

TEST(PhotoSort, CodesItsFieldAsOneCaseKey) {
  const PhotoSort byName{PhotoSort::Field::fileName, true};
  EXPECT_EQ(encodeJSON(byName), R"({"field":{"fileName":{}},"isAscending":true})");
  // Key order does not matter, and unknown keys are skipped both beside the field and inside its
  // payload.
  EXPECT_EQ(decodeJSON<PhotoSort>(R"({"isAscending":true,"note":1,"field":{"fileName":{},"x":2}})"), byName);
  // The unknown "size" counts as no key, so it fails in the same way as the empty object.
  for (const char* field : {R"({"captureTime":{},"fileName":{}})", "{}", R"({"size":{}})"})
    expectInvalidKeys([&] { decodeJSON<PhotoSort>(std::string(R"({"field":)") + field + R"(,"isAscending":true})"); },
                      field);
  // One known key is present in the first text, but its payload is a number and not an object. The
  // second lacks isAscending, and the third gives the field as a plain string.
  for (const char* bad : {R"({"field":{"captureTime":3},"isAscending":true})", R"({"field":{"captureTime":{}}})",
                          R"({"field":"captureTime","isAscending":true})"})
    EXPECT_THROW(decodeJSON<PhotoSort>(bad), DecodingError) << bad;
}

using Position = PickerPosition<DateTreeItem, LightroomCatalog::Filter>;

TEST(PickerPosition, RoundTripsItsTextAndReadsMissingPartsAsTheDefaults) {
  // The set holds unflagged and picked; unflagged sorts first and is written as null. The unset
  // color labels are left out of the text altogether, as is a missing selection.
  const LightroomCatalog::Filter filter{{std::nullopt, LightroomCatalog::Flag::picked}, 3, std::nullopt};
  const Position noSelection{std::nullopt, filter, {PhotoSort::Field::fileName, true}};
  EXPECT_EQ(noSelection.rawValue(),
            R"({"filter":{"flags":[null,{"picked":{}}],"minimumRating":3},"sort":{"field":{"fileName":{}},"isAscending":true}})");
  EXPECT_EQ(Position::fromRawValue(noSelection.rawValue()), noSelection);
  const Position withSelection{DateTreeItem::month(2024, 2), filter, {PhotoSort::Field::captureTime, false}};
  EXPECT_EQ(Position::fromRawValue(withSelection.rawValue()), withSelection);

  const std::string filterText = R"("filter":{"flags":[null]})";
  // The defaults for what the two texts below leave out: no selection, and capture time with the
  // newest first.
  const Position newestFirst{std::nullopt, {{std::nullopt}, std::nullopt, std::nullopt},
                             {PhotoSort::Field::captureTime, false}};
  EXPECT_EQ(Position::fromRawValue("{" + filterText + "}"), newestFirst);
  // An explicit null reads like an absent key, and unknown keys are ignored.
  EXPECT_EQ(Position::fromRawValue("{" + filterText + R"(,"sort":null,"selection":null,"extra":[1,2]})"), newestFirst);

  // The filter is the one required part, so the text with only a sort fails. A part that is
  // present but malformed, such as a sort without isAscending or a selection with two cases,
  // rejects the whole position instead of falling back to that part's default.
  for (std::string bad : {std::string(), std::string("not json"), std::string("[]"),
                          std::string(R"({"sort":{"field":{"fileName":{}},"isAscending":true}})"),
                          "{" + filterText + R"(,"sort":{"field":{"fileName":{}}}})",
                          "{" + filterText + R"(,"selection":{"year":{"_0":2024},"day":{"_0":{}}}})"})
    EXPECT_FALSE(Position::fromRawValue(bad)) << bad;
}

TEST(PickerPosition, APreferenceHoldsItAsTextAndAnUnreadableTextGivesTheDefault) {
  const Position fallback{std::nullopt, {{std::nullopt}, std::nullopt, std::nullopt}, {PhotoSort::Field::captureTime, false}};
  const Position chosen{DateTreeItem::year(2023), {{std::nullopt}, 2, std::nullopt}, {PhotoSort::Field::fileName, true}};
  // A position is encoded as one JSON string that contains its raw text, not as a nested object,
  // so it gives the same bytes as encoding that text.
  EXPECT_EQ(encodeJSON(chosen), encodeJSON(chosen.rawValue()));
  EXPECT_EQ(decodeJSON<Position>(encodeJSON(chosen.rawValue())), chosen);
  // A valid JSON string whose content is "{}": the outer layer decodes, but the inner object has
  // no filter.
  EXPECT_THROW(decodeJSON<Position>(R"("{}")"), DecodingError);
}

// Zooming in means fewer columns. The step starts from the stored number, even one outside the
// range, and the result is then kept within 2 to 10: 15 gives 14 when zooming in and 10 when
// zooming out, and 1 gives 2 either way.
TEST(PhotoGridOptionsFeature, ZoomsOneColumnAtATimeWithinTwoToTen) {
  struct Case {
    std::int64_t stored;
    std::int64_t zoomedIn;
    std::int64_t zoomedOut;
  };
  for (const Case& c : {Case{5, 4, 6}, Case{2, 2, 3}, Case{10, 9, 10}, Case{15, 14, 10}, Case{1, 2, 2}}) {
    SCOPED_TRACE(c.stored);
    TestStore<PhotoGridOptionsFeature> store{PhotoGridOptionsFeature::State()};
    // Written straight into the shared value, and again before zooming out, so that both taps
    // start from the same number.
    store.state().columns.set(c.stored);
    store.send(PhotoGridOptionsFeature::zoomInButtonTapped{},
               [&](auto& s) { s.columns.set(c.zoomedIn); });
    store.state().columns.set(c.stored);
    store.send(PhotoGridOptionsFeature::zoomOutButtonTapped{},
               [&](auto& s) { s.columns.set(c.zoomedOut); });
  }
  EXPECT_FALSE(PhotoGridOptionsFeature::canZoomIn(2));
  EXPECT_TRUE(PhotoGridOptionsFeature::canZoomIn(15));
  EXPECT_FALSE(PhotoGridOptionsFeature::canZoomOut(15));
  EXPECT_FALSE(PhotoGridOptionsFeature::canZoomIn(1));
  // Layout limits the stored number without changing it, so a stored 15 is drawn as 10 columns.
  EXPECT_EQ(PhotoGridOptionsFeature::laidOutColumns(15), 10);
}

TEST(PhotoGridOptionsFeature, AChangeReachesEveryPickerAndOutlivesThePreferencesStore) {
  testing::TemporaryDirectory folder;
  const auto file = folder.path() / "preferences.json";
  // A fresh preferences store and reference cache each time, as a new launch has.
  auto launch = [&](DependencyValues& values) {
    values.set<UserPreferencesKey>(UserPreferences::file(file));
    values.set<SharedReferencesKey>(SharedReferences::make({}));
  };
  withDependencies(launch, [&] {
    // Both states are made before the change, so the second sees it through the shared reference
    // and not by reading it at creation.
    PhotoGridOptionsFeature::State first;
    PhotoGridOptionsFeature::State second;
    EXPECT_EQ(first.columns.get(), 5);
    EXPECT_FALSE(first.isSquare.get());
    PhotoGridOptionsFeature{}.reduce(first, PhotoGridOptionsFeature::squarePhotoGridChanged{true});
    PhotoGridOptionsFeature{}.reduce(first, PhotoGridOptionsFeature::zoomInButtonTapped{});
    EXPECT_TRUE(second.isSquare.get());
    EXPECT_EQ(second.columns.get(), 4);
  });
  withDependencies(launch, [&] {
    // The 4 columns and the square setting differ from the defaults of 5 and false, so finding
    // them here proves that they were saved.
    const PhotoGridOptionsFeature::State restarted;
    EXPECT_EQ(restarted.columns.get(), 4);
    EXPECT_TRUE(restarted.isSquare.get());
  });
}

TEST(FileManagerClient, TheTestValueReportsItIsUnimplemented) {
  // Has to exist before the call, so that the reported issue is matched here rather than failing
  // the test.
  ExpectedIssues unimplemented("Unimplemented: 'FileManagerClient.revealInFileManager'");
  FileManagerClient::testValue().revealInFileManager({AbsoluteURL::fromFileSystemPath("/Photos/A.JPG")});
  EXPECT_EQ(unimplemented.matched(), 1);
}

TEST(DateTree, BuildsYearsMonthsAndDaysOldestFirstInUTC) {
  const std::vector<DateTreeRow> one = DateTreeRow::makeYearRows({{{2024, 2, 29}, 3}}, Locale::enUS());
  // Day rows have no children at all (nullopt), which differs from an empty list. The count of 3
  // is carried up from the day to its month and year.
  const DateTreeRow expected{DateTreeItem::year(2024), "2024", 3,
                             std::vector<DateTreeRow>{{DateTreeItem::month(2024, 2), "February", 3,
                                                       std::vector<DateTreeRow>{{DateTreeItem::day({2024, 2, 29}),
                                                                                 "Feb 29", 3, std::nullopt}}}}};
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], expected);
  // The same in any time zone: nothing here reads the user's zone.
  {
    // This zone is 14 hours ahead of UTC. If local time were mixed in, midnight on February 29
    // would be 10:00 on February 28 in UTC and the row would change.
    testing::ScopedEnvironmentVariable zone("TZ", "Pacific/Kiritimati");
    EXPECT_EQ(DateTreeRow::makeYearRows({{{2024, 2, 29}, 3}}, Locale::enUS()), one);
  }
  EXPECT_EQ(DateTreeRow::makeYearRows({{{2024, 2, 29}, 3}}), one) << "the test locale is en_US";

  // The input is unsorted and has two impossible dates, month 13 and February 29, 2023. Both are
  // dropped with their 9 photos, so 2023 counts 4, and 2024 counts 1 + 2 + 5 = 8.
  const auto rows = DateTreeRow::makeYearRows(
      {{{2024, 5, 2}, 1}, {{2023, 12, 31}, 4}, {{2024, 5, 1}, 2}, {{2024, 5, 20}, 5}, {{2024, 13, 1}, 9}, {{2023, 2, 29}, 9}},
      Locale::enUS());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].title, "2023");
  EXPECT_EQ(rows[0].photoCount, 4);
  EXPECT_EQ((*rows[0].children)[0].title, "December");
  EXPECT_EQ(rows[1].photoCount, 8);
  const auto& may = (*rows[1].children)[0];
  EXPECT_EQ(may.photoCount, 8);
  ASSERT_EQ(may.children->size(), 3u);
  EXPECT_EQ((*may.children)[0].title, "May 1");
  EXPECT_EQ((*may.children)[1].title, "May 2");
  // Days are ordered by number and not by title or input order; May 20 was given after May 1 and
  // still follows May 2.
  EXPECT_EQ((*may.children)[2].title, "May 20");
  EXPECT_TRUE(DateTreeRow::makeYearRows({}, Locale::enUS()).empty());
  // The month's name comes from the locale that is passed in, not from the test's en_US default.
  EXPECT_EQ((*DateTreeRow::makeYearRows({{{2024, 3, 5}, 1}}, Locale{"de_DE"})[0].children)[0].title, "März");
}

TEST(DateTree, DaysInMonthAndDayRanges) {
  struct Case {
    std::int64_t year, month, days;
  };
  // Century years are leap years only when divisible by 400, so 2000 has 29 days in February and
  // 1900 has 28.
  for (const Case& c : {Case{2024, 2, 29}, Case{2023, 2, 28}, Case{2000, 2, 29}, Case{1900, 2, 28}, Case{2024, 4, 30},
                        Case{2024, 1, 31}})
    EXPECT_EQ(CatalogPicker::daysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  // Both ends are included: a year runs from January 1 to December 31, and a single day is a range
  // that starts and ends on itself.
  EXPECT_EQ(DateTreeItem::year(2023).dayRange(), std::make_pair(CalendarDay{2023, 1, 1}, CalendarDay{2023, 12, 31}));
  EXPECT_EQ(DateTreeItem::month(2024, 2).dayRange(), std::make_pair(CalendarDay{2024, 2, 1}, CalendarDay{2024, 2, 29}));
  EXPECT_EQ(DateTreeItem::day({2024, 3, 5}).dayRange(), std::make_pair(CalendarDay{2024, 3, 5}, CalendarDay{2024, 3, 5}));
}

// A year or a day has one unlabelled payload under "_0", while a month names its two values. The
// sidebar nests these same texts inside its own date item.
TEST(DateTree, ItemsCodeAsOneCaseKey) {
  for (const auto& item : {DateTreeItem::year(2024), DateTreeItem::month(2024, 2), DateTreeItem::day({2024, 2, 29})})
    EXPECT_EQ(decodeJSON<DateTreeItem>(encodeJSON(item)), item);
  EXPECT_EQ(encodeJSON(DateTreeItem::month(2024, 2)), R"({"month":{"year":2024,"month":2}})");
  EXPECT_EQ(encodeJSON(DateTreeItem::day({2024, 2, 29})), R"({"day":{"_0":{"year":2024,"month":2,"day":29}}})");
  EXPECT_EQ(decodeJSON<DateTreeItem>(R"({"year":{"_0":2024},"note":1})"), DateTreeItem::year(2024));
  // Both payloads are well formed, so it is the number of keys alone that makes this fail.
  expectInvalidKeys([] { decodeJSON<DateTreeItem>(R"({"year":{"_0":2024},"day":{"_0":{"year":1,"month":1,"day":1}}})"); },
                    "year and day");
  expectInvalidKeys([] { decodeJSON<DateTreeItem>("{}"); }, "empty");
  // The single case key is valid here, but its payload lacks the month, so this is a different
  // failure from the wrong number of keys.
  EXPECT_THROW(decodeJSON<DateTreeItem>(R"({"month":{"year":2024}})"), DecodingError);
}

}  // namespace
}  // namespace pelora
