/*
 * Checks how many photos Counts reports for the newest import of project 1 that did not come from
 * a watched folder. Databases are filled through batch() and photo(), then fetch() returns an
 * optional: no value when no import qualifies, 0 when the qualifying one has no countable photos.
 * A batch added later counts as newer, so the order of the calls is part of the data.
 */
#include <gtest/gtest.h>

#include "SectionsDatabase.h"
#include "SidebarFeature/LastImportFeature.h"

namespace pelora {
namespace {

using Counts = LastImportFeature::Counts;

TEST(LastImportCounts, CountThePhotosOfTheNewestImportThatIsNotAWatchedFolders) {
  struct Case {
    const char* name;
    std::function<void(testing::SectionsDatabase&)> prepare;
    std::optional<std::int64_t> count;
  };
  auto photos = [](testing::SectionsDatabase& db, std::int64_t batch, int n) {
    for (int i = 0; i < n; ++i) db.photo(batch);
  };
  const std::vector<Case> cases = {
      {"no import", [](auto&) {}, std::nullopt},
      {"a newest import without photos", [&](auto& db) {
         photos(db, db.batch(), 4);
         // The empty batch is still the newest, so the result is 0 and not the 4 before it.
         db.batch();
       }, 0},
      {"imports of 10 then 3", [&](auto& db) {
         photos(db, db.batch(), 10);
         photos(db, db.batch(), 3);
       }, 3},
      {"rejected photos are left out",
       [&](auto& db) {
         const auto batch = db.batch();
         photos(db, batch, 2);
         db.photo(batch, {}, -1);
       },
       2},
      {"only watched folders", [&](auto& db) {
         // batch(true) makes a watched folder's import; two of them give no value, not 0.
         photos(db, db.batch(true), 2);
         photos(db, db.batch(true), 1);
       },
       std::nullopt},
      {"a watched folder after an import",
       [&](auto& db) {
         photos(db, db.batch(), 2);
         photos(db, db.batch(true), 5);
       }, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::SectionsDatabase db;
    c.prepare(db);
    EXPECT_EQ(db.fetch(Counts{1}), c.count);
  }
}

TEST(LastImportCounts, FollowPhotosLeavingTheProject) {
  testing::SectionsDatabase db;
  const auto first = db.batch();
  for (int i = 0; i < 10; ++i) db.photo(first);
  const auto second = db.batch();
  const auto leaving = db.photo(second);
  db.photo(second);
  db.photo(second);
  EXPECT_EQ(db.fetch(Counts{1}), 3);
  EXPECT_EQ(db.fetch(Counts{2}), std::nullopt) << "another project has no import";
  // One of the second import's three photos goes, which leaves 2.
  db.sql("DELETE FROM projectImages WHERE projectItemId = " + std::to_string(leaving) +
         "; DELETE FROM projectItems WHERE id = " + std::to_string(leaving));
  EXPECT_EQ(db.fetch(Counts{1}), 2);
}

}  // namespace
}  // namespace pelora
