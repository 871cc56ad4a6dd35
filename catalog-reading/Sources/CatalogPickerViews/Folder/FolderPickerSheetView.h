// The folder source's sheet (PickerSourceView.h): the folder picker.
#pragma once

#include "CatalogPicker/Folder/FolderPickerFeature.h"
#include "CatalogPickerViews/PickerSourceView.h"

namespace pelora {

class FolderPickerView;

extern template class PickerSheetView<FolderPickerFeature, FolderPickerView>;

class FolderPickerSheetView final : public PickerSheetView<FolderPickerFeature, FolderPickerView> {
 public:
  explicit FolderPickerSheetView(Store store, QWidget* parent = nullptr);
};

}  // namespace pelora
