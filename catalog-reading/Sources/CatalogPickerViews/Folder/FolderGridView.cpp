/*
 * Connects the rating picker to the folder filter in both directions: a new rating goes out
 * through filterChanged as a whole Filter, and setFilter brings the mark and the picker back in
 * line with a given filter.
 */
#include "CatalogPickerViews/Folder/FolderGridView.h"

#include "CatalogPickerViews/PickerGridViewDefinitions.h"

namespace pelora {

FolderFilterMenu::FolderFilterMenu(QWidget* parent) : FilterMenu(parent), rating_(content()) {
  // The menu does not mark itself here; that happens when setFilter is called.
  rating_.minimumRatingChanged = [this](std::optional<std::int64_t> rating) {
    if (filterChanged) filterChanged(FolderCatalog::Filter{rating});
  };
}

void FolderFilterMenu::setFilter(const FolderCatalog::Filter& filter) {
  setActive(filter.minimumRating.has_value());
  rating_.setMinimumRating(filter.minimumRating);
}

template class PickerGridView<FolderGridFeature, FolderFilterMenu>;

}  // namespace pelora
