/*
 * Checks which context menu a sidebar target opens, how targets compare and hash, and which group
 * counts as the target one. A menu target stands for either a section header or a row, and T::make
 * turns it into a context menu target, or into no value where there is no menu. The choice of
 * group is independent of this and reads the rows held in the groups state.
 */
#include "SidebarFeature/SidebarMenuTarget.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SidebarFeature/SidebarCommandTargets.h"

namespace pelora {
namespace {

using I = SidebarItemID;
using M = SidebarMenuTarget;
using T = SidebarContextMenu::Target;
using S = SidebarList::SectionID;

TEST(SidebarContextMenuTarget, MapsHeadersAndSourceAndGroupRowsToTheirMenus) {
  const RootURL folder = *RootURL::fromRawValue("file:///data/Trip/");
  const AbsoluteURL catalog = AbsoluteURL::fromFileSystemPath("/lr/A.lrcat");
  const PhotosCollectionLocalIdentifier album{"album-1"};
  struct Case {
    M target;
    std::optional<T> expected;
  };
  // A row's identity is carried into its menu: group 42 becomes T::group{42}, and a folder or
  // catalog keeps its URL. Of the headers, only Groups and Sources have a menu. Rows that filter,
  // such as a rating or a camera, have none.
  const Case cases[] = {
      {M::section(S::groups), T{T::groupsSection{}}},
      {M::section(S::sources), T{T::sourcesSection{}}},
      {M::section(S::library), std::nullopt},
      {M::section(S::metadata), std::nullopt},
      {M::row(I::group(42)), T{T::group{42}}},
      {M::row(I::folder(folder)), T{T::folder{folder}}},
      {M::row(I::lightroomCatalog(catalog)), T{T::lightroomCatalog{catalog}}},
      {M::row(I::lightroomCollection(7)), T{T::lightroomCollection{7}}},
      {M::row(I::photosCollection(album)), T{T::photosCollection{album}}},
      {M::row(I{I::Folders{}}), T{T::folders{}}},
      {M::row(I{I::PhotosLibrary{}}), T{T::photosLibrary{}}},
      {M::row(I::allPhotos()), std::nullopt},
      {M::row(I{I::Starred{}}), std::nullopt},
      {M::row(I::rating(Rating::three)), std::nullopt},
      {M::row(I{I::Rejected{}}), std::nullopt},
      {M::row(I::lastImport()), std::nullopt},
      {M::row(I{I::Cameras{}}), std::nullopt},
      {M::row(I::camera("Fuji", "X-T5")), std::nullopt},
      {M::row(I::captureDate(CaptureDatePeriod::year(2024))), std::nullopt},
      {M::row(I{I::FileTypes{}}), std::nullopt},
      {M::row(I{I::Lens{"35mm"}}), std::nullopt},
  };
  // The cases have no names, so the index tells which one failed.
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(T::make(cases[i].target), cases[i].expected) << "case " << i;
}

TEST(SidebarMenuTarget, RowsAndSectionsAreDistinctTargets) {
  const std::hash<M> hash;
  EXPECT_EQ(M::row(I::group(1)), M::row(I::group(1)));
  EXPECT_NE(M::row(I::group(1)), M::row(I::group(2)));
  EXPECT_NE(M::section(S::groups), M::section(S::sources));
  // Equal targets must hash equally, or a hashed container could not find them again.
  EXPECT_EQ(hash(M::row(I::group(1))), hash(M::row(I::group(1))));
  EXPECT_EQ(hash(M::section(S::sources)), hash(M::section(S::sources)));
  // Equal hashes for different values would be legal, so this asks for more than the hash contract
  // does: the section has to take part in the hash.
  EXPECT_NE(hash(M::section(S::groups)), hash(M::section(S::sources)));
}

TEST(SelectSidebarGroupTarget, PrefersTheTargetGroupThenTheFirstGroup) {
  using R = GroupsFeature::Row;
  struct Case {
    const char* name;
    std::vector<R> rows;
    std::optional<std::int64_t> expected;
  };
  // The last field marks the target group. In the first case the ids are 3, 8 and 5 and the mark
  // is on 8, so 8 wins although 3 comes first. With no mark the first row, 3, is used, and with no
  // rows there is no id.
  const Case cases[] = {
      {"the second of three is the target", {{3, "A", 0, 0, false}, {8, "B", 1, 0, true}, {5, "C", 2, 0, false}}, 8},
      {"no target", {{3, "A", 0, 0, false}, {8, "B", 1, 0, false}}, 3},
      {"no groups", {}, std::nullopt},
  };
  for (const auto& c : cases) {
    GroupsFeature::State groups;
    groups.rows = SharedFetch<std::vector<R>>(c.rows);
    EXPECT_EQ(targetGroupId(groups), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace pelora
