/*
 * Checks that a Frozen value is shared by its copies yet behaves like the plain value in
 * comparison, hashing, JSON, dumps and diffs. The first test tells sharing from equality by
 * looking at addresses and contents; the second runs a record and bare vectors through the coding
 * and dumping functions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "Coding/Frozen.h"
#include "Coding/Hashing.h"
#include "Dumping/Dump.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;

struct Carrier {
  Frozen<std::set<std::int64_t>> ids;
  std::int64_t count = 0;
  PELORA_RECORD(Carrier, ids, count)
};

TEST(FrozenValue, CopiesShareTheValueAndCompareByIt) {
  const Frozen<Ids> made = Ids(100000, 7);
  const Frozen<Ids> copy = made;
  EXPECT_TRUE(copy.isSameValue(made));
  EXPECT_EQ(&*copy, &*made);  // no copy of the 100,000 ids

  // Equal values held apart are equal; a different value is not.
  const Frozen<Ids> apart = Ids(100000, 7);
  EXPECT_FALSE(apart.isSameValue(made));
  EXPECT_EQ(apart, made);
  EXPECT_EQ(hashValue(apart), hashValue(made));
  Ids other(100000, 7);
  // One differing element at the far end must change both equality and hash, so neither may stop
  // early.
  other.back() = 8;
  EXPECT_NE(Frozen<Ids>(other), made);
  EXPECT_NE(hashValue(Frozen<Ids>(other)), hashValue(made));
  EXPECT_EQ(made, Ids(100000, 7));

  // Defaults share one empty value.
  EXPECT_TRUE(Frozen<Ids>().isSameValue(Frozen<Ids>()));
  EXPECT_TRUE(Frozen<Ids>()->empty());
}

TEST(FrozenValue, CodesDumpsAndDiffsAsItsValue) {
  const Carrier carrier{std::set<std::int64_t>{3, 1, 2}, 3};
  EXPECT_EQ(encodeJSON(carrier), R"({"ids":[1,2,3],"count":3})");
  // The repeated 2 collapses, as in a plain set, and decoding does not reject it.
  const Carrier decoded = decodeJSON<Carrier>(R"({"ids":[2,1,2],"count":2})");
  EXPECT_EQ(*decoded.ids, (std::set<std::int64_t>{1, 2}));
  EXPECT_EQ(dumpValue(Frozen<Ids>(Ids{1, 2})), dumpValue(Ids{1, 2}));
  EXPECT_EQ(diffValues(Frozen<Ids>(Ids{1, 2}), Frozen<Ids>(Ids{1, 3})), diffValues(Ids{1, 2}, Ids{1, 3}));
  EXPECT_TRUE(diffValues(Frozen<Ids>(Ids{1, 2}), Frozen<Ids>(Ids{1, 2})).empty());
}

}  // namespace
}  // namespace pelora
