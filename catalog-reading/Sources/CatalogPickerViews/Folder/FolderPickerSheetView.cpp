/*
 * Instantiates the folder sheet's template here, where FolderPickerView is a complete type; the
 * header only forward-declares it.
 */
#include "CatalogPickerViews/Folder/FolderPickerSheetView.h"

#include "CatalogPickerViews/Folder/FolderPickerView.h"
#include "CatalogPickerViews/PickerSourceViewDefinitions.h"

namespace pelora {

template class PickerSheetView<FolderPickerFeature, FolderPickerView>;

FolderPickerSheetView::FolderPickerSheetView(Store store, QWidget* parent)
    : PickerSheetView(std::move(store), "FolderPickerSheetView", parent) {}

}  // namespace pelora
