/*
 * Holds the one instantiation that the header's extern template declaration refers to.
 */
#include "CatalogPickerViews/Folder/FolderPickerView.h"

#include "CatalogPickerViews/PickerSourceViewDefinitions.h"

namespace pelora {

template class PickerSourceView<FolderPickerFeature, FolderSidebarView, FolderGridView>;

}  // namespace pelora
