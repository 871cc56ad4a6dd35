// The Lightroom picker's photo grid (PickerGridFeature.h): the catalog
// photos of the sidebar's scope that pass the flag, rating and colour-label
// filter, keyed by their number in the catalog; it adds the files of the
// chosen photos, each with its photo's number. Loads through the catalog
// client.
#pragma once

#include <vector>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "CatalogPicker/PhotoSort.h"
#include "CatalogPicker/Shared/PickerGridFeature.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "LightroomCatalog/LightroomCatalog.h"

namespace pelora {

// The filter that lets every photo through: every flag state, no minimum
// rating, any colour label. A filter is in force when it differs from it.
LightroomCatalog::Filter openLightroomFilter();

struct LightroomGridSource {
  using Origin = LightroomCatalog::Mapping;
  using Scope = LightroomCatalog::Scope;
  using Filter = LightroomCatalog::Filter;
  using Photo = LightroomPickerPhoto;

  static Filter openFilter() { return openLightroomFilter(); }
  static std::vector<Photo> photos(const LightroomCatalog::Mapping& catalog, const Scope& scope, const Filter& filter,
                                   const PhotoSort& sort);

  template <class State>
  struct Fields {
    LightroomCatalog::Mapping catalog;

    const LightroomCatalog::Mapping& origin() const { return catalog; }
    // For each chosen photo with a known master file, in the order chosen:
    // the master, then its sidecars other than XMP, each with the photo's number.
    std::vector<LightroomPhotoFile> selectedPhotoFiles() const;
    bool operator==(const Fields&) const = default;
  };
};

using LightroomGridFeature = PickerGridFeature<LightroomGridSource>;

}  // namespace pelora
