// The folder picker's screen (PickerSourceView.h): coming on screen starts
// the picker's synchronisation, whose progress the grid's header shows;
// hiding it stops that work.
#pragma once

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "CatalogPickerViews/Folder/FolderGridView.h"
#include "CatalogPickerViews/Folder/FolderSidebarView.h"
#include "CatalogPickerViews/PickerSourceView.h"

namespace pelora {

extern template class PickerSourceView<FolderPickerFeature, FolderSidebarView, FolderGridView>;

class FolderPickerView final : public PickerSourceView<FolderPickerFeature, FolderSidebarView, FolderGridView> {
 public:
  explicit FolderPickerView(Store store, QWidget* parent = nullptr)
      : PickerSourceView(std::move(store), "FolderPickerView", parent) {}
};

}  // namespace pelora
