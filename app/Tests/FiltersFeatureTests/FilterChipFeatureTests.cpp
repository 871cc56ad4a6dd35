/*
 * Checks a single filter chip from stored column to visible options: a test writes the project
 * row, builds the chip's state or store over it, and reads the outcome back as column text, undo
 * names or state. Stores are built inside the fixture's run, which supplies the database and undo
 * stack they work on. A chip's column has three meanings that the tests rely on: NULL is a chip
 * that is off, "[]" is a chip shown with nothing picked, and a filled array is a selection. Which
 * chip a sidebar item pins is checked on a plain NavConfig, without a database.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "FiltersFeature/FilterChipFeature.h"
#include "FiltersFixture.h"

namespace pelora {
namespace {

using Lens = FilterChipFeature<LensFilter>;
using Camera = ImportItemFactsCamera;

class FilterChipTest : public ::testing::Test {
 protected:
  template <class Facet>
  std::unique_ptr<TestStore<FilterChipFeature<Facet>>> makeStore() {
    // Feature and state are both created inside run so that they pick up the fixture's
    // dependencies. The 1 matches the id of the project row the fixture inserts.
    auto store = project.run(
        [&] { return std::make_unique<TestStore<FilterChipFeature<Facet>>>(typename FilterChipFeature<Facet>::State(1)); });
    // With exhaustive checking on, a test would have to account for each state change and received
    // action; these tests look at the end result instead.
    store->setExhaustivity(Exhaustivity::off);
    return store;
  }

  testing::FiltersFixture project;
};

struct WriteCase {
  const char* name;
  const char* stored;  // lensFilter before, SQL
  Lens::Action action;
  // lensFilter afterwards, where nullopt means SQL NULL and so a chip that was removed.
  std::optional<std::string> expected;
  const char* step;
};

TEST_F(FilterChipTest, EveryEditIsANamedStepThatSwitchesFilteringBackOn) {
  // Selections are stored in sorted order, so picking "Zoom 9mm" and "Prime" is expected as
  // ["Prime","Zoom 9mm"]. Emptying a selection gives "[]", not NULL; only toggling off removes the
  // chip.
  const std::vector<WriteCase> cases = {
      {"switching on", "NULL", Lens::menuItemToggled{true}, "[]", "Add Lens Filter"},
      {"switching on again drops the selection", R"('["A"]')", Lens::menuItemToggled{true}, "[]", "Add Lens Filter"},
      {"the chip's remove", R"('["A"]')", Lens::menuItemToggled{false}, std::nullopt, "Remove Lens Filter"},
      {"a selection", "'[]'", Lens::selectionChanged{{"Zoom 9mm", "Prime"}}, R"(["Prime","Zoom 9mm"])",
       "Filter Lenses"},
      {"unpicking everything keeps the chip", R"('["A"]')", Lens::selectionChanged{{}}, "[]", "Filter Lenses"},
      {"the stored selection again is still a step", R"('["A"]')", Lens::selectionChanged{{"A"}}, R"(["A"])",
       "Filter Lenses"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The flag starts at 1 so that a write of 0 is visible, and cameraFilter starts as "[]" so
    // that a stray write to a second facet would show. The row must be set before makeStore,
    // because the state starts from it.
    project.store(std::string("lensFilter = ") + c.stored + ", isFilteringDisabled = 1, cameraFilter = '[]'");
    auto store = makeStore<LensFilter>();
    // The cases share one project, so steps of earlier cases are still on the stack and only the
    // difference counts.
    const auto before = project.undoNames().size();
    store->send(c.action);
    store->finish();
    EXPECT_EQ(project.column("lensFilter"), c.expected);
    EXPECT_EQ(project.column("isFilteringDisabled"), "0");
    EXPECT_EQ(project.column("cameraFilter"), "[]") << "another facet is untouched";
    const auto names = project.undoNames();
    ASSERT_EQ(names.size(), before + 1);
    EXPECT_EQ(names.front(), c.step);
  }
}

TEST_F(FilterChipTest, TheStoredSelectionIsReadBackFromTheRow) {
  project.store(R"(cameraFilter = '[{"make":"Acme","model":"A1"},{"make":"Bolt"}]')");
  // The row is read at once here, since nothing in this test runs the fixture's background queue.
  const auto navConfig = project.run([] { return filterChip::navConfigFetch(filterChip::FetchTiming::readNow); });
  // FilterValues is empty, so the options can come only from the selection, and with no counts
  // loaded each of them shows 0.
  const FilterChipFeature<CameraFilter>::State camera(1, navConfig, SharedFetch<FilterValues>(FilterValues()));
  EXPECT_TRUE(camera.isEnabled());
  EXPECT_EQ(camera.selection(), (std::set<Camera>{{"Acme", "A1"}, {"Bolt", std::nullopt}}));
  // A selected camera the project no longer has is listed by its name.
  EXPECT_EQ(camera.options(), (std::vector<FilterOption<Camera>>{{{"Acme", "A1"}, "Acme A1", std::nullopt, 0},
                                                                  {{"Bolt", std::nullopt}, "Bolt", std::nullopt, 0}}));
  // The same row never had lensFilter set, so this chip reads NULL: it is off and its selection is
  // empty.
  const Lens::State lens(1, navConfig, SharedFetch<FilterValues>(FilterValues()));
  EXPECT_FALSE(lens.isEnabled());
  EXPECT_TRUE(lens.selection().empty());
}

TEST_F(FilterChipTest, CountsLeaveOutTheFacetsOwnSelectionButApplyTheOthers) {
  project.photo({.make = "Acme", .lens = "Wide", .rating = 3});
  project.photo({.make = "Acme", .lens = "Tele", .rating = 3});
  project.photo({.make = "Bolt", .lens = "Wide", .rating = 3});
  // This photo matches the lens and the camera filter, so only the rating filter keeps it out.
  // Without that filter, Wide, Acme and the file type would each count 2.
  project.photo({.make = "Acme", .lens = "Wide", .rating = 1});
  project.store(R"(lensFilter = '["Wide"]', cameraFilter = '[{"make":"Acme"}]',
                   ratingFilter = '{"atLeast":{"_0":2}}')");
  auto store = makeStore<LensFilter>();
  // Opening the popover is what loads the counts; they come back as the filterCountsLoaded action
  // received below.
  store->send(Lens::popoverTask{});
  FilterValueCounts expected;
  expected.lenses = {{"Tele", 1}, {"Wide", 1}};            // Acme, two stars and up, any lens
  expected.cameras = {{Camera{"Acme", std::nullopt}, 1}, {Camera{"Bolt", std::nullopt}, 1}};  // Wide, any camera
  // No file type is selected, so the lens, camera and rating filters apply together and leave just
  // the first photo.
  expected.fileTypes = {{ContentType("public.jpeg"), 1}};
  store->receive<Lens::filterCountsLoaded>([&](Lens::State& s) { s.filterCounts = expected; });
  store->finish();
  EXPECT_EQ(store->state().filterCounts, expected);
  const auto options = store->state().options();
  // Counts alone produce no options, and even the selected "Wide" is absent. That differs from
  // values that are fetched but empty, where a selected entry is still listed.
  ASSERT_EQ(options.size(), 0u) << "the project values have not been fetched yet";
}

TEST_F(FilterChipTest, CaptureDaysAreTitledByDayUnderTheirMonth) {
  const auto values = project.run([] {
    // Inside this lambda the local name hides the fixture member of the same name.
    FilterValues project;
    project.captureDays = {{2024, 3, 5}, {2023, 12, 31}};
    return CaptureDateFilter::values(project);
  });
  EXPECT_EQ(values, (std::vector<FilterValue<ImportItemFactsCaptureDay>>{
                        {{2024, 3, 5}, "Mar 5, 2024", "March 2024"},
                        {{2023, 12, 31}, "Dec 31, 2023", "December 2023"}}));
  EXPECT_EQ(project.run([] { return CaptureDateFilter::title({2024, 3, 5}); }), "Mar 5, 2024");
}

TEST(FilterChipFixed, ASidebarItemPinsOnlyItsOwnFacet) {
  using S = SidebarItemID;
  struct Case {
    const char* name;
    std::optional<S> item;
    // The one field the item pins, or nullopt when it pins none.
    std::optional<FilterField> fixed;
  };
  const std::vector<Case> cases = {
      {"no item is All Photos", std::nullopt, std::nullopt},
      {"a file type", S{S::FileType{ContentType("public.jpeg")}}, FilterField::fileType},
      {"a camera model", S::camera("Acme", "A1"), FilterField::camera},
      {"a camera make only narrows", S::camera("Acme"), std::nullopt},
      {"a group", S::group(4), FilterField::group},
      {"a lens", S{S::Lens{"Wide"}}, FilterField::lens},
      {"a star item fixes the rating, no chip", S::rating(Rating::two), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    NavConfig config;
    config.sidebarItemId = c.item;
    // Comparing an empty optional with a field is false, so a case with nullopt demands that no
    // field is fixed, while the others demand exactly one.
    for (FilterField field : metadataFilterFields)
      EXPECT_EQ(filterChip::isFixed(config, field), c.fixed == field) << enumText(field);
  }
}

}  // namespace
}  // namespace pelora
