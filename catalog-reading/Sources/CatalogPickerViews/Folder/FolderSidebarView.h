// The folder picker's sidebar (PickerSidebarView.h): "Folders" (closable,
// open at first) with the root's folder tree, "Ratings" while some rating
// other than 0 occurs, then the date section.
#pragma once

#include "CatalogPicker/Folder/FolderSidebarFeature.h"
#include "CatalogPickerViews/PickerSidebarView.h"

namespace pelora {

extern template class PickerSidebarView<FolderSidebarFeature>;

class FolderSidebarView final : public PickerSidebarView<FolderSidebarFeature> {
 public:
  explicit FolderSidebarView(Store store, QWidget* parent = nullptr);
};

}  // namespace pelora
