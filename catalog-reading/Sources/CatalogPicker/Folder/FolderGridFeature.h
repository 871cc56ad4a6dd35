// The folder picker's photo grid (PickerGridFeature.h): the photos of the
// sidebar's scope below one folder root, with the rating filter, keyed by
// the file of their first image; it adds the image files of the chosen
// photos. Loads through the folder catalog client.
#pragma once

#include <vector>

#include "CatalogPicker/Folder/FolderCatalogClient.h"
#include "CatalogPicker/PhotoSort.h"
#include "CatalogPicker/Shared/PickerGridFeature.h"
#include "FolderCatalog/FolderCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FolderGridSource {
  using Origin = RootURL;
  using Scope = FolderCatalog::Scope;
  using Filter = FolderCatalog::Filter;
  using Photo = FolderPickerPhoto;

  // No minimum rating: a filter is in force while it has one.
  static Filter openFilter() { return {}; }
  static std::vector<Photo> photos(const RootURL& root, const Scope& scope, const Filter& filter, const PhotoSort& sort);

  template <class State>
  struct Fields {
    RootURL root;

    const RootURL& origin() const { return root; }
    // Every image file of every chosen photo (a RAW and JPEG pair gives
    // both), photos in the order chosen, images in their stored order.
    std::vector<AbsoluteURL> selectedImageURLs() const;
    bool operator==(const Fields&) const = default;
  };
};

using FolderGridFeature = PickerGridFeature<FolderGridSource>;

}  // namespace pelora
