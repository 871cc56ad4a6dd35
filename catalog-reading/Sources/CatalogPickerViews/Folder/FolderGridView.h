// The folder picker's content column (PickerGridView.h): its header shows
// the synchronisation's progress and the rating filter.
#pragma once

#include <functional>

#include "CatalogPicker/Folder/FolderGridFeature.h"
#include "CatalogPickerViews/PickerComponents.h"
#include "CatalogPickerViews/PickerGridView.h"

namespace pelora {

// "Filter" with the rating picker; marked while a minimum rating is set.
class FolderFilterMenu final : public FilterMenu {
 public:
  explicit FolderFilterMenu(QWidget* parent = nullptr);
  void setFilter(const FolderCatalog::Filter& filter);
  std::function<void(const FolderCatalog::Filter&)> filterChanged;
  RatingPicker& rating() { return rating_; }

 private:
  RatingPicker rating_;
};

extern template class PickerGridView<FolderGridFeature, FolderFilterMenu>;

class FolderGridView final : public PickerGridView<FolderGridFeature, FolderFilterMenu> {
 public:
  using PickerGridView::PickerGridView;
};

}  // namespace pelora
