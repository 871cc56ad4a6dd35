/*
 * Follows filter values from the database to the list a chip offers. The fixture tests insert
 * photos and groups and run the fetch request on them, checking titles, order and the merging of
 * duplicates. The last test needs no database: it feeds hand-made values, a selection and counts
 * to makeOptions, which joins them into one list. The two halves share the rule that numbers
 * inside titles are ordered by value.
 */
#include <gtest/gtest.h>

#include "FiltersFeature/FilterValues.h"
#include "FiltersFeature/MetadataFilterField.h"
#include "FiltersFixture.h"

namespace pelora {
namespace {

using Day = ImportItemFactsCaptureDay;
using Camera = ImportItemFactsCamera;

class FilterValuesTest : public ::testing::Test {
 protected:
  FilterValues fetch() {
    // The request is run directly instead of being observed, so each call reflects the rows just
    // written without running the background queue.
    return project.run([&] { return project.database.read([](Connection& c) { return FilterValuesRequest{1}.fetch(c); }); });
  }
  template <class Value>
  static std::vector<std::string> titles(const std::vector<FilterValue<Value>>& values) {
    std::vector<std::string> result;
    for (const auto& value : values) result.push_back(value.title);
    return result;
  }

  testing::FiltersFixture project;
};

TEST_F(FilterValuesTest, AnEmptyProjectHasNoValuesAndListsItsGroupsInTheirOrder) {
  EXPECT_EQ(fetch(), FilterValues());

  // The groups are inserted in the reverse of their positions, so a list ordered by id would fail
  // below.
  const auto second = project.group("Second", 2);
  const auto first = project.group("First", 1);
  const auto values = fetch();
  // These four facets are derived from photos, and there are none yet; groups have rows of their
  // own and are listed even when empty.
  EXPECT_TRUE(values.captureDays.empty() && values.fileTypes.empty() && values.cameras.empty() &&
              values.lenses.empty());
  EXPECT_EQ(values.groups, (std::vector<FilterValue<std::int64_t>>{{first, "First", std::nullopt},
                                                                    {second, "Second", std::nullopt}}));
}

TEST_F(FilterValuesTest, ValuesAreTitledAndOrderedWhateverTheFiltersHide) {
  const auto holiday = project.group("Holiday", 1);
  project.photo({.make = "Acme Optical", .model = "Acme 7", .lens = "Zoom 10mm",
                 .dateTime = "2023-12-31 23:00:00.000", .groups = {holiday}});
  project.photo({.make = "Acme Optical", .model = "X9", .lens = "Zoom 9mm", .dateTime = "2024-01-01 08:00:00.000",
                 .contentType = "com.adobe.raw-image"});
  project.photo({.make = "Bolt", .dateTime = "2024-01-01 09:00:00.000", .contentType = "public.png"});
  // With no make or lens this photo adds a capture day, but no camera or lens entry.
  project.photo({.dateTime = "2022-06-15 12:00:00.000"});
  // Filters and a sidebar item that show none of those photos change nothing.
  project.store(R"(sidebarItemId = '{"rejected":{}}', cameraFilter = '[{"make":"Bolt"}]', ratingFilter = '{"unstarred":{}}')");

  const auto values = fetch();
  // Days run from newest to oldest, and the two photos taken on 2024-01-01 share one entry.
  EXPECT_EQ(values.captureDays, (std::vector<Day>{{2024, 1, 1}, {2023, 12, 31}, {2022, 6, 15}}));
  // The make is put in front of "X9" but not in front of "Acme 7", which already starts with
  // "Acme". A camera without a model is titled by its make.
  EXPECT_EQ(titles(values.cameras), (std::vector<std::string>{"Acme 7", "Acme Optical X9", "Bolt"}));
  EXPECT_EQ(values.cameras[0].value, (Camera{"Acme Optical", "Acme 7"}));
  EXPECT_EQ(values.cameras[2].value, (Camera{"Bolt", std::nullopt}));
  // Plain text order would put "Zoom 10mm" first, as '1' sorts before '9'; here 9 comes before 10.
  EXPECT_EQ(titles(values.lenses), (std::vector<std::string>{"Zoom 9mm", "Zoom 10mm"}));
  // The first and last photos are both public.jpeg and give a single JPG entry. The title is for
  // display only: the value behind DNG is still the full type identifier.
  EXPECT_EQ(titles(values.fileTypes), (std::vector<std::string>{"DNG", "JPG", "PNG"}));
  EXPECT_EQ(values.fileTypes[0].value, ContentType("com.adobe.raw-image"));
  EXPECT_EQ(titles(values.groups), (std::vector<std::string>{"Holiday"}));
  for (const auto& camera : values.cameras) EXPECT_FALSE(camera.section.has_value());
}

struct OptionsCase {
  const char* name;
  std::set<std::int64_t> selection;
  std::map<std::int64_t, std::int64_t> counts;
  std::vector<FilterOption<std::int64_t>> expected;
};

TEST(FilterOptions, SelectedValuesMissingFromTheProjectComeLastInTitleOrder) {
  // Zoo ahead of Alps is not alphabetical, so the cases would notice if listed values were sorted
  // again.
  const std::vector<FilterValue<std::int64_t>> groups = {{7, "Zoo", std::nullopt}, {3, "Alps", std::nullopt}};
  // Used for selected ids that are not among the groups. Id 40 becomes "b 10" and id 9 becomes "b
  // 9", so text order and number order disagree. A listed id keeps its own title: 7 stays "Zoo"
  // and does not turn into "b 7".
  const auto title = [](const std::int64_t& id) { return id == 40 ? std::string("b 10") : "b " + std::to_string(id); };
  const std::vector<OptionsCase> cases = {
      {"nothing selected: the values in their order, uncounted ones at 0", {}, {{3, 4}},
       {{7, "Zoo", std::nullopt, 0}, {3, "Alps", std::nullopt, 4}}},
      {"a selection of listed values changes nothing", {3, 7}, {{7, 1}},
       {{7, "Zoo", std::nullopt, 1}, {3, "Alps", std::nullopt, 0}}},
      {"two missing values after the rest, by title with numbers by value", {40, 7, 9}, {{9, 2}},
       {{7, "Zoo", std::nullopt, 0}, {3, "Alps", std::nullopt, 0}, {9, "b 9", std::nullopt, 2},
        {40, "b 10", std::nullopt, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FilterOption<std::int64_t>::makeOptions(groups, c.selection, c.counts, title), c.expected);
  }
  // A selected group that is no longer listed still gets an option, under a fixed title, so that
  // it stays visible in the chip.
  EXPECT_EQ(FilterOption<std::int64_t>::makeOptions({}, {5}, {}, &GroupFilter::title),
            (std::vector<FilterOption<std::int64_t>>{{5, "(Removed Group)", std::nullopt, 0}}));
}

}  // namespace
}  // namespace pelora
