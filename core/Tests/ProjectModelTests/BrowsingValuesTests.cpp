/*
 * Checks the value types behind photo browsing without a database: capture days and periods,
 * camera and file type labels, sidebar items, ratings, filters, navigation state and zoom. Most
 * tests are tables of inputs and expected results. The filter tests build a NavConfig and look at
 * what it yields once the selected sidebar item has been taken into account. Tests that depend on
 * locale or time zone install it through withDependencies, which keeps the setting within that
 * scope.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Calendar/Locale.h"
#include "Coding/JSON.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/ImportItemFacts.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/Schema.h"

namespace pelora {
namespace {

using S = SidebarItemID;
using Period = CaptureDatePeriod;
using Day = ImportItemFactsCaptureDay;
using Camera = ImportItemFactsCamera;

TEST(CaptureDatePeriods, PrefixTextsAndContainment) {
  EXPECT_EQ(Period::day(2024, 5, 3).prefixText(), "2024-05-03");
  EXPECT_EQ(Period::month(2024, 5).prefixText(), "2024-05");
  EXPECT_EQ(Period::year(2024).prefixText(), "2024");
  // The padding matters because containment compares prefixes: an unpadded 202 would be a prefix
  // of 2024-05-03.
  EXPECT_EQ(Period::year(7).prefixText(), "0007");

  struct Case {
    Period period;
    Day day;
    bool contained;
  };
  // The days sit at the edges of each period, the last one inside or the first one outside.
  const Case cases[] = {
      {Period::year(2024), {2024, 12, 31}, true},  {Period::year(2024), {2025, 1, 1}, false},
      {Period::month(2024, 5), {2024, 5, 31}, true}, {Period::month(2024, 5), {2024, 6, 1}, false},
      {Period::day(2024, 5, 3), {2024, 5, 3}, true}, {Period::day(2024, 5, 3), {2024, 5, 4}, false},
      // The test is on text: month 1 of year 202 is not a prefix of 2024-01-05.
      {Period::month(202, 4), {2024, 1, 5}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.period.contains(c.day), c.contained) << c.period.prefixText() << " " << captureDayText(c.day);
}

TEST(CaptureDays, ReadFromTextAsThreeIntegers) {
  // The text is split at the hyphens, and pieces that are empty or not integers are dropped.
  // Exactly three numbers must remain: "2024-x-05-03" qualifies, while "2024-05" has two and
  // "2024-05-03-07" has four.
  const std::pair<const char*, std::optional<Day>> cases[] = {
      {"2024-05-03", Day{2024, 5, 3}}, {"--2024--5-3-", Day{2024, 5, 3}}, {"2024-05", std::nullopt},
      {"2024-05-03-07", std::nullopt}, {"2024-x-05-03", Day{2024, 5, 3}}, {"", std::nullopt}};
  for (const auto& [text, day] : cases) EXPECT_EQ(Day::fromCaptureDay(text), day) << text;
}

TEST(Cameras, AreLabelledByModelWhenItNamesTheMake) {
  struct Case {
    Camera camera;
    const char* label;
  };
  // The model stands alone if it contains the first word of the make in any letter case; otherwise
  // the make is put before it.
  const Case cases[] = {
      {{"Canon Inc", "canon EOS R5"}, "canon EOS R5"},   // first word, another letter case
      {{"Canon Inc", "Inc Special"}, "Canon Inc Inc Special"},  // only the second word
      {{"FUJIFILM", "X-T5"}, "FUJIFILM X-T5"},
      {{"  Nikon  Corp", "NIKON Z 8"}, "NIKON Z 8"},      // empty pieces dropped
      {{"Leica", std::nullopt}, "Leica"},
      {{"Sony", "ILCE-7M4 (SONY)"}, "ILCE-7M4 (SONY)"},  // contained anywhere, not only at the start
  };
  for (const auto& c : cases) EXPECT_EQ(c.camera.displayName(), c.label) << c.camera.make;

  // The comparison follows the user's locale: a Turkish dotted capital İ lowers to i.
  withDependencies([](DependencyValues& v) { v.set<LocaleKey>(Locale{"tr_TR"}); }, [] {
    EXPECT_EQ((Camera{"Ikon", "İKON 1"}).displayName(), "Ikon İKON 1");
    EXPECT_EQ((Camera{"ikon", "İKON 1"}).displayName(), "İKON 1");
  });
}

TEST(FileTypes, AreLabelledByTheirExtension) {
  EXPECT_EQ(ImportItemFacts::fileTypeDisplayName(ContentType("public.jpeg")), "JPG");  // the type table prefers "jpg"
  // A type without a known extension is labelled by its identifier, so the label is not left
  // blank.
  EXPECT_EQ(ImportItemFacts::fileTypeDisplayName(ContentType("com.example.unknown")), "com.example.unknown");
  EXPECT_EQ(ImportItemFacts::fileTypeDisplayName(ContentType("public.folder")), "public.folder");
}

TEST(CaptureDays, AreFormattedAsTheStoredDayInEveryZone) {
  // The style sees the wall clock as an instant in GMT.
  CaptureDateTime::DateStyle style = [](Date date, const TimeZone& zone) {
    // Reads the day back in the zone that the style is handed, so a mismatch between instant and
    // zone would show as a shifted day.
    auto clock = *CaptureDateTime::fromDate(date, zone);
    return std::to_string(clock.day) + "/" + std::to_string(clock.month) + "/" + std::to_string(clock.year);
  };
  // The two zones are 25 hours apart, so their calendar days differ at every instant. A conversion
  // through the user's zone would move the date in at least one of them.
  for (auto zone : {*TimeZone::named("Pacific/Kiritimati"), *TimeZone::named("Pacific/Pago_Pago")})
    withDependencies([&](DependencyValues& v) { v.set<TimeZoneKey>(zone); },
                     [&] { EXPECT_EQ((Day{2024, 3, 15}).formatted(style), "15/3/2024") << zone.identifier(); });
  EXPECT_EQ(captureDayText(Day{987, 1, 2}), "0987-01-02");
  EXPECT_LT((Day{2023, 12, 31}), (Day{2024, 1, 1}));
  // The month decides before the day: February 10 comes before October 2 although 10 is greater
  // than 2.
  EXPECT_LT((Day{2024, 2, 10}), (Day{2024, 10, 2}));
}

TEST(SidebarItemIDs, EveryCaseRoundTripsAndEqualValuesHashAlike) {
  // Holds similar items side by side, such as a camera with and without a model and a date as day,
  // month and year, so that a comparison ignoring the case or part of its payload would find
  // duplicates.
  const std::vector<S> items{
      S::allPhotos(), S::camera("Fuji", "X-T5"), S::camera("Fuji"), {S::Cameras{}},
      S::captureDate(Period::day(2024, 5, 3)), S::captureDate(Period::month(2024, 5)),
      S::captureDate(Period::year(2024)), {S::CaptureDates{}}, {S::FileType{ContentType("public.jpeg")}},
      {S::FileTypes{}}, S::folder(RootURL::fromFileSystemPath("/photos/Trip")), {S::Folders{}}, S::group(7),
      S::lastImport(), {S::Lens{"35mm"}}, {S::Lenses{}},
      S::lightroomCatalog(AbsoluteURL::fromFileSystemPath("/cat/a.lrcat")), S::lightroomCollection(4),
      S::photosCollection({"ALBUM/1"}), {S::PhotosLibrary{}}, S::rating(Rating::five), {S::Rejected{}},
      {S::Starred{}}};
  std::unordered_set<S> set(items.begin(), items.end());
  // A set drops equal values, so an unchanged count means that no two items compare equal.
  EXPECT_EQ(set.size(), items.size()) << "distinct values are distinct keys";
  for (const auto& item : items) {
    S copy = decodeJSON<S>(encodeJSON(item));
    EXPECT_EQ(copy, item) << encodeJSON(item);
    EXPECT_EQ(std::hash<S>{}(copy), std::hash<S>{}(item));
    // Looks up the decoded copy and not the original, which needs both its hash and its equality
    // to be right.
    EXPECT_TRUE(set.contains(copy));
  }
  // Pins the written text itself, since a round trip alone would also pass if the form changed in
  // both directions.
  EXPECT_EQ(encodeJSON(S::captureDate(Period::year(2024))), R"({"captureDate":{"_0":{"year":{"_0":2024}}}})");
  // A camera without a model is a different item from one whose model is empty text.
  EXPECT_NE(S::camera("Fuji"), S::camera("Fuji", ""));
}

TEST(Ratings, ConversionsTextsAndOrder) {
  // The XMP scale has -1 for rejected and runs from 0 to 5, so -2 and 6 have no value. Star
  // ratings start at 1, and 0 yields none.
  EXPECT_EQ(xmpRatingFromRawValue(-1), XMPRating::rejected);
  EXPECT_EQ(xmpRatingFromRawValue(-2), std::nullopt);
  EXPECT_EQ(xmpRatingFromRawValue(6), std::nullopt);
  EXPECT_EQ(ratingFromRawValue(0), std::nullopt);
  EXPECT_EQ(ratingFromRawValue(5), Rating::five);
  // Rejected and zero both turn into no stars, and no stars turns back into zero. Going through a
  // star rating therefore loses a rejection.
  EXPECT_EQ(starRating(XMPRating::rejected), std::nullopt);
  EXPECT_EQ(starRating(XMPRating::zero), std::nullopt);
  EXPECT_EQ(starRating(XMPRating::four), Rating::four);
  EXPECT_EQ(xmpRating(std::nullopt), XMPRating::zero);
  EXPECT_EQ(xmpRating(Rating::two), XMPRating::two);
  EXPECT_EQ(kXMPRatingsDescending.front(), XMPRating::five);
  EXPECT_EQ(kXMPRatingsDescending.back(), XMPRating::rejected);

  EXPECT_EQ(ratingStars(Rating::three), "★★★");
  EXPECT_EQ(ratingShortText(Rating::three), "3★");
  EXPECT_EQ(ratingStars(std::nullopt), "No Stars");
  EXPECT_EQ(ratingShortText(std::nullopt), "No Stars");

  // An empty optional compares less than any value, so unrated photos sort below one star.
  EXPECT_LT(std::optional<Rating>(), std::optional<Rating>(Rating::one));
  EXPECT_LT(Rating::one, Rating::five);
}

TEST(WorkingSetFilters, TheSidebarItemFixesItsOwnDimension) {
  NavConfig stored;
  stored.cameraFilter = std::set<Camera>{{"M", "X"}, {"N", "Y"}};
  stored.captureDateFilter = std::set<Day>{{2024, 5, 3}, {2024, 6, 1}};
  stored.ratingFilter = RatingFilter::atLeast(Rating::two);

  // Works on a copy but captures stored by reference, so the change to the rating filter further
  // down takes effect in later calls.
  auto with = [&](S item) {
    NavConfig config = stored;
    config.sidebarItemId = item;
    return config.effectiveFilter();
  };
  // A make alone leaves its models open, so the camera filter stays in use, cut down to that make.
  // With the model given too, nothing is left to choose: the filter is emptied and the field
  // marked as fixed.
  auto make = with(S::camera("M"));
  EXPECT_EQ(make.cameras, (std::set<Camera>{{"M", "X"}}));
  EXPECT_EQ(make.fixedField, std::nullopt);
  auto camera = with(S::camera("M", "X"));
  EXPECT_TRUE(camera.cameras.empty());
  EXPECT_TRUE(camera.isFixed(FilterField::camera));

  // A month keeps the stored days that fall within it, here May 3 and not June 1. A single day
  // fixes the field.
  EXPECT_EQ(with(S::captureDate(Period::month(2024, 5))).captureDates, (std::set<Day>{{2024, 5, 3}}));
  auto day = with(S::captureDate(Period::day(2024, 5, 3)));
  EXPECT_TRUE(day.captureDates.empty());
  EXPECT_EQ(day.fixedField, FilterField::captureDate);

  auto rated = with(S::rating(Rating::four));
  EXPECT_TRUE(rated.rating.isAll());
  EXPECT_EQ(rated.fixedField, FilterField::rating);
  // At least two stars is a narrower choice among starred photos and is kept. Unstarred
  // contradicts the item and would leave nothing to show, so it is dropped.
  EXPECT_EQ(with(S{S::Starred{}}).rating, RatingFilter::atLeast(Rating::two));
  stored.ratingFilter = RatingFilter::unstarred();
  EXPECT_TRUE(with(S{S::Starred{}}).rating.isAll());

  // A fixed field comes from the sidebar and doesn't count as a filter set by the user.
  WorkingSetFilter onlyFixed;
  onlyFixed.fixedField = FilterField::lens;
  EXPECT_FALSE(onlyFixed.isAnyFilterActive());
}

TEST(NavConfigs, EffectiveValues) {
  NavConfig none;
  EXPECT_EQ(none.effectiveSidebarItemId(), S::allPhotos());
  EXPECT_EQ(none.effectiveSortOrder(), WorkingSetSort::originalDateTime);
  EXPECT_FALSE(none.effectiveSortInvert());
  EXPECT_FALSE(none.isAnyFilterActive());

  // The last import is shown in import order, whatever sort order and direction are stored.
  NavConfig last{.sidebarItemId = S::lastImport(), .sortOrder = WorkingSetSort::rating, .sortInvert = true};
  EXPECT_EQ(last.effectiveSortOrder(), WorkingSetSort::importOrder);
  EXPECT_FALSE(last.effectiveSortInvert());

  // Disabling only suspends the filters: the stored rating remains readable through
  // workingSetFilter.
  NavConfig disabled{.ratingFilter = RatingFilter::exactly(Rating::three), .isFilteringDisabled = true};
  EXPECT_FALSE(disabled.isAnyFilterActive());
  EXPECT_EQ(disabled.workingSetFilter().rating, RatingFilter::exactly(Rating::three));

  // The sidebar item already fixes the rating, so the stored rating filter no longer counts as
  // active.
  NavConfig fourStars{.sidebarItemId = S::rating(Rating::four), .ratingFilter = RatingFilter::atLeast(Rating::two)};
  EXPECT_FALSE(fourStars.isAnyFilterActive());

  // An empty set of groups means no restriction, and not that no photo matches.
  NavConfig emptyGroups{.groupFilter = std::set<std::int64_t>{}};
  EXPECT_EQ(emptyGroups.effectiveFilter(), NavConfig{}.effectiveFilter());
}

TEST(NavSessions, CropRemembersWhereItWasEntered) {
  // Crop entered from develop still counts as being in develop. Comparing with a new session shows
  // that leaving crop also clears the remembered mode.
  NavSession fromDevelop(ProjectMode::develop);
  fromDevelop.enterCrop();
  EXPECT_TRUE(fromDevelop.isInDevelop());
  fromDevelop.exitCrop();
  EXPECT_EQ(fromDevelop, NavSession(ProjectMode::develop));

  NavSession fromGrid(ProjectMode::grid);
  EXPECT_EQ(fromGrid.workingSetScope(), WorkingSetScope::selected);
  fromGrid.enterCrop();
  // The grid is not remembered as a place to return to, so leaving crop ends in single and the
  // scope changes from the selected photos to the primary one.
  EXPECT_EQ(fromGrid.previousModeForCrop(), std::nullopt);
  fromGrid.exitCrop();
  EXPECT_EQ(fromGrid.mode(), ProjectMode::single);
  EXPECT_EQ(fromGrid.workingSetScope(), WorkingSetScope::primary);

  NavSession twice(ProjectMode::single);
  twice.enterCrop();
  // The second call must not record crop itself as the previous mode, or leaving would lead back
  // into crop.
  twice.enterCrop();
  EXPECT_EQ(twice.previousModeForCrop(), ProjectMode::single);

  NavSession direct(ProjectMode::develop);
  direct.enterCrop();
  // Setting the mode directly forgets where crop was entered, even though the mode was crop
  // already. Leaving then goes to single and not to develop.
  direct.setMode(ProjectMode::crop);
  EXPECT_FALSE(direct.isInDevelop());
  direct.exitCrop();
  EXPECT_EQ(direct.mode(), ProjectMode::single);

  // Leaving crop without being in it is not ignored: it moves from the grid to single.
  NavSession outside(ProjectMode::grid);
  outside.exitCrop();
  EXPECT_EQ(outside.mode(), ProjectMode::single);
  EXPECT_TRUE(isPhotoEditor(projectMode(PhotoEditorMode::detail)));
  EXPECT_EQ(projectMode(PhotoEditorMode::detail), ProjectMode::develop);
  EXPECT_FALSE(isPhotoEditor(ProjectMode::grid));
}

TEST(Zoom, StepsWalkTheirOwnList) {
  using Z = ZoomSettings;
  auto zoom = [](Z::Mode mode, Z::Inset inset, Z::Pixels pixels) { return Z{mode, inset, pixels}; };

  // The small inset is the closest of the fitted sizes. Zooming in does nothing there and doesn't
  // cross over to the pixel scales.
  auto fit = zoom(Z::Mode::inset, Z::Inset::small, Z::Pixels::actual);
  EXPECT_FALSE(fit.canZoomIn());
  fit.zoomIn();
  EXPECT_EQ(fit, zoom(Z::Mode::inset, Z::Inset::small, Z::Pixels::actual));

  // Only the setting of the current mode moves, from the medium to the small inset; the stored
  // pixel scale stays for later.
  auto medium = zoom(Z::Mode::inset, Z::Inset::medium, Z::Pixels::pct25);
  medium.zoomIn();
  EXPECT_EQ(medium, zoom(Z::Mode::inset, Z::Inset::small, Z::Pixels::pct25));

  // 400 percent is the end of the pixel list, so after this step only zooming out is possible.
  auto large = zoom(Z::Mode::pixels, Z::Inset::large, Z::Pixels::pct300);
  large.zoomIn();
  EXPECT_EQ(large, zoom(Z::Mode::pixels, Z::Inset::large, Z::Pixels::pct400));
  EXPECT_FALSE(large.canZoomIn());
  EXPECT_TRUE(large.canZoomOut());

  // Fill has no steps of its own and lies between the two lists. Zooming in resets the pixel scale
  // to 1:1 and ignores the stored 400 percent, while zooming out resets the inset to small.
  auto fill = zoom(Z::Mode::fill, Z::Inset::large, Z::Pixels::pct400);
  auto in = fill, out = fill;
  in.zoomIn();
  out.zoomOut();
  EXPECT_EQ(in, zoom(Z::Mode::pixels, Z::Inset::large, Z::Pixels::actual));
  EXPECT_EQ(out, zoom(Z::Mode::inset, Z::Inset::small, Z::Pixels::pct400));

  // Toggling out of fill returns to the stored inset, unlike zooming out, which would pick the
  // small one.
  auto toggled = zoom(Z::Mode::fill, Z::Inset::medium, Z::Pixels::pct50);
  toggled.toggle();
  EXPECT_EQ(toggled, zoom(Z::Mode::inset, Z::Inset::medium, Z::Pixels::pct50));

  auto smallest = zoom(Z::Mode::pixels, Z::Inset::small, Z::Pixels::pct25);
  EXPECT_FALSE(smallest.canZoomOut());
  EXPECT_EQ(title(Z::Pixels::actual), "1:1 Pixels");
  EXPECT_EQ(title(Z::Mode::inset), "Fit to View");
  EXPECT_EQ(title(Z::Inset::large), "Large Inset");
}

TEST(ViewSettingsJSON, TheDefaultIsAnEmptyObject) {
  // Unset settings are left out, so the written text holds only what was changed.
  EXPECT_EQ(encodeJSON(ViewSettings{}), "{}");
  ViewSettings some{.zoomPixels = ZoomSettings::Pixels::pct150, .gridColumnCount = 6};
  EXPECT_EQ(encodeJSON(some), R"({"zoomPixels":"pct150","gridColumnCount":6})");
  // An unknown key is ignored, but an unknown value for a known key is an error and doesn't fall
  // back to the default.
  EXPECT_EQ(decodeJSON<ViewSettings>(R"({"zoomPixels":"pct150","gridColumnCount":6,"other":1})"), some);
  EXPECT_THROW(decodeJSON<ViewSettings>(R"({"zoomPixels":"Actual"})"), DecodingError);
}

}  // namespace
}  // namespace pelora
