/*
 * Checks that the source list's actions leave its state as it was, and that the picker's default
 * styles equal a fixed set of colours. One test drives a feature store, the other compares plain
 * values.
 */
#include "CatalogPicker/SourceListFeature.h"

#include <gtest/gtest.h>

#include "CatalogPicker/CatalogPickerStyles.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {


TEST(SourceListFeature, NoActionChangesTheStateOrStartsAnEffect) {
  const CatalogPickerSource trip{UUID::random(), "Trip", CatalogSource::folder(RootURL::fromFileSystemPath("/Trip"))};
  Shared<std::vector<CatalogPickerSource>> sources(std::vector<CatalogPickerSource>{trip});
  TestStore<SourceListFeature> store{SourceListFeature::State(sources.reader(), true)};
  // No send is given an expected change. The edit action goes through twice, once with a source's
  // id and once with none.
  store.send(SourceListFeature::sourceTapped{trip});
  store.send(SourceListFeature::editButtonTapped{trip.id});
  store.send(SourceListFeature::editButtonTapped{std::nullopt});
  store.send(SourceListFeature::cancelButtonTapped{});
}

TEST(CatalogPickerStyles, TheDefaultIsTheStandardValueAndEveryColourCounts) {
  EXPECT_EQ(CatalogPickerStyles(), CatalogPickerStyles::standard());
  const CatalogPickerStyles& standard = CatalogPickerStyles::standard();
  EXPECT_EQ(standard.colorScheme, ColorScheme::dark);
  EXPECT_EQ(standard.foregroundPrimary, CatalogPickerStyles::Color::white(0.9));
  EXPECT_EQ(standard.foregroundSecondary, CatalogPickerStyles::Color::white(0.55));
  EXPECT_EQ(standard.background, CatalogPickerStyles::Color::white(0.13));
  EXPECT_EQ(standard.sourceButton, CatalogPickerStyles::Color::white(0.23));
  EXPECT_EQ(standard.tint, CatalogPickerStyles::Color::white(1));
  EXPECT_EQ(standard.warning, (CatalogPickerStyles::Color{1.0, 0.62, 0.34, 1}));

  // The copy differs from the standard in one component by 0.01 (0.63 against 0.62), which is
  // enough to make the two unequal.
  CatalogPickerStyles other = standard;
  other.warning = CatalogPickerStyles::Color{1.0, 0.63, 0.34, 1};
  EXPECT_NE(other, standard);
}

}  // namespace
}  // namespace pelora
