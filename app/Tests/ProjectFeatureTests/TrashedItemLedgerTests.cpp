// The ledger of trashed files: merging new records and selecting the entries
// an undo or redo touches.
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "ProjectFeature/TrashedItemLedger.h"

namespace pelora {
namespace {

// Both URLs are built from fixed folders: `name` is the file's place on the disk and `inTrash` its
// name in the trash, and the two may differ.
TrashedItem trashed(const char* name, const char* inTrash) {
  return {URL::fileURL(std::string("/media/Disk/") + name),
          URL::fileURL(std::string("/home/u/.local/share/Trash/files/") + inTrash)};
}

// A and B share the place a.jpg and differ only in their trash name, so a comparison that ignored
// the second URL could not tell a replaced entry from the old one.
const TrashedItem A = trashed("a.jpg", "a.2.jpg");
const TrashedItem B = trashed("a.jpg", "a.jpg");
const TrashedItem C = trashed("c.jpg", "c.jpg");

TEST(TrashedItemLedger, RecordReplacesOlderEntriesAndKeepsTheRest) {
  struct Case {
    TrashedItemLedger ledger, recorded, expected;
  };
  // In the first case id 5 goes from B to A while id 6 keeps C. The third records one item under
  // two ids, and both entries stay.
  const std::vector<Case> cases{
      {{{5, B}, {6, C}}, {{5, A}}, {{5, A}, {6, C}}},
      {{{5, B}, {6, C}}, {}, {{5, B}, {6, C}}},
      {{}, {{5, A}, {6, A}}, {{5, A}, {6, A}}},
      {{{6, C}}, {{5, A}, {6, C}}, {{5, A}, {6, C}}},
  };
  // Each case is copied, because `recordTrashedItems` changes the ledger it is given and the table
  // is const.
  for (auto c : cases) {
    recordTrashedItems(c.ledger, c.recorded);
    EXPECT_EQ(c.ledger, c.expected);
  }
}

TEST(TrashedItemLedger, SelectCopiesTheNamedEntriesOnly) {
  struct Case {
    TrashedItemLedger ledger;
    std::set<std::int64_t> ids;
    TrashedItemLedger expected;
  };
  // Id 7 has no entry in the first case: it is passed over and adds nothing to the result.
  const std::vector<Case> cases{
      {{{5, A}, {6, C}}, {5, 7}, {{5, A}}},
      {{{5, A}, {6, C}}, {}, {}},
      {{}, {5, 6}, {}},
      {{{5, A}, {6, C}}, {6, 5}, {{5, A}, {6, C}}},
  };
  for (const auto& c : cases) {
    const auto before = c.ledger;
    EXPECT_EQ(selectTrashedItems(c.ledger, c.ids), c.expected);
    EXPECT_EQ(c.ledger, before);
  }
  // Undo events name their rows in an unordered set.
  EXPECT_EQ(selectTrashedItems(TrashedItemLedger{{5, A}, {6, C}}, std::unordered_set<std::int64_t>{6}),
            (TrashedItemLedger{{6, C}}));
}

}  // namespace
}  // namespace pelora
